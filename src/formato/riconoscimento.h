#pragma once
// What item starts at a position of the data area: a command (by its opcode
// and, for 03, 17 and 1D, its first operand bytes) or a byte written through
// the character table. The analysis and the dump walk every stanza with the
// same rule, so that the k-th pointer met by the dump is entry k of the
// analysis' list.

#include <bit>
#include <cstdint>
#include <cstring>

#include "comune/otto_byte.h"
#include "formato/elementi.h"

namespace vl2dump {

constexpr int CARATTERE = -1;  // an item written through the character table

// What the opcode alone says about an item: the element of commands that have
// only one, CARATTERE for bytes that are always text, or DA_GUARDARE for the
// opcodes whose element depends on the bytes after them (03, 17, 1D).
constexpr int8_t DA_GUARDARE = -2;
struct PerOpcode {
  int8_t elemento[256];
};
constexpr PerOpcode perOpcode() {
  PerOpcode p{};
  for (auto& e : p.elemento) e = CARATTERE;
  for (int i = el::OP04; i <= el::OP1E; ++i) {
    const Elemento& e = elementi[i];
    if (e.nCodice == 1 && e.codice[0] != 0x1D) p.elemento[e.codice[0]] = static_cast<int8_t>(i);
  }
  p.elemento[OP_PUNTATORE] = p.elemento[0x17] = p.elemento[0x1D] = DA_GUARDARE;
  return p;
}
inline constexpr PerOpcode PER_OPCODE = perOpcode();

// Opcodes that the game does not know, reported by the analysis.
constexpr bool daSegnalare(uint8_t b) { return b == 0x12 || b == 0x13 || b == 0x19; }

// Bytes that are a one-byte character item whatever follows them, and those
// of them the analysis can pass over in silence.
struct Semplici {
  bool testo[256];
  bool muti[256];
};
constexpr Semplici semplici() {
  Semplici s{};
  for (int b = 0; b < 256; ++b) {
    s.testo[b] = PER_OPCODE.elemento[b] == CARATTERE;
    s.muti[b] = s.testo[b] && !daSegnalare(static_cast<uint8_t>(b));
  }
  return s;
}
inline constexpr Semplici SEMPLICI = semplici();

// Every byte from 20 up is a character item whatever follows it: the
// commands all start below 20.
static_assert([] {
  for (int b = 0x20; b < 256; ++b)
    if (!SEMPLICI.muti[b]) return false;
  return true;
}());

// The first position from `pos` on of a byte below 20, or `limite` when
// there is none before it: a run of text crossed a word at a time. In the
// word that holds such a byte, the lowest flag of the test is the first of
// them (a false flag only ever sits above a true one); on a little-endian
// machine that is the first in memory, elsewhere the word is crossed byte by
// byte.
inline uint32_t primoSotto20(const uint8_t* area, uint32_t pos, uint32_t limite) {
  if constexpr (std::endian::native == std::endian::little) {
    while (limite - pos >= 8) {
      uint64_t x;
      std::memcpy(&x, area + pos, 8);
      const uint64_t f = otto::sotto(x, 0x20);
      if (f != 0) return pos + static_cast<uint32_t>(std::countr_zero(f)) / 8;
      pos += 8;
    }
  }
  while (pos < limite && area[pos] >= 0x20) ++pos;
  return pos;
}

// The element (or CARATTERE) of the item at `pos` of a data area of
// `dimArea` bytes.
inline int elementoA(const uint8_t* area, uint32_t dimArea, uint32_t pos) {
  const uint8_t op = area[pos];
  const int per = PER_OPCODE.elemento[op];
  if (per != DA_GUARDARE) return per;
  const uint32_t resto = dimArea - pos;  // bytes from pos to the data area's end
  if (resto < 2) return CARATTERE;
  switch (op) {
    case 0x03:
      return tipoPuntatore(area[pos + 1]) ? el::PTR : el::OP03;
    case 0x17:
      for (int i : {el::TEXT_FINE, el::TEXT, el::UNK, el::SELECTION, el::ITEM})
        if (area[pos + 1] == elementi[i].codice[1]) return i;
      return CARATTERE;  // 17 on its own: {17}, the next byte starts the next item
    default:  // 1D
      if (area[pos + 1] != 0xFF) return el::OP1D_3;
      if (resto < 3) return CARATTERE;
      return area[pos + 2] == 0x0F ? el::PAUSE : el::OP1D_2;
  }
}

// One item of a stanza walk: its element (or CARATTERE) and its length.
struct Item {
  int elemento;
  uint32_t byte;
};

// The item at `pos`. A command whose bytes would run past the end of the data
// area is no command: from there on (`soloCaratteri` is set) every byte of the
// stanza goes through the character table on its own, so nothing is invented
// and an insert gives the same bytes back.
inline Item itemA(const uint8_t* area, uint32_t dimArea, uint32_t pos, bool& soloCaratteri) {
  if (soloCaratteri) return {CARATTERE, 1};
  // A pointer, the command a script has most of, told at once: what the
  // steps below give for it when its four bytes lie inside the data area.
  constexpr uint32_t PTR = elementi[el::PTR].lunghezza();
  if (area[pos] == OP_PUNTATORE && dimArea - pos >= PTR && tipoPuntatore(area[pos + 1])) return {el::PTR, PTR};
  const int e = elementoA(area, dimArea, pos);
  if (e == CARATTERE) return {CARATTERE, 1};
  const uint32_t n = elementi[e].lunghezza();
  if (n > dimArea - pos) {
    soloCaratteri = true;
    return {CARATTERE, 1};
  }
  return {e, n};
}

}  // namespace vl2dump
