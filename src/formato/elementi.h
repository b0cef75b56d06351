#pragma once
// The elements of the dump document. Each element is written by the dumper
// from its template and matched by the encoder against the same template: a
// template is the element's text with the placeholder byte 0xA3 ("£" in
// Windows-1252) standing for one operand byte, shown as two upper-case
// hexadecimal digits. Four-digit numbers (pointer numbers, the stanza count)
// take two placeholders, high byte first.

#include <array>
#include <cstdint>

#include "comune/versione.h"

namespace vl2dump {

// Every line end of a document and of a log is stored as CR LF, on every
// system: the home platform is Windows. Read back, CR LF, LF and a CR alone
// are each one line end.
inline constexpr const char* FINE_RIGA = "\r\n";

#define VL2_SEGNAPOSTO "\xA3"

constexpr char SEGNAPOSTO = '\xA3';

// The root start: the very first text of a document, with the stanza count.
constexpr const char* RADICE_INIZIO =
    "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"" VL2_SEGNAPOSTO VL2_SEGNAPOSTO "\">";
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

// Every element, once: its name, its template, its kind, the number of bytes
// that start its command and of operand bytes after them, then the bytes that
// start its command. The order is the encoder's: the
// first template that matches wins. The two op1D templates differ only in
// their operand count; the dumper picks between them (and <pause/>) by the
// operand bytes. The names index `elementi` (el::PTR, el::OP04, ...).
#define L VL2_SEGNAPOSTO
// clang-format off
#define VL2_ELEMENTI(X)                                                                           \
  X(PTR,        "\n<ptr type=\"" L "\" num=\"" L L "\"/>",  Puntatore,    1, 1, 0x03)             \
  X(REF,        "\n<ref type=\"" L "\" num=\"" L L "\"/>",  Riferimento,  0, 0)                   \
  X(OP03,       "\n<op03 value=\"" L L L "\"/>",            Comando,      1, 3, 0x03)             \
  X(OP04,       "\n<op04 value=\"" L "\"/>",                Comando,      1, 1, 0x04)             \
  X(OP05,       "\n<op05 value=\"" L L "\"/>",              Comando,      1, 2, 0x05)             \
  X(OP06,       "\n<op06 value=\"" L L L "\"/>",            Comando,      1, 3, 0x06)             \
  X(OP07,       "\n<op07 value=\"" L L L L L "\"/>",        Comando,      1, 5, 0x07)             \
  X(OP08,       "\n<op08 value=\"" L L L "\"/>",            Comando,      1, 3, 0x08)             \
  X(OP09,       "\n<op09 value=\"" L L L L "\"/>",          Comando,      1, 4, 0x09)             \
  X(OP0A,       "\n<op0A value=\"" L L L L L L "\"/>",      Comando,      1, 6, 0x0A)             \
  X(OP0B,       "\n<op0B value=\"" L L "\"/>",              Comando,      1, 2, 0x0B)             \
  X(OP0C,       "\n<op0C value=\"" L "\"/>",                Comando,      1, 1, 0x0C)             \
  X(OP0D,       "\n<op0D value=\"" L "\"/>",                Comando,      1, 1, 0x0D)             \
  X(OP0E,       "\n<op0E value=\"" L L L "\"/>",            Comando,      1, 3, 0x0E)             \
  X(OP0F,       "\n<op0F value=\"" L "\"/>",                Comando,      1, 1, 0x0F)             \
  X(OP10,       "\n<op10 value=\"" L L L L L L L "\"/>",    Comando,      1, 7, 0x10)             \
  X(OP11,       "\n<op11 value=\"" L L L "\"/>",            Comando,      1, 3, 0x11)             \
  X(OP14,       "\n<op14 value=\"" L L L L L "\"/>",        Comando,      1, 5, 0x14)             \
  X(OP15,       "\n<op15 value=\"" L L L L "\"/>",          Comando,      1, 4, 0x15)             \
  X(OP16,       "\n<op16 value=\"" L L "\"/>",              Comando,      1, 2, 0x16)             \
  X(TEXT,       "\n<text>",                                 Comando,      2, 0, 0x17, 0x01)       \
  X(UNK,        "\n<unk value=\"" L L "\"/>",               Comando,      2, 2, 0x17, 0x20)       \
  X(SELECTION,  "\n<selection value=\"" L L "\"/>",         Comando,      2, 2, 0x17, 0x40)       \
  X(ITEM,       "\n<item num=\"" L L "\"/>",                Comando,      2, 2, 0x17, 0x80)       \
  X(TEXT_FINE,  "\n</text>",                                Comando,      2, 0, 0x17, 0x00)       \
  X(PORTRAIT,   "\n<portrait num=\"" L L "\"/>",            Comando,      1, 2, 0x18)             \
  X(OP1C,       "\n<op1C value=\"" L "\"/>",                Comando,      1, 1, 0x1C)             \
  X(PAUSE,      "\n<pause/>",                               Comando,      3, 0, 0x1D, 0xFF, 0x0F) \
  X(OP1D_2,     "\n<op1D value=\"" L L "\"/>",              Comando,      1, 2, 0x1D)             \
  X(OP1D_3,     "\n<op1D value=\"" L L L "\"/>",            Comando,      1, 3, 0x1D)             \
  X(OP1E,       "\n<op1E value=\"" L "\"/>",                Comando,      1, 1, 0x1E)
// clang-format on

// Indices into `elementi`, generated from the same list, so that an index
// always names the element at its place in the trying order.
struct el {
#define VL2_NOME_ELEMENTO(nome, ...) nome,
  enum : uint8_t { VL2_ELEMENTI(VL2_NOME_ELEMENTO) NUM };
#undef VL2_NOME_ELEMENTO
};

#define VL2_VOCE_ELEMENTO(nome, modello, tipo, nCodice, nOperandi, ...) \
  Elemento{modello, {__VA_ARGS__}, nCodice, nOperandi, Tipo::tipo},
inline constexpr std::array<Elemento, el::NUM> elementi = {{VL2_ELEMENTI(VL2_VOCE_ELEMENTO)}};
#undef VL2_VOCE_ELEMENTO
#undef L

// Opcode of the pointer command and the two types that make an 03 a pointer.
constexpr uint8_t OP_PUNTATORE = 0x03;
constexpr bool tipoPuntatore(uint8_t t) { return t == 0x10 || t == 0x20; }

// The element a command's opcode (and first operand byte) names must be the
// one its template writes.
static_assert(elementi[el::PTR].codice[0] == OP_PUNTATORE && elementi[el::REF].tipo == Tipo::Riferimento);
static_assert(elementi[el::TEXT_FINE].codice[1] == 0x00 && elementi[el::PAUSE].nCodice == 3);

}  // namespace vl2dump
