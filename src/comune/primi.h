#pragma once
// The first `n` of a stream of items by an order, kept without holding the
// rest: the problems of a run are counted all, but only those that can be
// shown are kept, so an input with a problem at every byte costs memory in
// proportion to what is shown, not to the input.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vl2dump {

// Adds `x` to `tenuti` (a heap by `prima`, its last on top) when it is among
// the first `n` seen so far.
template <typename T, typename Prima>
void tieniTraIPrimi(std::vector<T>& tenuti, T x, size_t n, Prima prima) {
  if (tenuti.size() < n) {
    tenuti.push_back(std::move(x));
    std::push_heap(tenuti.begin(), tenuti.end(), prima);
  } else if (prima(x, tenuti.front())) {
    std::pop_heap(tenuti.begin(), tenuti.end(), prima);
    tenuti.back() = std::move(x);
    std::push_heap(tenuti.begin(), tenuti.end(), prima);
  }
}

}  // namespace vl2dump
