#pragma once
// Where the script text lives in a data file. All numbers are little-endian.
//
// Data file header words the tool reads or adjusts (byte offsets from the
// start of the file):
//   120  u32  size of the text block
//   124  u32  offset of the text block
//   132 + 8*i, i = 0..9  u32  offsets of ten further sections (0 = absent)
//   232  u32  offset of one more section
// Every other byte of the data file is carried over untouched.
//
// Text block (offsets from its start):
//   0          u32  header size H = 8 + 4*N, also where the data area starts
//   4 + 4*i    2 bytes  label of stanza i
//   6 + 4*i    u16  start of stanza i in the data area, in units of 8 bytes
//   H - 4      u32  terminator 0xFFFFFFFF
//   H ...      data area: the script bytes of every stanza

#include <cstdint>

namespace vl2dump {

constexpr uint32_t OFF_DIM_BLOCCO = 120;
constexpr uint32_t OFF_POS_BLOCCO = 124;
constexpr uint32_t OFF_SEZIONI = 132;
constexpr uint32_t PASSO_SEZIONI = 8;
constexpr uint32_t NUM_SEZIONI = 10;
constexpr uint32_t OFF_SEZIONE_EXTRA = 232;
// The rewrite touches header words up to this offset, so the text block must
// not start before it.
constexpr uint32_t FINE_INTESTAZIONE = 236;

constexpr uint32_t DIM_VOCE = 4;         // one stanza table entry
constexpr uint32_t H_MINIMO = 8;         // header size word + terminator
constexpr uint32_t TERMINATORE = 0xFFFFFFFFu;
constexpr uint32_t UNITA_INIZIO = 8;     // stanza starts are stored divided by 8
// Stanza starts are stored in 16 bits of 8-byte units.
constexpr uint32_t LIMITE_INIZIO = 0x10000u * UNITA_INIZIO;  // 524,288
// The last stanza ends where the terminator's upper half, 0xFFFF, says the
// next one would start: 524,280. Its bytes past that are never read.
constexpr uint32_t FINE_ULTIMA_STANZA = 0xFFFFu * UNITA_INIZIO;
// Pointer targets are 16-bit data-area offsets.
constexpr uint32_t LIMITE_BERSAGLIO = 0x10000u;              // 65,536

constexpr uint32_t dimIntestazione(uint32_t numStanze) { return H_MINIMO + DIM_VOCE * numStanze; }
// The stanzas a stanza table of `H` bytes (at least H_MINIMO) has.
constexpr uint32_t stanzeDellaTabella(uint32_t H) { return (H - H_MINIMO) / DIM_VOCE; }

}  // namespace vl2dump
