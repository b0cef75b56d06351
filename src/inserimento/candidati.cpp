#include "inserimento/candidati.h"

#include <cstring>

#include "formato/tabella.h"

namespace vl2dump {

std::string_view testoCandidato(uint16_t c) {
  if (c == CANDIDATO_FINE_STANZA) return STANZA_FINE;
  if (c < CANDIDATO_TABELLA) return elementi[c - CANDIDATO_ELEMENTO].modello;
  return tbl[c - CANDIDATO_TABELLA];
}

// No candidate has a placeholder among its first two bytes, so grouping by
// them picks exactly the candidates whose first two bytes (or only byte)
// equal the text's.
Candidati::Candidati() {
  std::vector<uint16_t> perPrimo[256];
  for (uint16_t c = 0; c < NUM_CANDIDATI; ++c) perPrimo[static_cast<unsigned char>(testoCandidato(c)[0])].push_back(c);
  for (unsigned c0 = 0; c0 < 256; ++c0) {
    diretto_[c0] = -1;
    if (perPrimo[c0].size() == 1 && perPrimo[c0][0] >= CANDIDATO_TABELLA && testoCandidato(perPrimo[c0][0]).size() == 1)
      diretto_[c0] = static_cast<int16_t>(perPrimo[c0][0] - CANDIDATO_TABELLA);
  }
  // A first character with one candidate of one character, or none, needs no
  // group: its list is the same whatever follows.
  uint16_t gruppi = 0;
  for (unsigned c0 = 0; c0 < 256; ++c0) {
    intero_[c0] = static_cast<uint32_t>(lista_.size());
    const bool unoSolo = perPrimo[c0].size() == 1 && testoCandidato(perPrimo[c0][0]).size() == 1;
    if (perPrimo[c0].empty() || unoSolo) {
      gruppo_[c0] = INTERO;
      lista_.insert(lista_.end(), perPrimo[c0].begin(), perPrimo[c0].end());
    } else {
      gruppo_[c0] = gruppi++;
    }
  }
  intero_[256] = static_cast<uint32_t>(lista_.size());
  inizio_.reserve(gruppi * 256u + 1);
  // Each group's candidates dealt once to the lists of their second
  // character, in trying order (a candidate of one character to all of
  // them): this runs at the start of every -c and -v, so it costs one pass
  // over the candidates rather than one for each second character.
  std::vector<uint16_t> perSecondo[256];
  for (unsigned c0 = 0; c0 < 256; ++c0) {
    if (gruppo_[c0] == INTERO) continue;
    for (std::vector<uint16_t>& l : perSecondo) l.clear();
    for (uint16_t c : perPrimo[c0]) {
      const std::string_view t = testoCandidato(c);
      if (t.size() == 1)
        for (std::vector<uint16_t>& l : perSecondo) l.push_back(c);
      else
        perSecondo[static_cast<unsigned char>(t[1])].push_back(c);
    }
    for (const std::vector<uint16_t>& l : perSecondo) {
      inizio_.push_back(static_cast<uint32_t>(lista_.size()));
      lista_.insert(lista_.end(), l.begin(), l.end());
    }
  }
  inizio_.push_back(static_cast<uint32_t>(lista_.size()));

  // The literal bytes among each candidate's first eight, to turn most
  // candidates down with one comparison. Placeholders are left out; a table
  // entry of up to eight bytes has none, so for it a match of the prefix is
  // the whole match.
  for (uint16_t c = 0; c < NUM_CANDIDATI; ++c) {
    const std::string_view t = testoCandidato(c);
    unsigned char p[8] = {}, m[8] = {};
    for (size_t i = 0; i < t.size() && i < 8; ++i) {
      if (t[i] == SEGNAPOSTO) continue;
      p[i] = static_cast<unsigned char>(t[i]);
      m[i] = 0xFF;
    }
    std::memcpy(&prefisso_[c], p, 8);
    std::memcpy(&maschera_[c], m, 8);
    completo_[c] = c >= CANDIDATO_TABELLA && t.size() <= 8;
  }
  for (uint16_t c = 0; c < CANDIDATO_TABELLA; ++c) modelli_.emplace_back(testoCandidato(c).data());

  // The candidates that their first eight characters single out: those
  // eight all literal, and every candidate before it in its group turning
  // such a text down by its own literal characters (of two with the same
  // eight, only the first).
  for (size_t k = 0; k < (size_t{1} << BIT_COLPO); ++k) {
    chiaveColpo_[k] = 0;
    candidatoColpo_[k] = NUM_CANDIDATI;
  }
  for (uint16_t c = 0; c < NUM_CANDIDATI; ++c) {
    const std::string_view t = testoCandidato(c);
    if (t.size() < 8 || maschera_[c] != ~uint64_t{0}) continue;
    const auto [primo, ultimo] = per(static_cast<unsigned char>(t[0]), static_cast<unsigned char>(t[1]));
    const uint16_t* k = primo;
    while (k != ultimo && *k != c && !prefissoUguale(*k, prefisso_[c])) ++k;
    if (k == ultimo || *k != c) continue;
    const size_t posto = static_cast<size_t>((prefisso_[c] * MOLTIPLICATORE_COLPO) >> (64 - BIT_COLPO));
    if (candidatoColpo_[posto] != NUM_CANDIDATI) continue;
    chiaveColpo_[posto] = prefisso_[c];
    candidatoColpo_[posto] = c;
  }
}

const Candidati& tuttiICandidati() {
  static const Candidati c;
  return c;
}

}  // namespace vl2dump
