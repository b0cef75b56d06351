#pragma once
// The elements of the dump document. Each element is written by the dumper
// from its template and matched by the encoder against the same template: a
// template is the element's text with the placeholder byte 0xA3 ("£" in
// Windows-1252) standing for one operand byte, shown as two upper-case
// hexadecimal digits. Four-digit numbers (pointer numbers, the stanza count)
// take two placeholders, high byte first.

#include <array>
#include <cstdint>

#define VL2_SEGNAPOSTO "\xA3"

constexpr char SEGNAPOSTO = '\xA3';

// The root start: the very first text of a document, with the stanza count.
constexpr const char* RADICE_INIZIO =
    "<velmoraDump version=\"0.1b9\" numStanze=\"" VL2_SEGNAPOSTO VL2_SEGNAPOSTO "\">";
constexpr const char* RADICE_FINE = "\n</velmoraDump>";
constexpr const char* STANZA_INIZIO = "\n<stanza label=\"" VL2_SEGNAPOSTO VL2_SEGNAPOSTO "\">";
constexpr const char* STANZA_FINE = "\n</stanza>";

enum class Tipo : uint8_t {
  Comando,      // fixed bytes, then one operand byte per placeholder
  Puntatore,    // 03 and the type, then a two-byte slot for the target
  Riferimento,  // no bytes: marks the position a pointer aims at
};

struct Elemento {
  const char* modello;
  uint8_t codice[3];  // the bytes that start the command
  uint8_t nCodice;
  uint8_t nOperandi;  // operand bytes after the code, one per placeholder
  Tipo tipo;
  // Bytes the command occupies in the script.
  constexpr uint32_t lunghezza() const {
    return tipo == Tipo::Puntatore ? 4u : tipo == Tipo::Riferimento ? 0u : nCodice + nOperandi;
  }
};

// Indices into `elementi`, which lists the elements in the order the encoder
// tries them.
namespace el {
enum : uint8_t {
  PTR, REF, OP03, OP04, OP05, OP06, OP07, OP08, OP09, OP0A, OP0B, OP0C, OP0D, OP0E, OP0F, OP10,
  OP11, OP14, OP15, OP16, TEXT, UNK, SELECTION, ITEM, TEXT_FINE, PORTRAIT, OP1C, PAUSE, OP1D_2,
  OP1D_3, OP1E, NUM
};
}

extern const std::array<Elemento, el::NUM> elementi;

// Opcode of the pointer command and the two types that make an 03 a pointer.
constexpr uint8_t OP_PUNTATORE = 0x03;
constexpr bool tipoPuntatore(uint8_t t) { return t == 0x10 || t == 0x20; }
