#include "po/unita.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "comune/decimale.h"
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

// The line feeds of every element's template, counted once.
struct RigheElementi {
  uint8_t n[el::NUM];
};
constexpr RigheElementi RIGHE_ELEMENTI = [] {
  RigheElementi r{};
  for (int i = 0; i < el::NUM; ++i) r.n[i] = static_cast<uint8_t>(righeDi(elementi[i].modello));
  return r;
}();

// What the units take of each character, laid out for the loop over a
// run's bytes: its PO text (Carattere's, its eight bytes copied at once),
// its length, and in one word to add up its line feeds (the low 24 bits),
// whether it asks for a translation (the 23 bits above) and whether its PO
// text has a byte a PO string escapes (a control, a quote, a backslash: the
// top 17 bits); a character's line feeds are counted in a byte, and the
// loop adds up at most 2^16 characters in one word, so no field overflows
// into the next.
struct alignas(32) CarattereUnita {
  char po[8];
  uint64_t n;
  uint64_t conta;
};
struct TabellaUnita {
  CarattereUnita voce[256];
};
constexpr int DA_TRADURRE = 24, ESCAPE = 47;
constexpr uint32_t PEZZO_CONTATO = 1u << 16;  // characters added up in one word
static_assert(uint64_t{PEZZO_CONTATO} * 255 < (uint64_t{1} << DA_TRADURRE) &&
              PEZZO_CONTATO < (uint64_t{1} << (ESCAPE - DA_TRADURRE)) &&
              PEZZO_CONTATO < (uint64_t{1} << (64 - ESCAPE)));
const TabellaUnita& tabellaUnita() {
  static const TabellaUnita t = [] {
    TabellaUnita u{};
    const auto& tab = caratteri();
    for (int b = 0; b < 256; ++b) {
      std::memcpy(u.voce[b].po, tab[b].po, sizeof u.voce[b].po);
      u.voce[b].n = tab[b].nPo;
      bool escape = false;
      for (const char c : tab[b].testoPo()) escape |= static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
      u.voce[b].conta = tab[b].righe + (uint64_t{tab[b].daTradurre} << DA_TRADURRE) + (uint64_t{escape} << ESCAPE);
    }
    return u;
  }();
  return t;
}

// The bytes a stored line end adds to a line feed (CR LF: one).
const size_t IN_PIU_PER_RIGA = std::strlen(FINE_RIGA) - 1;

// Cuts the items the dump's walk meets into units, counting the lines and,
// with `posizioni`, the positions of the document as it is written (the same
// bytes with every stored line end as one line feed), and tells each unit to
// its destination.
class RaccoltaUnita final : public TestimoneDump {
 public:
  // `semplici`: the document's line ends are single line feeds as written
  // (OpzioniDump::righeSemplici), so its positions are the ones told.
  RaccoltaUnita(DestinazioneUnita& destinazione, bool contesto, bool posizioni, bool semplici = false)
      : destinazione_(destinazione),
        contesto_(contesto),
        posizioni_(posizioni),
        inPiuPerRiga_(semplici ? 0 : IN_PIU_PER_RIGA) {}

  void stanza(const Stanza& s) override {
    // What every key of the stanza starts with: its label, and ".2", ".3"
    // after a label an earlier stanza has.
    char* w = chiave_;
    for (const uint8_t b : s.etichetta) {
      *w++ = HEX[b >> 4];
      *w++ = HEX[b & 15];
    }
    const unsigned volta = ++stanzeConEtichetta_[static_cast<uint16_t>(s.etichetta[0] << 8 | s.etichetta[1])];
    if (volta > 1) {
      *w++ = '.';
      w = std::to_chars(w, std::end(chiave_), volta).ptr;
    }
    nomeStanza_ = static_cast<size_t>(w - chiave_);
    numero_.poni(0);
    ritratto_ = nullptr;
    prima_ = -1;
    salti_.clear();
    aperta_ = false;
    righe_ += righeDi(STANZA_INIZIO);
  }

  void riferimenti(const uint32_t* da, const uint32_t* a, const ListaPuntatori& lista, size_t doc) override {
    chiudi(doc);
    if (contesto_)
      for (const uint32_t* n = da; n != a; ++n) salti_.push_back({lista.tipi[*n], *n});
    righe_ += static_cast<size_t>(a - da) * RIGHE_ELEMENTI.n[el::REF];
  }

  void caratteri(const uint8_t* area, uint32_t da, uint32_t a, size_t doc) override {
    if (!aperta_) {
      aperta_ = true;
      inizio_ = posizione(doc);
      riga_ = righe_ + 1;
      nTesto_ = 0;
      byte_ = 0;
      daTradurre_ = false;
      escape_ = false;
    }
    // Each character's PO text is copied as eight bytes at once (none is
    // longer), into room made for the longest.
    spazioTesto(nTesto_ + static_cast<size_t>(a - da) * 8);
    char* w = testo_.get() + nTesto_;
    for (uint32_t pezzo = da; pezzo < a;) {
      const uint32_t fine = a - pezzo > PEZZO_CONTATO ? pezzo + PEZZO_CONTATO : a;
      uint64_t conta = 0;
      for (uint32_t i = pezzo; i < fine; ++i) {
        const CarattereUnita& c = tab_.voce[area[i]];
        std::memcpy(w, c.po, 8);
        w += c.n;
        conta += c.conta;
      }
      daTradurre_ |= (conta >> DA_TRADURRE & ((uint64_t{1} << (ESCAPE - DA_TRADURRE)) - 1)) != 0;
      escape_ |= (conta >> ESCAPE) != 0;
      righe_ += static_cast<uint32_t>(conta & ((uint64_t{1} << DA_TRADURRE) - 1));
      pezzo = fine;
    }
    nTesto_ = static_cast<size_t>(w - testo_.get());
    byte_ += a - da;
  }

  void comando(const uint8_t* area, uint32_t pos, const Item& item, uint32_t numero, size_t doc) override {
    chiudi(doc);
    righe_ += RIGHE_ELEMENTI.n[item.elemento];
    if (!contesto_) return;
    const Elemento& e = elementi[item.elemento];
    if (item.elemento == el::PORTRAIT) ritratto_ = area + pos + e.nCodice;
    // A jump lands at a text when its ref comes right before it; a ref
    // before a command lands at that command.
    salti_.clear();
    prima_ = item.elemento;
    operandiPrima_ = area + pos + e.nCodice;
    numeroPrima_ = numero;
  }

  void fineStanza(size_t doc) override {
    chiudi(doc);
    righe_ += righeDi(STANZA_FINE);
  }

 private:
  // The position in the document with single line feeds of `doc`, a
  // position as stored, every line feed before it counted.
  size_t posizione(size_t doc) const { return posizioni_ ? doc - righe_ * inPiuPerRiga_ : 0; }

  // Room for n bytes of the run's PO text.
  void spazioTesto(size_t n) {
    if (n <= capacita_) return;
    const size_t c = std::max({n, capacita_ * 2, size_t{256}});
    auto nuovo = std::make_unique_for_overwrite<char[]>(c);
    if (nTesto_ != 0) std::memcpy(nuovo.get(), testo_.get(), nTesto_);
    testo_ = std::move(nuovo);
    capacita_ = c;
  }

  // The run of characters ends at `doc`: a unit, if it has anything to
  // translate.
  void chiudi(size_t doc) {
    if (!aperta_) return;
    aperta_ = false;
    if (daTradurre_) {
      numero_.aggiungi(1);
      chiave_[nomeStanza_] = ':';
      std::memcpy(chiave_ + nomeStanza_ + 1, numero_.cifre(), Decimale::POSTI);
      UnitaVista u;
      u.chiave = std::string_view(chiave_, nomeStanza_ + 1 + numero_.testo().size());
      u.inizio = inizio_;
      u.fine = posizione(doc);
      u.riga = riga_;
      u.testo = std::string_view(testo_.get(), nTesto_);
      u.senzaEscape = !escape_;
      u.byte = byte_;
      if (contesto_) {
        u.ritratto = ritratto_;
        u.prima = prima_;
        u.operandiPrima = operandiPrima_;
        u.numeroPrima = numeroPrima_;
        u.salti = salti_;
      }
      destinazione_.unita(u);
    }
    salti_.clear();
  }

  DestinazioneUnita& destinazione_;
  const bool contesto_, posizioni_;
  const size_t inPiuPerRiga_;
  const TabellaUnita& tab_ = tabellaUnita();
  size_t righe_ = righeDi(RADICE_INIZIO);  // the line feeds written so far
  std::unordered_map<uint16_t, unsigned> stanzeConEtichetta_;
  // The key of the unit: what the stanza's keys start with (nomeStanza_
  // bytes: a label and a stanza's count), ':', then the unit's number, its
  // digits copied with the room after them.
  char chiave_[16 + 1 + Decimale::POSTI];
  size_t nomeStanza_ = 0;
  Decimale numero_;
  // The run being read: its start, line, PO text and bytes.
  bool aperta_ = false, daTradurre_ = false, escape_ = false;
  size_t inizio_ = 0, riga_ = 0;
  std::unique_ptr<char[]> testo_;
  size_t capacita_ = 0, nTesto_ = 0;
  uint32_t byte_ = 0;
  // What the comments show: the last portrait, the last element other
  // than a ref (its kind, operands and ptr number), the refs since then.
  const uint8_t* ritratto_ = nullptr;
  int prima_ = -1;
  const uint8_t* operandiPrima_ = nullptr;
  uint32_t numeroPrima_ = 0;
  std::vector<SaltoPo> salti_;
};

// The units kept as UnitaPo, their context written out.
class ListaUnita final : public DestinazioneUnita {
 public:
  explicit ListaUnita(std::vector<UnitaPo>& unita) : unita_(unita) {}

  void unita(const UnitaVista& v) override {
    UnitaPo& u = unita_.emplace_back();
    u.chiave.assign(v.chiave);
    u.inizio = v.inizio;
    u.fine = v.fine;
    u.riga = v.riga;
    u.testo.assign(v.testo);
    u.byte = v.byte;
    if (v.ritratto)
      for (int i = 0; i < elementi[el::PORTRAIT].nOperandi; ++i) hex2(u.ritratto, v.ritratto[i]);
    if (v.prima >= 0)
      u.elementoPrima = v.prima == el::PTR ? testoNumerato(el::PTR, v.operandiPrima[0], v.numeroPrima)
                                           : testoElemento(v.prima, v.operandiPrima);
    for (const SaltoPo& s : v.salti) u.salti.push_back(testoNumerato(el::REF, s.tipo, s.numero));
  }

 private:
  std::vector<UnitaPo>& unita_;
};

// The units kept as the import keeps them: a record each, their keys and
// texts at the end of the dump's blocks.
class ListaImporto final : public DestinazioneUnita {
 public:
  explicit ListaImporto(DumpImporto& d) : d_(d) {}

  void unita(const UnitaVista& v) override {
    d_.chiavi.append(v.chiave);
    d_.testi.append(v.testo);
    d_.unita.push_back({static_cast<uint32_t>(v.inizio), static_cast<uint32_t>(v.fine), static_cast<uint32_t>(v.riga),
                        static_cast<uint32_t>(d_.chiavi.size()), static_cast<uint32_t>(d_.testi.size())});
  }

 private:
  DumpImporto& d_;
};

// Room for the units of the import and their keys, `n` at most.
void riservaUnita(DumpImporto& d, size_t n) {
  d.unita.reserve(n);
  // Most keys are a label, a colon and a few digits.
  d.chiavi.reserve(n * 8);
}

// The witness of the import's dump that cuts its units and notes the data
// file's Impronta from the same items.
class RaccoltaConImpronta final : public TestimoneDump {
 public:
  RaccoltaConImpronta(DumpImporto& d, RaccoltaUnita& unita, Impronta& impronta, const BloccoTesto& blocco)
      : d_(d), unita_(unita), impronta_(impronta, blocco.area()), hash_(blocco) {}

  // The block's hash, made as the walk goes (a few bytes with each run of
  // characters), and what is left of it.
  uint64_t hash() { return hash_.valore(); }

  void analisi(const BloccoTesto& blocco, const ListaPuntatori& lista) override {
    impronta_.prepara(blocco, lista);
    riservaUnita(d_, unitaAlPiuDi(blocco, lista));
  }
  void stanza(const Stanza& s) override {
    unita_.stanza(s);
    impronta_.stanza(s);
  }
  void riferimenti(const uint32_t* da, const uint32_t* a, const ListaPuntatori& lista, size_t doc) override {
    unita_.riferimenti(da, a, lista, doc);
    impronta_.riferimenti(da, a);
  }
  void caratteri(const uint8_t* area, uint32_t da, uint32_t a, size_t doc) override {
    hash_.avanza(PASSO_HASH);
    unita_.caratteri(area, da, a, doc);
    impronta_.caratteri(da, a);
  }
  void comando(const uint8_t* area, uint32_t pos, const Item& item, uint32_t numero, size_t doc) override {
    unita_.comando(area, pos, item, numero, doc);
    impronta_.comando(pos, item);
  }
  void fineStanza(size_t doc) override {
    unita_.fineStanza(doc);
    impronta_.fineStanza();
  }

 private:
  DumpImporto& d_;
  RaccoltaUnita& unita_;
  RaccoltaImpronta impronta_;
  HashBlocco hash_;
};

// The import's dump into `d` through `testimone`, which cuts its units.
void dumpaPerImporto(const BloccoTesto& blocco, DumpImporto& d, TestimoneDump& testimone,
                     const ListaPuntatori* analisi = nullptr) {
  // Most characters' PO text is their byte, a few take more (an accented
  // letter, a line break): room for about that at once.
  d.testi.reserve(static_cast<size_t>(blocco.dimArea()) + blocco.dimArea() / 4);
  OpzioniDump opzioni;
  opzioni.righeSemplici = true;
  std::string log;
  // A dump into memory cannot fail.
  (void)VLM2_dumpaBlocco(blocco, d.documento, log, opzioni, nullptr, &testimone, analisi);
}

}  // namespace

std::string testoLegame(uint32_t dim, uint64_t h) {
  char s[40];
  std::snprintf(s, sizeof s, "%lu %016" PRIx64, static_cast<unsigned long>(dim), h);
  return s;
}

int segnoPo(std::string_view t) {
  for (const uint8_t b : {BYTE_NEW, BYTE_WAIT})
    if (t.starts_with(tbl[b].substr(1))) return b;
  return -1;
}

DumpPo dumpPerPo(const BloccoTesto& blocco, bool documento, bool contesto, size_t unitaAlPiu) {
  DumpPo d;
  d.unita.reserve(unitaAlPiu);
  ListaUnita lista(d.unita);
  RaccoltaUnita raccolta(lista, contesto, true);
  if (documento) {
    // A dump into memory cannot fail.
    (void)VLM2_dumpaBlocco(blocco, d.documento, d.log, {}, &d.sconosciuti, &raccolta);
    VLM2_normalizzaFineRiga(d.documento);
  } else {
    VLM2_percorriDump(blocco, raccolta, d.log, &d.sconosciuti);
  }
  return d;
}

DumpImporto dumpPerImporto(const BloccoTesto& blocco, size_t unitaAlPiu) {
  DumpImporto d;
  riservaUnita(d, unitaAlPiu);
  ListaImporto lista(d);
  RaccoltaUnita raccolta(lista, false, true, true);
  dumpaPerImporto(blocco, d, raccolta);
  return d;
}

DumpImporto dumpPerImporto(const BloccoTesto& blocco, Impronta& impronta, const ListaPuntatori* analisi) {
  DumpImporto d;
  ListaImporto lista(d);
  RaccoltaUnita raccolta(lista, false, true, true);
  RaccoltaConImpronta testimone(d, raccolta, impronta, blocco);
  dumpaPerImporto(blocco, d, testimone, analisi);
  d.legame = testoLegame(blocco.dim(), testimone.hash());
  return d;
}

DumpImporto dumpPerImporto(const DumpPo& dump) {
  DumpImporto d;
  d.documento = dump.documento;
  d.unita.reserve(dump.unita.size());
  for (const UnitaPo& u : dump.unita) {
    d.chiavi.append(u.chiave);
    d.testi.append(u.testo);
    d.unita.push_back({static_cast<uint32_t>(u.inizio), static_cast<uint32_t>(u.fine), static_cast<uint32_t>(u.riga),
                       static_cast<uint32_t>(d.chiavi.size()), static_cast<uint32_t>(d.testi.size())});
  }
  return d;
}

void percorriUnita(const BloccoTesto& blocco, DestinazioneUnita& destinazione, std::string& log,
                   std::vector<uint8_t>* sconosciuti) {
  RaccoltaUnita raccolta(destinazione, true, false);
  VLM2_percorriSenzaDocumento(blocco, raccolta, log, sconosciuti);
}

}  // namespace vl2dump
