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
  }

  std::pair<const uint16_t*, const uint16_t*> candidati(unsigned char c0, unsigned char c1) const {
    const unsigned k = (static_cast<unsigned>(c0) << 8) | c1;
    return {lista_.data() + inizio_[k], lista_.data() + inizio_[k + 1]};
  }

 private:
  std::vector<uint32_t> inizio_;
  std::vector<uint16_t> lista_;
};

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
    const unsigned char c1 = pos + 1 < n ? static_cast<unsigned char>(testo[pos + 1]) : 0;
    const auto [primo, ultimo] = d.candidati(c0, c1);
    bool preso = false;
    for (const uint16_t* c = primo; c != ultimo && !preso; ++c) {
      if (*c >= CAND_TABELLA) {
        const std::string_view voceTbl = tbl[*c - CAND_TABELLA];
        if (testo.compare(pos, voceTbl.size(), voceTbl) != 0) continue;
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
