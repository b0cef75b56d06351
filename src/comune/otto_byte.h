#pragma once
// Eight bytes of text at a time: the long runs of plain characters of a
// document or a PO file are crossed a word at a time instead of a byte at a
// time. Each test looks at every byte of the word on its own, so the order of
// the bytes in the word (the machine's endianness) does not matter, and each
// is exact: it says whether some byte of the eight is so, never guesses.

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

}  // namespace vl2dump::otto
