#include "dump/dumpa.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>

#include "filedati/byte.h"
#include "dump/log.h"
#include "dump/scrittura.h"
#include "formato/codifica.h"
#include "formato/percorso_stanza.h"
#include "formato/riconoscimento.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl2dump {

namespace {

// Every byte a character item: the test of a run's bytes once soloCaratteri
// is set, the same test as before it (one load, no other branch).
struct TuttiCaratteri {
  bool si[256];
};
inline constexpr TuttiCaratteri TUTTI_CARATTERI = [] {
  TuttiCaratteri t{};
  for (bool& b : t.si) b = true;
  return t;
}();

// Writes the character item at `pos` and the text bytes after it, up to the
// next command or `limite` (the stanza's end or the next position a pointer
// aims at); returns the position after them. Inlined into the walk of the
// plain dump and of the dump with a witness alike (it is the dump's inner
// loop, and a call for each run costs more than the run's own work).
[[gnu::always_inline]] inline uint32_t scriviCaratteri(const uint8_t* area, uint32_t pos, uint32_t limite, bool soloCaratteri, Penna& p,
                         const TabellaScritta& tab, uint8_t* usati) {
  char* w = p.cursore();
  const char* fineBuf = p.limite();
  auto carattere = [&](uint8_t b) {
    if (static_cast<size_t>(fineBuf - w) < sizeof(TestoByte::t)) {
      p.sposta(w);
      p.faiSpazio();
      w = p.cursore();
    }
    usati[b] = 1;
    const TestoByte& v = tab.voce[b];
    std::memcpy(w, v.t, sizeof v.t);
    w += v.n;
  };
  carattere(area[pos++]);
  while (pos < limite && (soloCaratteri || SEMPLICI.testo[area[pos]])) {
    // As many bytes as the buffer surely has room for, without asking.
    const size_t posti = static_cast<size_t>(fineBuf - w) / sizeof(TestoByte::t);
    if (posti == 0) {
      carattere(area[pos++]);
      continue;
    }
    const uint32_t fine = pos + static_cast<uint32_t>(std::min<size_t>(posti, limite - pos));
    const bool* ok = soloCaratteri ? TUTTI_CARATTERI.si : SEMPLICI.testo;
    do {
      const uint8_t b = area[pos];
      if (!ok[b]) break;
      usati[b] = 1;
      const TestoByte& v = tab.voce[b];
      std::memcpy(w, v.t, sizeof v.t);
      w += v.n;
    } while (++pos < fine);
    if (pos < fine) break;
  }
  p.sposta(w);
  return pos;
}

// The large pages of the room after a text block (see memoria.h), from the
// block's first byte.
// The largest piece a pen writes at once.
constexpr size_t PEZZO_MASSIMO = size_t{1} << 20;

// The pen's buffer in the room from `da` to `a` that the lists and the
// index leave (the index's scratch too: it is done with before the first
// byte is staged). The pieces written are as large as the room holds, in
// powers of two from Penna::PEZZO up to 1 MiB, as long as the buffer stays
// inside the large page it starts in: the system keeps a file written in
// larger aligned pieces in larger blocks of its cache, which it takes,
// writes back, reads and frees for less per byte (with 65,536 pointers,
// pieces of 256 KiB instead of 64 KiB take 0.15 to 0.2 ms less cpu time),
// while a buffer that ran into the next large page would have the kernel
// zero all of it for the bytes past the boundary. The room always holds
// the smallest buffer (see riservaDump).
void stagiaDopo(Penna& p, uint8_t* da, const uint8_t* a, const uint8_t* pagine) {
  da += (64 - reinterpret_cast<uintptr_t>(da) % 64) % 64;
  if (da > a || static_cast<size_t>(a - da) < Penna::DIM_BUFFER) return;
  const size_t resto = std::min(static_cast<size_t>(a - da),
                                PAGINA_GRANDE - static_cast<size_t>(da - pagine) % PAGINA_GRANDE);
  size_t pezzo = Penna::PEZZO;
  while (pezzo < PEZZO_MASSIMO && 2 * pezzo + 2 * Penna::MARGINE <= resto) pezzo *= 2;
  p.stagiaIn(reinterpret_cast<char*>(da), pezzo);
}

// The plain dump's witness: told nothing, compiled away.
struct SenzaTestimone {};

// The bytes from 20 to 7F are never named by the log: a walk that writes no
// document need not mark them (see saltaCaratteri).
static_assert([] {
  for (int b = 0x20; b < 0x80; ++b)
    if (opcodeNelLog(static_cast<uint8_t>(b)) || codiceNelLog(static_cast<uint8_t>(b))) return false;
  return true;
}());

// From `pos`, the first byte below 20 that is no character item (every byte
// from 20 up is one), or `limite`: sixteen bytes at a time where the build
// has SSE2, a word at a time elsewhere.
inline uint32_t fineDeiCaratteri(const uint8_t* area, uint32_t pos, uint32_t limite) {
#if defined(__SSE2__)
  const __m128i soglia = _mm_set1_epi8(0x1F), zero = _mm_setzero_si128();
  for (; limite - pos >= 16; pos += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(area + pos));
    // A byte at or below 1F is one that saturates to zero.
    unsigned sotto = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(x, soglia), zero)));
    for (; sotto != 0; sotto &= sotto - 1)
      if (const uint32_t i = pos + static_cast<uint32_t>(std::countr_zero(sotto)); !SEMPLICI.testo[area[i]]) return i;
  }
#endif
  while (pos < limite && (pos = primoSotto20(area, pos, limite)) < limite && SEMPLICI.testo[area[pos]]) ++pos;
  return pos;
}

// Marks, as written through the table, the character item at `pos` and the
// text bytes after it up to where scriviCaratteri would stop; returns the
// position after them. For a walk that makes no document: the run's end is
// found first, and then every byte of the run is marked in one loop with no
// branch on the bytes (those from 20 to 7F too, which the log never names):
// far fewer mispredicted branches than stopping at each byte below 20 and at
// each word with a byte from 80 up.
inline uint32_t saltaCaratteri(const uint8_t* area, uint32_t pos, uint32_t limite, bool soloCaratteri, uint8_t* usati) {
  const uint32_t da = pos;
  pos = soloCaratteri ? limite : fineDeiCaratteri(area, pos + 1, limite);
  for (uint32_t i = da; i < pos; ++i) usati[area[i]] = 1;
  return pos;
}

// Writes one stanza element: its start, a ref element before every item a
// pointer aims at, one element per command, the characters of text bytes,
// its end; and tells each to the witness, when there is one. Without
// DOCUMENTO nothing is written: the walk goes on for the witness and the log
// alone, and every position told is 0. SEMPLICI: the document keeps its
// line feeds single (the templates `scritti` are then scrittiRigheSemplici).
template <class Testimone, bool DOCUMENTO = true, bool SEMPLICI = false>
class ScritturaStanza {
  static constexpr bool TESTIMONE = !std::is_same_v<Testimone, SenzaTestimone>;
  // The ptr and ref templates, known to the compiler.
  static constexpr const Scritto& PTR = SEMPLICI ? SCRITTO_PTR_SEMPLICE : SCRITTO_PTR;
  static constexpr const Scritto& REF = SEMPLICI ? SCRITTO_REF_SEMPLICE : SCRITTO_REF;

 public:
  ScritturaStanza(Penna* p, StatoDump& stato, const BloccoTesto& blocco, const ListaPuntatori& lista,
                  const TabellaScritta& tab, const Scritti& scritti, Testimone& testimone)
      : p_(p), stato_(stato), area_(blocco.area()), lista_(lista), tab_(tab), scritti_(scritti),
        testimone_(testimone) {}

  void scrivi(const BloccoTesto& blocco, const Stanza& stanza, const IndiceRiferimenti& indice) {
    if constexpr (DOCUMENTO) p_->comando(scritti_.voce[SCRITTO_STANZA_INIZIO], stanza.etichetta);
    if constexpr (TESTIMONE) testimone_.stanza(stanza);
    percorriStanza(blocco, stanza, indice, *this);
    if constexpr (TESTIMONE) testimone_.fineStanza(posizione());
    if constexpr (DOCUMENTO) p_->comando(scritti_.voce[SCRITTO_STANZA_FINE], nullptr);
    for (int b = 0; b < 256; ++b) stato_.op_usati[b] |= usati_[b];
  }

  void riferimenti(const uint32_t* da, const uint32_t* a) {
    if constexpr (TESTIMONE) testimone_.riferimenti(da, a, lista_, posizione());
    if constexpr (DOCUMENTO) p_->riferimentiCorti<REF>(elementi[el::REF].modello, da, a, lista_.tipi.data());
  }
  uint32_t caratteri(uint32_t pos, uint32_t limite, bool soloCaratteri) {
    if constexpr (!TESTIMONE) {
      return scriviCaratteri(area_, pos, limite, soloCaratteri, *p_, tab_, usati_);
    } else {
      const size_t doc = posizione();
      const uint32_t fine = DOCUMENTO ? scriviCaratteri(area_, pos, limite, soloCaratteri, *p_, tab_, usati_)
                                      : saltaCaratteri(area_, pos, limite, soloCaratteri, usati_);
      testimone_.caratteri(area_, pos, fine, doc);
      return fine;
    }
  }
  void comando(uint32_t pos, const Item& item) {
    if constexpr (TESTIMONE) testimone_.comando(area_, pos, item, stato_.localPtr, posizione());
    // The ptr element is the one element of a pointer (its kind told by the
    // number alone, with no look at the table).
    static_assert([] {
      for (int e = 0; e < el::NUM; ++e)
        if ((elementi[e].tipo == Tipo::Puntatore) != (e == el::PTR)) return false;
      return true;
    }());
    if (item.elemento == el::PTR) {
      if constexpr (DOCUMENTO) p_->numeratoCorto<PTR>(elementi[el::PTR].modello, area_[pos + 1], stato_.localPtr);
      ++stato_.localPtr;
    } else {
      const Elemento& cmd = elementi[item.elemento];
      if constexpr (DOCUMENTO) p_->comando(scritti_.voce[item.elemento], area_ + pos + cmd.nCodice);
      if (item.elemento == el::OP03) op03Log(stato_.log, area_ + pos + 1);
    }
  }

 private:
  size_t posizione() const {
    if constexpr (DOCUMENTO) return p_->posizione();
    return 0;
  }

  Penna* p_;  // none without DOCUMENTO
  StatoDump& stato_;
  const uint8_t* area_;
  const ListaPuntatori& lista_;
  const TabellaScritta& tab_;
  const Scritti& scritti_;
  Testimone& testimone_;
  uint8_t usati_[256] = {};  // bytes written through the table, for op_usati
};

// The whole dump through p: the analysis pass, then the document; the log
// text is left in stato.log. `buffer`, when the document goes to one, is
// given room for it once the pointers are known. A UTF-8 document starts
// with its BOM and writes its characters through the UTF-8 form of the
// table; everything else is ASCII, the same in both. The pointer lists and
// then the index go into `spazio` (`dimSpazio` bytes) when they fit there;
// with `pagine`, the start of the large pages that room lies in, the pen
// then stages in what the index leaves of it (see stagiaDopo). With `fatta`
// the analysis pass is that one, not made again.
template <class Testimone>
void dumpaBlocco(Penna& p, std::string* buffer, const BloccoTesto& blocco, StatoDump& stato, const OpzioniDump& opzioni,
                 Testimone& testimone, uint8_t* spazio = nullptr, size_t dimSpazio = 0,
                 const uint8_t* pagine = nullptr, const ListaPuntatori* fatta = nullptr) {
  std::optional<ListaPuntatori> propria;
  if (!fatta) propria.emplace(puntatoriDi(blocco, &stato.sconosciuti, spazio, dimSpazio));
  const ListaPuntatori& lista = fatta ? *fatta : *propria;
  const IndiceRiferimenti indice(lista, blocco.dimArea(), spazio, dimSpazio);
  if (pagine) stagiaDopo(p, indice.dopoLeTabelle() ? indice.dopoLeTabelle() : spazio, spazio + dimSpazio, pagine);
  if constexpr (!std::is_same_v<Testimone, SenzaTestimone>) testimone.analisi(blocco, lista);

  // Room for the usual document at once: text bytes take about one character
  // each, elements a few per byte, every pointer two elements.
  if (buffer)
    buffer->reserve(buffer->size() + static_cast<size_t>(blocco.dimArea()) * 3 + lista.bersagli.size() * 64 +
                    blocco.stanze.size() * 48 + 64);

  intestazioneLog(stato.log);
  // Line feeds kept single are for the Windows-1252 document in memory.
  const bool semplici = opzioni.righeSemplici && !opzioni.utf8;
  const TabellaScritta& tab =
      semplici ? tabellaScrittaRigheSemplici() : opzioni.utf8 ? tabellaScrittaUtf8() : tabellaScritta();
  if (semplici) p.fineRiga("\n");
  if (opzioni.utf8) p.grezzo(BOM);
  p.numerato(RADICE_INIZIO, nullptr, blocco.numStanze());
  const auto scriviStanze = [&]<bool SEMPLICI>(std::bool_constant<SEMPLICI>) {
    ScritturaStanza<Testimone, true, SEMPLICI> scrittore(&p, stato, blocco, lista, tab,
                                                         SEMPLICI ? scrittiRigheSemplici() : scritti(), testimone);
    for (const Stanza& s : blocco.stanze) scrittore.scrivi(blocco, s, indice);
  };
  if (semplici) scriviStanze(std::true_type{});
  else scriviStanze(std::false_type{});
  p.spazio(Penna::MARGINE);
  p.finoAlSegnaposto(RADICE_FINE);
  resocontoLog(stato.log, stato.op_usati);
}

// The same walk with no document at all: the analysis pass, the witness told
// every item, the log.
void percorriSenzaDocumento(const BloccoTesto& blocco, StatoDump& stato, TestimoneDump& testimone) {
  const ListaPuntatori lista = puntatoriDi(blocco, &stato.sconosciuti);
  const IndiceRiferimenti indice(lista, blocco.dimArea());
  testimone.analisi(blocco, lista);
  intestazioneLog(stato.log);
  ScritturaStanza<TestimoneDump, false> scrittore(nullptr, stato, blocco, lista, tabellaScritta(), scritti(),
                                                  testimone);
  for (const Stanza& s : blocco.stanze) scrittore.scrivi(blocco, s, indice);
  resocontoLog(stato.log, stato.op_usati);
}

}  // namespace

void VLM2_percorriDump(const BloccoTesto& blocco, TestimoneDump& testimone, std::string& log,
                       std::vector<uint8_t>* sconosciuti, const OpzioniDump& opzioni) {
  StatoDump stato;
  {
    Penna p;
    dumpaBlocco(p, nullptr, blocco, stato, opzioni, testimone);
  }
  log += stato.log;
  if (sconosciuti) *sconosciuti = std::move(stato.sconosciuti);
}

void VLM2_percorriSenzaDocumento(const BloccoTesto& blocco, TestimoneDump& testimone, std::string& log,
                                 std::vector<uint8_t>* sconosciuti) {
  StatoDump stato;
  percorriSenzaDocumento(blocco, stato, testimone);
  log += stato.log;
  if (sconosciuti) *sconosciuti = std::move(stato.sconosciuti);
}

Esito VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log,
                       const OpzioniDump& opzioni, std::vector<uint8_t>* sconosciuti, TestimoneDump* testimone,
                       const ListaPuntatori* fatta) {
  StatoDump stato;
  {
    Penna p(documento);
    SenzaTestimone nessuno;
    if (testimone) dumpaBlocco(p, &documento, blocco, stato, opzioni, *testimone, nullptr, 0, nullptr, fatta);
    else dumpaBlocco(p, &documento, blocco, stato, opzioni, nessuno, nullptr, 0, nullptr, fatta);
  }
  log += stato.log;
  if (sconosciuti) *sconosciuti = std::move(stato.sconosciuti);
  return Esito::Ok;
}

namespace {

// Room after a text block for the piece of the earlier document the new one
// is compared with, the pointer lists, the pointer index and the pen's
// buffer (see caricaBloccoTesto): they then share the large page the block
// is read into rather than faulting pages of their own (the two buffers, 16
// pages each, on the heap and the stack; the lists, 48 pages of the heap
// with 65,536 pointers; the index, 1 MiB, a large page of its own or a few
// hundred pages of the heap). In that order: the lists and the index take
// only what their pointers need of their room, the index starts where the
// list of targets ends, and the pen's buffer where the index's tables end
// (over the index's scratch), so what is touched stays in the first large
// page (with 65,536 pointers, 1.8 of its 2 MiB, with pieces of 256 KiB;
// with fewer pointers, pieces of up to 1 MiB). caricaBloccoTesto says which
// blocks get it.
constexpr size_t SPAZIO_BUFFER = PEZZO_MASSIMO + 2 * Penna::MARGINE + 64 + ConfrontoEsistente::PEZZO;
static_assert(Penna::DIM_BUFFER % 64 == 0 && ConfrontoEsistente::PEZZO % 64 == 0);

size_t riservaDump(uint32_t dim) {
  return SPAZIO_BUFFER + spazioLista(dim) + IndiceRiferimenti::spazioMassimo(dim);
}

}  // namespace

Esito VLM2_dumpa(FILE* sorgente, FILE* documento, FILE* log, Causa& perche, std::vector<uint8_t>& sconosciuti,
                 const OpzioniDump& opzioni, FILE* esistente, bool* uguale) {
  BloccoTesto blocco;
  const Esito r = caricaBloccoTesto(sorgente, blocco, perche, riservaDump);
  if (r != Esito::Ok) return r;
  char* const pezzo = reinterpret_cast<char*>(blocco.riserva());
  uint8_t* const spazio = pezzo ? blocco.riserva() + ConfrontoEsistente::PEZZO : nullptr;
  const size_t dimSpazio = pezzo ? blocco.dimRiserva - ConfrontoEsistente::PEZZO : 0;
  // The document goes to its stream as it is made; the log is short and
  // follows once the document is complete. The pen's pieces go to the file
  // as they are, one write each: not through the stream's own buffer, which
  // would split a piece that is not a whole number of its blocks (the last
  // one) in two writes (nothing has been written to the stream yet).
  std::setvbuf(documento, nullptr, _IONBF, 0);
  StatoDump stato;
  bool scritto;
  int errnoScrittura = 0;
  {
    Penna p(documento, esistente, nullptr, pezzo);
    SenzaTestimone nessuno;
    dumpaBlocco(p, nullptr, blocco, stato, opzioni, nessuno, spazio, dimSpazio, pezzo ? blocco.byte.get() : nullptr);
    p.svuota();
    scritto = !p.errore();
    errnoScrittura = p.errnoErrore();
    if (uguale) *uguale = scritto && p.uguale();
  }
  sconosciuti = std::move(stato.sconosciuti);
  // The errno of the write that fell short, for the caller to tell why.
  if (!scritto) {
    errno = errnoScrittura;
    return Esito::ScritturaDocumento;
  }
  if (std::fflush(documento) != 0 || std::ferror(documento)) return Esito::ScritturaDocumento;
  if (!stato.log.empty() && std::fwrite(stato.log.data(), 1, stato.log.size(), log) != stato.log.size())
    return Esito::ScritturaLog;
  if (std::fflush(log) != 0 || std::ferror(log)) return Esito::ScritturaLog;
  return Esito::Ok;
}

}  // namespace vl2dump
