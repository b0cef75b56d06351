#pragma once
// Everything the encoder can recognise at a text position, in the order it
// tries them: the stanza end, the element templates, then the character table
// entries in byte order. The table works as the reverse of the dumper's
// because its entries are distinct and tried in byte order: "\n<new/>" (1A)
// and "\n<wait/>" (1B) come before "\n" (1F), and every element comes before
// all of them.
//
// To keep the search short, the candidates are grouped by their first two
// characters, kept in trying order: the first of a group that matches is the
// one the full ordered search would take. Only the first characters that
// several candidates, or a longer one, start with need a group per second
// character; for the others the one list of their first character is the
// answer whatever follows.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "formato/elementi.h"
#include "formato/modelli.h"

namespace vl2dump {

constexpr uint16_t CANDIDATO_FINE_STANZA = 0;
constexpr uint16_t CANDIDATO_ELEMENTO = 1;             // + element index
constexpr uint16_t CANDIDATO_TABELLA = 1 + el::NUM;  // + byte value
constexpr uint16_t NUM_CANDIDATI = CANDIDATO_TABELLA + 256;

// The text of a candidate: the stanza end, an element template or a table
// entry.
std::string_view testoCandidato(uint16_t c);

class Candidati {
 public:
  Candidati();

  // The byte of a character that only a one-character table entry starts
  // with (most characters of a text run), whatever follows; -1 otherwise.
  int diretto(unsigned char c0) const { return diretto_[c0]; }
  // The candidate's literal bytes among its first eight equal the text's
  // (placeholders left out).
  bool prefissoUguale(uint16_t c, uint64_t testo8) const { return (testo8 & maschera_[c]) == prefisso_[c]; }
  // For this candidate a matching prefix is the whole match: a table entry
  // of at most eight bytes.
  bool completo(uint16_t c) const { return completo_[c]; }

  // An element or the stanza end matched at `pos`: the characters it takes
  // and its operands, as VLM2_strCompare gives them; -1 when it does not match.
  int confronta(uint16_t c, std::string_view testo, size_t pos, uint8_t* operandi) const {
    return modelli_[c].confronta(testo, pos, operandi);
  }
  // The same for a ptr or a ref element (four words, three operands).
  int confrontaCorto(uint16_t c, std::string_view testo, size_t pos, uint8_t* operandi) const {
    return modelli_[c].confrontaCorto<4, 3>(testo, pos, operandi);
  }

  // The candidate whose first eight characters, all literal, are `testo8`,
  // where no candidate tried before it could match a text that starts so:
  // if it matches, its match is the one the full search takes.
  // NUM_CANDIDATI when there is none (the full search then decides). Most
  // lines of a document start with such an element (a ptr or ref element,
  // </text>, <wait/>): one look-up instead of a walk through its group.
  uint16_t aColpo(uint64_t testo8) const {
    const size_t k = static_cast<size_t>((testo8 * MOLTIPLICATORE_COLPO) >> (64 - BIT_COLPO));
    return chiaveColpo_[k] == testo8 ? candidatoColpo_[k] : NUM_CANDIDATI;
  }

  // The candidates, in trying order, whose first two characters are c0 c1
  // (or whose only character is c0).
  std::pair<const uint16_t*, const uint16_t*> per(unsigned char c0, unsigned char c1) const {
    if (gruppo_[c0] == INTERO) return {lista_.data() + intero_[c0], lista_.data() + intero_[c0 + 1]};
    const unsigned k = (static_cast<unsigned>(gruppo_[c0]) << 8) | c1;
    return {lista_.data() + inizio_[k], lista_.data() + inizio_[k + 1]};
  }

 private:
  static constexpr uint16_t INTERO = 0xFFFF;  // no group: the same candidates whatever the second character
  uint16_t gruppo_[256];                      // the group of a first character, or INTERO
  uint32_t intero_[257];                      // for a first character without group, its candidates in lista_
  std::vector<uint32_t> inizio_;              // for group g and second character c1, at g * 256 + c1
  std::vector<uint16_t> lista_;
  int16_t diretto_[256];
  uint64_t prefisso_[NUM_CANDIDATI];
  uint64_t maschera_[NUM_CANDIDATI];
  bool completo_[NUM_CANDIDATI];
  std::vector<Modello> modelli_;  // the stanza end's and the elements', by candidate
  // The table of aColpo, by a multiplicative hash of the eight characters:
  // a candidate whose place another one already holds is left to the full
  // search. An empty place holds NUM_CANDIDATI. The multiplier was chosen
  // so that the elements and table entries of today each have a place of
  // their own.
  static constexpr unsigned BIT_COLPO = 8;
  static constexpr uint64_t MOLTIPLICATORE_COLPO = 0x9E37A7B97F4ACA3Fu;
  uint64_t chiaveColpo_[size_t{1} << BIT_COLPO];
  uint16_t candidatoColpo_[size_t{1} << BIT_COLPO];
};

// The candidates, prepared on first use.
const Candidati& tuttiICandidati();

}  // namespace vl2dump
