#include "po/unita.h"

#include <cstring>
#include <unordered_map>

#include "dump/dumpa.h"
#include "dump/scrittura.h"
#include "formato/caratteri.h"
#include "formato/elementi.h"
#include "formato/tabella.h"
#include "inserimento/documento.h"

namespace vl2dump {

namespace {

// The line feeds of a template.
constexpr uint32_t righeDi(const char* modello) {
  uint32_t n = 0;
  for (; *modello; ++modello) n += *modello == '\n';
  return n;
}

// The bytes a stored line end adds to a line feed (CR LF: one).
const size_t IN_PIU_PER_RIGA = std::strlen(FINE_RIGA) - 1;

// Cuts the items the dump's walk meets into units, counting the lines and
// the positions of the document as it is written (the same bytes with every
// stored line end as one line feed).
class RaccoltaUnita final : public TestimoneDump {
 public:
  RaccoltaUnita(std::vector<UnitaPo>& unita, bool contesto) : unita_(unita), contesto_(contesto) {}

  void stanza(const Stanza& s) override {
    nomeStanza_.clear();
    for (const uint8_t b : s.etichetta) nomeStanza_.append(1, HEX[b >> 4]).append(1, HEX[b & 15]);
    const unsigned volta = ++stanzeConEtichetta_[static_cast<uint16_t>(s.etichetta[0] << 8 | s.etichetta[1])];
    if (volta > 1) nomeStanza_.append(1, '.').append(std::to_string(volta));
    numero_ = 0;
    ritratto_.clear();
    prima_ = -1;
    salti_.clear();
    aperta_ = false;
    righe_ += righeDi(STANZA_INIZIO);
  }

  void riferimenti(const uint32_t* da, const uint32_t* a, const ListaPuntatori& lista, size_t doc) override {
    chiudi(doc);
    for (const uint32_t* n = da; n != a; ++n) {
      if (contesto_) salti_.push_back({lista.tipi[*n], *n});
      righe_ += righeDi(elementi[el::REF].modello);
    }
  }

  void caratteri(const uint8_t* area, uint32_t da, uint32_t a, size_t doc) override {
    if (!aperta_) {
      aperta_ = true;
      u_.inizio = posizione(doc);
      u_.riga = righe_ + 1;
      u_.testo.clear();
      u_.byte = 0;
      daTradurre_ = false;
    }
    const auto& tab = vl2dump::caratteri();
    // Each character's PO text is copied as eight bytes at once (none is
    // longer), into room made for the longest.
    std::string& testo = u_.testo;
    const size_t prima = testo.size();
    testo.resize(prima + (a - da) * 8);
    char* w = testo.data() + prima;
    bool t = false;
    uint32_t righe = 0;
    for (uint32_t i = da; i < a; ++i) {
      const Carattere& c = tab[area[i]];
      std::memcpy(w, c.po, 8);
      w += c.nPo;
      t |= c.daTradurre;
      righe += c.righe;
    }
    testo.resize(static_cast<size_t>(w - testo.data()));
    daTradurre_ |= t;
    righe_ += righe;
    u_.byte += a - da;
  }

  void comando(const uint8_t* area, uint32_t pos, const Item& item, uint32_t numero, size_t doc) override {
    chiudi(doc);
    righe_ += righeDi(elementi[item.elemento].modello);
    if (!contesto_) return;
    const Elemento& e = elementi[item.elemento];
    if (item.elemento == el::PORTRAIT) {
      ritratto_.clear();
      for (int i = 0; i < e.nOperandi; ++i) {
        const uint8_t b = area[pos + e.nCodice + i];
        ritratto_.append(1, HEX[b >> 4]).append(1, HEX[b & 15]);
      }
    }
    // A jump lands at a text when its ref comes right before it; a ref
    // before a command lands at that command.
    salti_.clear();
    area_ = area;
    prima_ = item.elemento;
    posPrima_ = pos;
    numeroPrima_ = numero;
  }

  void fineStanza(size_t doc) override {
    chiudi(doc);
    righe_ += righeDi(STANZA_FINE);
  }

 private:
  // The position in the document with single line feeds of `doc`, a
  // position as stored, every line feed before it counted.
  size_t posizione(size_t doc) const { return doc - righe_ * IN_PIU_PER_RIGA; }

  // The run of characters ends at `doc`: a unit, if it has anything to
  // translate.
  void chiudi(size_t doc) {
    if (!aperta_) return;
    aperta_ = false;
    if (daTradurre_) {
      UnitaPo& u = unita_.emplace_back();
      u.chiave.reserve(nomeStanza_.size() + 4);
      u.chiave.append(nomeStanza_).append(1, ':').append(std::to_string(++numero_));
      u.inizio = u_.inizio;
      u.fine = posizione(doc);
      u.riga = u_.riga;
      u.testo.assign(u_.testo);
      u.byte = u_.byte;
      if (contesto_) {
        u.ritratto = ritratto_;
        if (prima_ >= 0)
          u.elementoPrima = prima_ == el::PTR
                                ? testoNumerato(el::PTR, area_[posPrima_ + 1], numeroPrima_)
                                : testoElemento(prima_, area_ + posPrima_ + elementi[prima_].nCodice);
        for (const auto& [tipo, n] : salti_) u.salti.push_back(testoNumerato(el::REF, tipo, n));
      }
    }
    salti_.clear();
  }

  std::vector<UnitaPo>& unita_;
  const bool contesto_;
  size_t righe_ = righeDi(RADICE_INIZIO);  // the line feeds written so far
  std::unordered_map<uint16_t, unsigned> stanzeConEtichetta_;
  std::string nomeStanza_;
  unsigned numero_ = 0;
  // The run being read: its start, line, text and bytes.
  bool aperta_ = false, daTradurre_ = false;
  UnitaPo u_;
  // What the comments show: the last portrait, the last element other
  // than a ref (its kind, place and ptr number), the refs since then.
  std::string ritratto_;
  const uint8_t* area_ = nullptr;
  int prima_ = -1;
  uint32_t posPrima_ = 0, numeroPrima_ = 0;
  struct Salto {
    uint8_t tipo;
    uint32_t numero;
  };
  std::vector<Salto> salti_;
};

}  // namespace

int segnoPo(std::string_view t) {
  for (const uint8_t b : {BYTE_NEW, BYTE_WAIT})
    if (t.starts_with(tbl[b].substr(1))) return b;
  return -1;
}

DumpPo dumpPerPo(const BloccoTesto& blocco, bool documento, bool contesto) {
  DumpPo d;
  RaccoltaUnita raccolta(d.unita, contesto);
  if (documento) {
    // A dump into memory cannot fail.
    (void)VLM2_dumpaBlocco(blocco, d.documento, d.log, {}, &d.sconosciuti, &raccolta);
    VLM2_normalizzaFineRiga(d.documento);
  } else {
    VLM2_percorriDump(blocco, raccolta, d.log, &d.sconosciuti);
  }
  return d;
}

}  // namespace vl2dump
