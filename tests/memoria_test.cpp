// The large buffers of a run (piattaforma/memoria.h): from the heap below
// the size that maps large pages, mapped on 2 MiB boundaries above it, and
// every buffer alive keeps its own bytes whatever is taken and given back
// around it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "piattaforma/memoria.h"

namespace vl2dump {
namespace {

// A buffer filled with a pattern of its own, checked whole.
struct Riempito {
  size_t n;
  uint8_t segno;
  Memoria m;
  Riempito(size_t dim, uint8_t s) : n(dim), segno(s), m(memoria(dim)) {
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(segno + i * 7);
  }
  bool intatto() const {
    for (size_t i = 0; i < n; ++i)
      if (m[i] != static_cast<uint8_t>(segno + i * 7)) return false;
    return true;
  }
};

TEST(Memoria, BuffersKeepTheirBytesWhileOthersComeAndGo) {
  // From the heap, just below and above the size that maps large pages, a
  // few MiB (across large pages) and tens of MiB; odd sizes, not multiples
  // of anything.
  const size_t dimensioni[] = {1, 4095, (256 << 10) - 1, 256 << 10, 300001, (5 << 20) + 3, 32 << 20, (40 << 20) + 5};
  std::vector<Riempito> vivi;
  vivi.reserve(3 * std::size(dimensioni));
  uint8_t segno = 1;
  for (size_t d : dimensioni) vivi.emplace_back(d, segno++);
  // Every other one given back and taken again, in another size, next to
  // the buffers still alive.
  for (size_t i = 0; i < vivi.size(); i += 2) vivi[i] = Riempito(dimensioni[(i + 3) % std::size(dimensioni)], segno++);
  for (size_t d : dimensioni) vivi.emplace_back(d / 2 + 1, segno++);
  for (const Riempito& r : vivi) EXPECT_TRUE(r.intatto()) << "buffer of " << r.n << " bytes";
}

TEST(Memoria, ListsGrowPastTheirRoomAndKeepTheirElements) {
  // A list of the checks that needs more than the room it was given moves
  // to a larger buffer, its elements with it.
  Lista<uint64_t> a, b;
  a.reserve(5000);
  b.reserve(5000);
  for (uint64_t i = 0; i < 300000; ++i) {
    a.push_back(i * 3);
    b.push_back(~i);
  }
  for (uint64_t i = 0; i < 300000; ++i) {
    ASSERT_EQ(a[i], i * 3);
    ASSERT_EQ(b[i], ~i);
  }
}

}  // namespace
}  // namespace vl2dump
