#pragma once
// What the data file's own dump holds, element by element, without writing
// it out as text: the document that -e would write for the data file is what
// an edited document is checked against. Its characters are the translation:
// only where their bytes lie is kept (runs of the data area, compared with
// the document's bytes at the end); its command elements, ptr and ref
// elements are kept with their stanza.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "piattaforma/memoria.h"
#include "filedati/blocco_testo.h"
#include "formato/elementi.h"
#include "formato/indice_riferimenti.h"
#include "formato/riconoscimento.h"

namespace vl2dump {

// Appends to a list that was given room first for all it is expected to
// hold (the data file's own dump counts its elements before it notes them,
// and the check of a document reserves as many as that dump has): only a
// list that outgrows its room grows, out of line, so that the usual append
// is a store and a count.
//
// The element is written in place, field by field as the caller gave it: a
// copy of a small struct built on the stack would be read back whole right
// after its fields were stored one by one, which the processor cannot
// forward from the stores (a stall at each of the hundreds of thousands of
// elements of a large data file).
template <class T>
[[gnu::noinline]] void cresciEAggiungi(Lista<T>& l, T x) {
  l.push_back(x);
}
template <class T>
inline void aggiungiInLista(Lista<T>& l, T x) {
  if (l.size() == l.capacity()) [[unlikely]] {
    cresciEAggiungi(l, x);
    return;
  }
  l.push_back(x);
}

// A command element as its script bytes: the bytes that start the command,
// then its operand bytes. Two elements that write the same bytes are the same
// command (<pause/> and the op1D element with the value digits FF0F). A ptr
// element is one too, its bytes 03, its type and its number (high byte
// first) in place of the slot: a pointer is a command of its stanza, with its
// place among the others.
struct ComandoScritto {
  uint8_t elemento;  // index in `elementi`, for the messages
  uint8_t n;         // bytes used in `byte`
  uint8_t byte[8];
  bool operator==(const ComandoScritto& a) const;
  // Inline: the comparison asks these for every command and pointer.
  bool puntatore() const { return elemento == el::PTR; }
  uint16_t numero() const { return static_cast<uint16_t>(byte[2] << 8 | byte[3]); }  // a ptr element's number
  // The same kind of command with other operand bytes: the same element (any
  // of the three 1D elements for one another). Never a ptr element.
  bool simile(const ComandoScritto& a) const;
  // Carries operand bytes the script gives it (a ptr element does not count:
  // its number is the dump's own).
  bool conOperandi() const { return !puntatore() && elementi[elemento].nOperandi > 0; }
};

// A ptr element as a command. Made of two whole words where the byte order
// lets it: a copy of it, read a word at a time, is then forwarded from the
// stores that made it (from a store a byte the processor cannot, and the
// data file's dump makes one for each of its pointers).
inline ComandoScritto comandoPuntatore(uint8_t tipo, uint16_t numero) {
  if constexpr (std::endian::native == std::endian::little) {
    ComandoScritto c;
    const uint16_t testa = static_cast<uint16_t>(el::PTR | 4 << 8);  // elemento, n
    const uint64_t byte = uint64_t{OP_PUNTATORE} | uint64_t{tipo} << 8 | uint64_t{static_cast<uint8_t>(numero >> 8)} << 16 |
                          uint64_t{static_cast<uint8_t>(numero)} << 24;
    static_assert(offsetof(ComandoScritto, elemento) == 0 && offsetof(ComandoScritto, n) == 1 &&
                  offsetof(ComandoScritto, byte) == 2);
    std::memcpy(&c, &testa, 2);
    std::memcpy(c.byte, &byte, 8);
    return c;
  }
  ComandoScritto c{};
  c.elemento = el::PTR;
  c.n = 4;
  c.byte[0] = OP_PUNTATORE;
  c.byte[1] = tipo;
  c.byte[2] = static_cast<uint8_t>(numero >> 8);
  c.byte[3] = static_cast<uint8_t>(numero);
  return c;
}

// The element's text as the document shows it, without its line feed, e.g.
// <portrait num="0003"/>.
std::string testoComando(const ComandoScritto& c);

// A run of text bytes (character items) in a data area.
struct Tratto {
  uint32_t inizio;
  uint32_t n;
};

// Whether two stanzas have the same text bytes in the same order: the runs
// `da`..`a` of the data area `x` against the runs of `y`, wherever the runs
// are cut.
bool stessoTesto(const uint8_t* x, const Tratto* daX, const Tratto* aX, const uint8_t* y, const Tratto* daY,
                 const Tratto* aY);

struct StanzaImpronta {
  uint8_t etichetta[2];
  uint32_t primoComando = 0, fineComandi = 0;  // its command and ptr elements in Impronta::comandi
  uint32_t primoTratto = 0, fineTratti = 0;    // its text bytes in Impronta::tratti
  uint32_t primoTaglio = 0, fineTagli = 0;     // its elements' bytes in Impronta::tagli
};

// What the dump of one pointer number holds: its ptr element (every number
// below the count has exactly one) and its ref elements (none when the
// pointer aims at no item start, more than one only when stanzas overlap).
struct PuntatoreImpronta {
  uint8_t tipo = 0;
  uint32_t stanza = 0;  // the stanza that holds the ptr element
  uint32_t nRef = 0;
  uint32_t stanzaRef = 0;  // the stanza of its first ref element
};

// A ref element of the dump after the first of its number (stanzas that share
// bytes give the dump one ref more than once): its number and its stanza.
struct RiferimentoImpronta {
  uint32_t num;
  uint32_t stanza;
};

struct Impronta {
  // The room of the lists below but `altriRiferimenti`, laid out at once
  // (RaccoltaImpronta::prepara): declared first, so that it outlives them.
  Memoria spazio;
  // Room in `spazio` after the lists, when prepara was asked for some and
  // the lists lie on large pages: never touched by them, it is free for the
  // owner to lend for as long as the Impronta lives (see improntaDi).
  PostoLista dopoLeListe;
  Lista<StanzaImpronta> stanze;
  Lista<ComandoScritto> comandi;         // command and ptr elements, stanza by stanza
  Lista<PuntatoreImpronta> puntatori;    // by pointer number
  Lista<RiferimentoImpronta> altriRiferimenti;  // in dump order; rare
  Lista<Tratto> tratti;                  // in the data area of the text block it was made from
  // Every element of every stanza in the order the dump writes them, as the
  // bytes it stands for: a command or ptr element its bytes (the same
  // elements as `comandi`, in the same order), a ref element none, at the
  // position it marks. Between two of them lies one run of characters (maybe
  // empty): the runs a translation rewrites.
  Lista<Tratto> tagli;
};

// Notes the items of a walk of the dump into an Impronta, stanza by stanza:
// the walk of improntaDi, or the dump's own walk when a run makes the dump
// anyway (the import of a PO file), so that one walk of the data area gives
// both. The items are told as percorriStanza tells them; a run of
// characters may come in pieces (it is joined to the last one when it
// follows it), so a walk that cuts runs elsewhere notes the same.
class RaccoltaImpronta {
 public:
  RaccoltaImpronta(Impronta& imp, const uint8_t* area) : imp_(imp), area_(area) {}

  // Room for every element at once, from the counts of the analysis pass,
  // so that no list moves while it grows, in one block: a command or ptr
  // element each command the analysis met; a cut each command and each ref
  // element, which is one per pointer unless stanzas share bytes; a run of
  // text at most one per command and stanza. `dopo` bytes more after them
  // when they lie on large pages (Impronta::dopoLeListe).
  void prepara(const BloccoTesto& blocco, const ListaPuntatori& lista, size_t dopo = 0) {
    imp_.spazio = riservaInsieme(std::tie(imp_.stanze, imp_.puntatori, imp_.comandi, imp_.tagli, imp_.tratti),
                                 {blocco.stanze.size(), lista.bersagli.size(), lista.comandi,
                                  lista.comandi + lista.bersagli.size(), lista.comandi + blocco.stanze.size()},
                                 dopo, &imp_.dopoLeListe);
    imp_.puntatori.resize(lista.bersagli.size());
  }
  void stanza(const Stanza& stanza) {
    StanzaImpronta& si = stanza_;
    si = StanzaImpronta{};
    si.etichetta[0] = stanza.etichetta[0];
    si.etichetta[1] = stanza.etichetta[1];
    si.primoComando = static_cast<uint32_t>(imp_.comandi.size());
    si.primoTratto = static_cast<uint32_t>(imp_.tratti.size());
    si.primoTaglio = static_cast<uint32_t>(imp_.tagli.size());
    indiceStanza_ = static_cast<uint32_t>(imp_.stanze.size());
    riferimentiInSospeso_ = 0;
  }
  void riferimenti(const uint32_t* da, const uint32_t* a) {
    for (const uint32_t* n = da; n != a; ++n) {
      PuntatoreImpronta& p = imp_.puntatori[*n];
      if (p.nRef++ == 0) p.stanzaRef = indiceStanza_;
      else imp_.altriRiferimenti.push_back({*n, indiceStanza_});
    }
    // Their place is that of the item that follows them, walked next.
    riferimentiInSospeso_ += static_cast<uint32_t>(a - da);
  }
  // The text bytes from `pos` to `fine`.
  void caratteri(uint32_t pos, uint32_t fine) {
    if (riferimentiInSospeso_) segnaRiferimenti(pos);
    Lista<Tratto>& tratti = imp_.tratti;
    if (tratti.size() > stanza_.primoTratto && tratti.back().inizio + tratti.back().n == pos)
      tratti.back().n += fine - pos;
    else aggiungiInLista(tratti, Tratto{pos, fine - pos});
  }
  void comando(uint32_t pos, const Item& item) {
    if (riferimentiInSospeso_) segnaRiferimenti(pos);
    aggiungiInLista(imp_.tagli, Tratto{pos, item.byte});
    // (The lists have room for every command: see prepara.)
    if (item.elemento == el::PTR) {
      PuntatoreImpronta& p = imp_.puntatori[numero_];
      p.tipo = area_[pos + 1];
      p.stanza = indiceStanza_;
      aggiungiInLista(imp_.comandi, comandoPuntatore(p.tipo, static_cast<uint16_t>(numero_)));
      ++numero_;
      return;
    }
    ComandoScritto c{};
    c.elemento = static_cast<uint8_t>(item.elemento);
    c.n = static_cast<uint8_t>(item.byte);
    std::memcpy(c.byte, area_ + pos, item.byte);
    aggiungiInLista(imp_.comandi, c);
  }
  // Refs still waiting for an item when the stanza ends mark no place.
  void fineStanza() {
    stanza_.fineComandi = static_cast<uint32_t>(imp_.comandi.size());
    stanza_.fineTratti = static_cast<uint32_t>(imp_.tratti.size());
    stanza_.fineTagli = static_cast<uint32_t>(imp_.tagli.size());
    imp_.stanze.push_back(stanza_);
  }

 private:
  Impronta& imp_;
  const uint8_t* area_;
  StanzaImpronta stanza_{};  // the stanza being walked
  uint32_t indiceStanza_ = 0;
  uint32_t numero_ = 0;  // the next ptr element's number
  uint32_t riferimentiInSospeso_ = 0;

  void segnaRiferimenti(uint32_t pos) {
    for (; riferimentiInSospeso_ > 0; --riferimentiInSospeso_) aggiungiInLista(imp_.tagli, Tratto{pos, 0});
  }
};

// Walks the text block as the dump does (the same items, the same pointer
// numbers, the same ref elements before the same items). The runs of text
// bytes refer to `blocco.area()`, which must outlive their use. `dopo`:
// room to lay out after the lists (Impronta::dopoLeListe).
Impronta improntaDi(const BloccoTesto& blocco, size_t dopo = 0);

}  // namespace vl2dump
