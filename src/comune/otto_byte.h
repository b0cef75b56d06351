#pragma once
// Eight bytes of text at a time: the long runs of plain characters of a
// document or a PO file are crossed a word at a time instead of a byte at a
// time, and short runs of bytes compared a word at a time. Each test looks at every byte of the word on its own, so the order of
// the bytes in the word (the machine's endianness) does not matter, and each
// is exact: it says whether some byte of the eight is so, never guesses.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vl2dump::otto {

inline constexpr uint64_t UNO = 0x0101010101010101u;
inline constexpr uint64_t ALTO = 0x8080808080808080u;

// The eight bytes from p (which must have eight readable bytes).
inline uint64_t leggi(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Not zero when some byte is zero.
inline uint64_t zero(uint64_t w) { return (w - UNO) & ~w & ALTO; }

// Not zero when some byte is c.
inline uint64_t con(uint64_t w, char c) { return zero(w ^ (UNO * static_cast<uint8_t>(c))); }

// Not zero when some byte is 0x80 or above (no ASCII).
inline uint64_t alti(uint64_t w) { return w & ALTO; }

// Not zero when some byte is below n, for n up to 0x80 (a control
// character, with n = 0x20).
inline uint64_t sotto(uint64_t w, uint8_t n) { return (w - UNO * n) & ~w & ALTO; }

// Whether the n bytes at a and at b are the same, for the short runs (a few
// bytes between two elements) that a call to memcmp would cost more than:
// compared as overlapping words, never reading outside the n bytes.
inline bool uguali(const uint8_t* a, const uint8_t* b, size_t n) {
  if (n >= 8) {
    uint64_t diversi = 0;
    for (size_t i = 0; i + 8 < n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      diversi |= x ^ y;
    }
    uint64_t x, y;
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return (diversi | (x ^ y)) == 0;
  }
  // Fewer than eight: the first and the last word of a smaller size, which
  // overlap and cover them all.
  const auto estremi = [&]<class Parola>(Parola) {
    Parola x0, y0, x1, y1;
    std::memcpy(&x0, a, sizeof x0);
    std::memcpy(&y0, b, sizeof y0);
    std::memcpy(&x1, a + n - sizeof x1, sizeof x1);
    std::memcpy(&y1, b + n - sizeof y1, sizeof y1);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  };
  if (n >= 4) return estremi(uint32_t{});
  if (n >= 2) return estremi(uint16_t{});
  return n == 0 || a[0] == b[0];
}

}  // namespace vl2dump::otto
