#include "insert/encoder.h"

#include <algorithm>
#include <cstring>

#include "common/globals.h"
#include "common/platform.h"
#include "common/result.h"
#include "datafile/layout.h"
#include "dump/elements.h"
#include "dump/table.h"
#include "insert/diagnostica.h"
#include "insert/matcher.h"

namespace {

// Everything the encoder can recognise, in the order it tries them: the
// stanza end, the element templates, then the character table entries in byte
// order. The table works as the reverse of the dumper's because its entries
// are distinct and tried in byte order: "\n<new/>" (1A) and "\n<wait/>" (1B)
// come before "\n" (1F), and every element comes before all of them.
constexpr uint16_t CAND_FINE = 0;
constexpr uint16_t CAND_ELEMENTO = 1;                  // + element index
constexpr uint16_t CAND_TABELLA = 1 + el::NUM;         // + byte value
constexpr uint16_t NUM_CANDIDATI = CAND_TABELLA + 256;

std::string_view testoCandidato(uint16_t c) {
  if (c == CAND_FINE) return STANZA_FINE;
  if (c < CAND_TABELLA) return elementi[c - CAND_ELEMENTO].modello;
  return tbl[c - CAND_TABELLA];
}

// Which candidates can match, by the first two characters at the text
// position, kept in trying order. No candidate has a placeholder among its
// first two bytes, so this picks exactly the candidates whose first two bytes
// (or only byte) equal the text's; the first of them that matches is the one
// the full ordered search would take.
class Dispatch {
 public:
  Dispatch() : inizio_(0x10000 + 1, 0) {
    std::vector<uint16_t> perPrimo[256];
    for (uint16_t c = 0; c < NUM_CANDIDATI; ++c)
      perPrimo[static_cast<unsigned char>(testoCandidato(c)[0])].push_back(c);
    for (unsigned k = 0; k < 0x10000; ++k) {
      inizio_[k] = static_cast<uint32_t>(lista_.size());
      for (uint16_t c : perPrimo[k >> 8]) {
        const std::string_view t = testoCandidato(c);
        if (t.size() == 1 || static_cast<unsigned char>(t[1]) == (k & 0xFF)) lista_.push_back(c);
      }
    }
    inizio_[0x10000] = static_cast<uint32_t>(lista_.size());

    // A character that only a one-character table entry starts with is that
    // entry's byte whatever follows: most characters of a text run.
    for (unsigned c0 = 0; c0 < 256; ++c0) {
      diretto_[c0] = -1;
      if (perPrimo[c0].size() == 1 && perPrimo[c0][0] >= CAND_TABELLA && testoCandidato(perPrimo[c0][0]).size() == 1)
        diretto_[c0] = static_cast<int16_t>(perPrimo[c0][0] - CAND_TABELLA);
    }
    // The literal bytes among each candidate's first eight, to turn most
    // candidates down with one comparison. Placeholders are left out; a
    // table entry of up to eight bytes has none, so for it a match of the
    // prefix is the whole match.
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
      completo_[c] = c >= CAND_TABELLA && t.size() <= 8;
    }
  }

  int diretto(unsigned char c0) const { return diretto_[c0]; }
  bool prefissoUguale(uint16_t c, uint64_t testo8) const { return (testo8 & maschera_[c]) == prefisso_[c]; }
  bool completo(uint16_t c) const { return completo_[c]; }

  std::pair<const uint16_t*, const uint16_t*> candidati(unsigned char c0, unsigned char c1) const {
    const unsigned k = (static_cast<unsigned>(c0) << 8) | c1;
    return {lista_.data() + inizio_[k], lista_.data() + inizio_[k + 1]};
  }

 private:
  std::vector<uint32_t> inizio_;
  std::vector<uint16_t> lista_;
  int16_t diretto_[256];
  uint64_t prefisso_[NUM_CANDIDATI];
  uint64_t maschera_[NUM_CANDIDATI];
  bool completo_[NUM_CANDIDATI];
};

// The eight text bytes at pos, zeros past the end of the text (as the
// matcher reads them).
uint64_t otto(std::string_view testo, size_t pos) {
  unsigned char b[8] = {};
  std::memcpy(b, testo.data() + pos, std::min<size_t>(8, testo.size() - pos));
  uint64_t v;
  std::memcpy(&v, b, 8);
  return v;
}

// Appends the bytes of the characters from pos on while each is a direct
// one (see Dispatch::diretto), at least the first; leaves pos after them.
void copiaDiretti(const Dispatch& d, std::string_view testo, size_t& pos, std::vector<uint8_t>& area,
                  uint32_t& dimDati) {
  if (area.size() <= dimDati) area.resize(std::max<size_t>(dimDati + 1, area.size() * 2));
  // Locals throughout: a store through a byte pointer could otherwise be
  // taken to change the vector or the counters, and force their reload.
  uint8_t* const inizio = area.data();
  uint8_t* out = inizio + dimDati;
  const uint8_t* const fineOut = inizio + area.size();
  const char* t = testo.data() + pos;
  const char* const fineT = testo.data() + testo.size();
  int b = d.diretto(static_cast<unsigned char>(*t));
  do {
    *out++ = static_cast<uint8_t>(b);
    ++t;
  } while (t != fineT && out != fineOut && (b = d.diretto(static_cast<unsigned char>(*t))) >= 0);
  dimDati = static_cast<uint32_t>(out - inizio);
  pos = static_cast<size_t>(t - testo.data());
}

const Dispatch& dispatch() {
  static const Dispatch d;
  return d;
}

void aggiungi(std::vector<uint8_t>& area, uint32_t& dimDati, const uint8_t* byte, size_t n) {
  if (area.size() < dimDati + n) area.resize(std::max<size_t>(dimDati + n, area.size() * 2));
  std::memcpy(area.data() + dimDati, byte, n);
  dimDati += static_cast<uint32_t>(n);
}

// A stanza whose end element was deleted runs into the next stanza start or
// the root end: its line feed went in as the table's line break and its "<"
// matches nothing. When that is the case at `pos`, takes the line break back
// out and leaves `pos` on that line feed, where the next stanza begins.
bool finisceQui(std::string_view testo, size_t& pos, std::vector<uint8_t>& area, uint32_t& dimDati) {
  if (pos == 0 || testo[pos] != '<' || testo[pos - 1] != '\n' || dimDati == 0 || area[dimDati - 1] != 0x1F)
    return false;
  uint8_t etichetta[2];
  if (VLM2_strCompare(STANZA_INIZIO, testo, pos - 1, etichetta) < 0 &&
      testo.compare(pos - 1, std::string_view(RADICE_FINE).size(), RADICE_FINE) != 0)
    return false;
  area[--dimDati] = 0;
  --pos;
  return true;
}

}  // namespace

int VLM2_inserisciStanza(std::string_view testo, size_t& pos, std::vector<uint8_t>& area, uint32_t& dimDati,
                         uint8_t* voce, Diagnostica* diag) {
  uint8_t op[8];
  const size_t posInizio = pos;
  const int inizio = VLM2_strCompare(STANZA_INIZIO, testo, pos, op);
  if (inizio < 0) {
    if (diag) diag->inizioStanzaNonValido(pos);
    else piattaforma::console("g");
    return ESITO_FERMATO;
  }
  voce[0] = op[0];
  voce[1] = op[1];
  if (diag) diag->stanza(posInizio + 1, voce, dimDati);
  pos += static_cast<size_t>(inizio);

  const Dispatch& d = dispatch();
  const size_t n = testo.size();
  while (pos < n) {
    const unsigned char c0 = static_cast<unsigned char>(testo[pos]);
    if (d.diretto(c0) >= 0) {
      copiaDiretti(d, testo, pos, area, dimDati);
      continue;
    }
    const unsigned char c1 = pos + 1 < n ? static_cast<unsigned char>(testo[pos + 1]) : 0;
    const auto [primo, ultimo] = d.candidati(c0, c1);
    const uint64_t testo8 = otto(testo, pos);
    bool preso = false;
    for (const uint16_t* c = primo; c != ultimo && !preso; ++c) {
      if (!d.prefissoUguale(*c, testo8)) continue;
      if (*c >= CAND_TABELLA) {
        const std::string_view voceTbl = tbl[*c - CAND_TABELLA];
        if (!d.completo(*c) && testo.compare(pos, voceTbl.size(), voceTbl) != 0) continue;
        const uint8_t b = static_cast<uint8_t>(*c - CAND_TABELLA);
        aggiungi(area, dimDati, &b, 1);
        pos += voceTbl.size();
        preso = true;
        continue;
      }
      const char* modello = testoCandidato(*c).data();
      const int r = VLM2_strCompare(modello, testo, pos, op);
      if (r < 0) continue;
      preso = true;
      if (*c == CAND_FINE) {
        pos += static_cast<size_t>(r);
        const uint32_t allineata = allinea8(dimDati);
        if (area.size() < allineata) area.resize(allineata);
        dimDati = allineata;
        return ESITO_OK;
      }
      const Elemento& e = elementi[*c - CAND_ELEMENTO];
      const uint16_t numero = static_cast<uint16_t>(op[1] << 8 | op[2]);
      switch (e.tipo) {
        case Tipo::Puntatore: {
          // The slot stays zero until every ref is known.
          const uint8_t byte[4] = {OP_PUNTATORE, op[0], 0, 0};
          ptr.push_back({numero, dimDati + 2});
          ++numPtr;
          if (diag) diag->puntatore(pos + 1, numero, dimDati + 2);
          aggiungi(area, dimDati, byte, 4);
          break;
        }
        case Tipo::Riferimento:
          if (dimDati >= layout::LIMITE_BERSAGLIO && diag) {
            diag->riferimentoOltreLimite(pos + 1, numero, dimDati);
          } else if (dimDati >= layout::LIMITE_BERSAGLIO) {
            piattaforma::console(
                "Il riferimento num=\"%.4X\" cade a %u byte dall'inizio dell'area dati, oltre il limite di 65535 "
                "per i puntatori: impossibile inserire\n",
                static_cast<unsigned>(numero), static_cast<unsigned>(dimDati));
            return ESITO_FERMATO;
          }
          ref[numero] = dimDati;
          ++numRef;
          if (diag) diag->riferimento(pos + 1, numero, dimDati);
          break;
        case Tipo::Comando:
          aggiungi(area, dimDati, e.codice, e.nCodice);
          aggiungi(area, dimDati, op, e.nOperandi);
          break;
      }
      pos += static_cast<size_t>(r);
    }
    if (!preso) {
      if (diag) {
        if (finisceQui(testo, pos, area, dimDati)) {
          diag->stanzaSenzaFine(posInizio + 1, voce, pos);
          dimDati = allinea8(dimDati);
          return ESITO_FERMATO;
        }
        diag->carattereNonValido(pos, c0);
      } else {
        piattaforma::console("Carattere non valido, impossibile inserire: %c\n", c0);
      }
      ++pos;
    }
  }
  if (diag) {
    diag->stanzaSenzaFine(posInizio + 1, voce, pos);
    return ESITO_FERMATO;
  }
  piattaforma::console("La stanza %.2X%.2X non ha l'elemento di chiusura </stanza>: impossibile inserire\n", voce[0],
                       voce[1]);
  return ESITO_FERMATO;
}
