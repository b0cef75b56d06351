#pragma once
// Numbers in decimal digits for texts written tens of thousands of times (the
// entries of a PO file): a number kept as its digits, for one that mostly
// grows by a little from one use to the next (the line of an entry, the
// number of a unit in its stanza), where going up by a few costs the carry of
// a digit or two rather than a whole conversion; and a small number written
// at once.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vl2dump {

class Decimale {
 public:
  // Room for the digits of any 64-bit number, and more: a caller may copy
  // all POSTI bytes of cifre() at once and keep the first testo().size().
  static constexpr size_t POSTI = 24;

  Decimale() { poni(0); }

  // The number becomes n.
  void poni(uint64_t n) {
    n_ = static_cast<size_t>(std::to_chars(cifre_, cifre_ + POSTI, n).ptr - cifre_);
    valore_ = n;
  }
  // The number becomes n: up by at most 9 from now, digit by digit.
  void porta(uint64_t n) {
    if (n < valore_ || n - valore_ > 9) return poni(n);
    aggiungi(static_cast<unsigned>(n - valore_));
  }
  // d more, d at most 9: the last digit and its carries ("199" and 1 make
  // "200"; "999" and 1 make "1000", its digits moved one place along).
  void aggiungi(unsigned d) {
    valore_ += d;
    // Most often the last digit alone.
    if (char& ultima = cifre_[n_ - 1]; ultima + d <= '9') {
      ultima = static_cast<char>(ultima + d);
      return;
    }
    for (size_t i = n_; d != 0;) {
      if (i == 0) {
        std::memmove(cifre_ + 1, cifre_, n_);
        cifre_[0] = '1';
        ++n_;
        return;
      }
      const unsigned c = static_cast<unsigned>(cifre_[--i] - '0') + d;
      cifre_[i] = static_cast<char>('0' + c % 10);
      d = c / 10;
    }
  }

  std::string_view testo() const { return {cifre_, n_}; }
  const char* cifre() const { return cifre_; }

 private:
  char cifre_[POSTI] = {};
  size_t n_ = 0;
  uint64_t valore_ = 0;
};

// Writes n in decimal at `w` (room for 20 bytes); returns where it stopped.
// The numbers below 100 that most entries have go without a division loop.
inline char* scriviDecimale(char* w, uint64_t n) {
  if (n < 10) {
    *w = static_cast<char>('0' + n);
    return w + 1;
  }
  if (n < 100) {
    w[0] = static_cast<char>('0' + n / 10);
    w[1] = static_cast<char>('0' + n % 10);
    return w + 2;
  }
  return std::to_chars(w, w + 20, n).ptr;
}

}  // namespace vl2dump
