#include "verifica/rilettura.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "comune/otto_byte.h"
#include "comune/testo.h"
#include "filedati/blocco_testo.h"
#include "formato/codifica.h"
#include "formato/elementi.h"
#include "formato/indice_riferimenti.h"
#include "formato/modelli.h"
#include "formato/percorso_stanza.h"
#include "formato/riconoscimento.h"
#include "formato/tabella.h"
#include "inserimento/codificatore.h"
#include "verifica/codifica_documento.h"
#include "verifica/raccolta.h"

namespace vl2dump {

namespace {

// What every message of the walk says the game would do.
constexpr const char* LEGGEREBBE = "il gioco (e il dump) leggerebbe i byte ";

std::string byteEsadecimali(const uint8_t* b, uint32_t n) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) s += formatta(i ? " %.2X" : "%.2X", b[i]);
  return s;
}

// A command the walk met, as the dump would write it: a ptr element with the
// number the dump would give it.
std::string comandoLetto(const uint8_t* byte, const Item& item, uint32_t numeroPtr) {
  if (item.elemento == el::PTR) return testoComando(comandoPuntatore(byte[1], static_cast<uint16_t>(numeroPtr)));
  ComandoScritto c{};
  c.elemento = static_cast<uint8_t>(item.elemento);
  c.n = static_cast<uint8_t>(item.byte);
  std::memcpy(c.byte, byte, item.byte);
  return testoComando(c);
}

// Where the text of an element whose "<" is at `pos` ends in the document:
// its template matched with the line feed before it or, for an element that
// does not start its line, without. (A start element too broken to match
// ends with its line.)
size_t fineElemento(std::string_view t, size_t pos, const char* modello) {
  uint8_t op[8];
  if (pos > 0 && t[pos - 1] == '\n') {
    const int r = VLM2_strCompare(modello, t, pos - 1, op);
    if (r > 0) return pos - 1 + static_cast<size_t>(r);
  }
  const int r = VLM2_strCompare(modello + 1, t, pos, op);
  if (r > 0) return pos + static_cast<size_t>(r);
  return std::min(t.find('\n', pos), t.size());
}

// A place in the document and the data-area offset of the byte it wrote.
struct Cursore {
  size_t pos;
  uint32_t dati;
};

// Moves `c` over the text bytes it wrote up to the offset `fino`: each text
// byte came from its table entry (or that entry less its line feed, where a
// mark like <wait/> did not start its line); a character matched by nothing
// was dropped (an error of its own) and wrote no byte. Only for a message:
// the encoder notes no place for its characters.
void avanzaTesto(std::string_view t, const uint8_t* area, Cursore& c, uint32_t fino) {
  while (c.dati < fino && c.pos < t.size()) {
    const std::string_view e = tbl[area[c.dati]];
    if (t.compare(c.pos, e.size(), e) == 0) {
      c.pos += e.size();
      ++c.dati;
    } else if (e.size() > 1 && e[0] == '\n' && t.compare(c.pos, e.size() - 1, e.substr(1)) == 0) {
      c.pos += e.size() - 1;
      ++c.dati;
    } else {
      ++c.pos;
    }
  }
}

// The place of the text byte at offset `x` of the stanza `indice`: after the
// last of its elements (start, commands, ptr and ref elements) that lies
// before it, over the text bytes between.
Cursore luogoTesto(const RaccoltaProblemi& v, uint32_t indice, const uint8_t* area, uint32_t x) {
  const StanzaDoc& s = v.stanze()[indice];
  size_t ultimo = s.pos;
  uint32_t dopo = s.inizioDati;
  const char* modello = STANZA_INIZIO;
  auto considera = [&](size_t pos, uint32_t dati, uint32_t n, const char* m) {
    if (dati + n <= x && pos >= ultimo) {
      ultimo = pos;
      dopo = dati + n;
      modello = m;
    }
  };
  for (uint32_t k = s.primoComando; k < s.fineComandi; ++k) {
    const ComandoDoc& c = v.comandi()[k];
    considera(c.pos, c.inizio, c.comando.n, elementi[c.comando.elemento].modello);
  }
  for (uint32_t k = s.primoPuntatore; k < s.finePuntatori; ++k) {
    const Marca& m = v.puntatori()[k];
    considera(m.pos, m.dati, elementi[el::PTR].lunghezza(), elementi[el::PTR].modello);
  }
  const Lista<Marca>& refs = v.riferimenti();
  auto r = std::lower_bound(refs.begin(), refs.end(), indice, [](const Marca& m, uint32_t i) { return m.stanza < i; });
  for (; r != refs.end() && r->stanza == indice; ++r) considera(r->pos, r->dati, 0, elementi[el::REF].modello);
  Cursore c{fineElemento(v.testo(), ultimo, modello), dopo};
  avanzaTesto(v.testo(), area, c, x);
  return c;
}

// The document's text from `da` to `a`, as the messages quote it (UTF-8), up
// to its first line end.
std::string citazione(std::string_view t, size_t da, size_t a) {
  std::string s;
  for (size_t i = da; i < a && i < t.size(); ++i) {
    if (t[i] == '\n') {
      s += "...";
      break;
    }
    const char32_t u = daWindows1252(static_cast<uint8_t>(t[i]));
    char utf8[4];
    if (u == NESSUNO) s += '?';
    else s.append(utf8, inUtf8(u, utf8));
  }
  return s;
}

// One stanza walked over the new data area, against what the encoder noted
// for it: its command elements and its ptr elements, in the order of their
// bytes. A command the walk reads where the document has text, or reads
// with another length or as another kind (a ptr element's bytes as a
// command, a command's as a pointer), is an error; so is an element whose
// bytes the walk reads as text. What the walk reads inside an element's
// bytes follows from an error already told (a command before it took them).
class Rilettura {
 public:
  Rilettura(RaccoltaProblemi& v, uint32_t indice, const uint8_t* area, uint32_t& numeroPtr)
      : v_(v), s_(v.stanze()[indice]), indice_(indice), area_(area), numeroPtr_(numeroPtr),
        c_(s_.primoComando), p_(s_.primoPuntatore) {
    prossimo();
  }

  void riferimenti(const uint32_t*, const uint32_t*) {}

  uint32_t caratteri(uint32_t pos, uint32_t limite, bool soloCaratteri) {
    passa(pos);
    if (pos < coperto_) return pos + 1;  // inside an element some command took
    if (inizio_ == pos) {
      // An element's bytes read as text.
      const size_t luogo = posDoc();
      const std::string elemento = testoElemento();
      v_.errore(luogo, formatta("%s non si può reinserire qui: %s%s come testo, non come un comando; rimettilo "
                                "com'era nel dump del file dati",
                                elemento.c_str(), LEGGEREBBE, byteEsadecimali(area_ + pos, n()).c_str()));
      coperto_ = pos + n();
      avanti();
      return pos + 1;
    }
    limite = std::min(limite, inizio_);
    uint32_t fine = pos + 1;
    if (soloCaratteri) return limite;
    // Bytes from 20 up are text whatever follows them: crossed a word at a
    // time, and a byte below 20 that is text too (a line break, a wait) on
    // its own.
    while ((fine = primoSotto20(area_, fine, limite)) < limite && SEMPLICI.testo[area_[fine]]) ++fine;
    return fine;
  }

  void comando(uint32_t pos, const Item& item) {
    const uint32_t numero = item.elemento == el::PTR ? numeroPtr_++ : 0;
    passa(pos);
    if (pos < coperto_) return;
    const bool puntatore = item.elemento == el::PTR;
    if (inizio_ == pos) {
      if (n() != item.byte || ptr() != puntatore) {
        const size_t luogo = posDoc();
        v_.errore(luogo, formatta("%s non si può reinserire con questi valori: %s%s che cominciano qui come %s; "
                                  "rimettilo com'era nel dump del file dati",
                                  testoElemento().c_str(), LEGGEREBBE, byteEsadecimali(area_ + pos, item.byte).c_str(),
                                  comandoLetto(area_ + pos, item, numero).c_str()));
      }
      coperto_ = pos + n();
      avanti();
      return;
    }
    // Text bytes that make a command. The document's text that wrote them,
    // up to the command's end or the next element.
    // (The zeros that pad the stanza to a multiple of 8 bytes are no
    // document text.)
    const uint32_t fineItem = pos + item.byte;
    const Cursore da = luogoTesto(v_, indice_, area_, pos);
    Cursore a = da;
    avanzaTesto(v_.testo(), area_, a, std::min({fineItem, s_.fineDati, ce() ? inizio() : fineItem}));
    std::string testo = citazione(v_.testo(), da.pos, a.pos);
    if (a.dati >= s_.fineDati && fineItem > s_.fineDati)
      testo += ", con i byte 00 che il reinserimento aggiunge alla fine della stanza,";
    else if (a.dati < fineItem)
      testo += ", con quello che lo segue,";
    // Told the same way in a document and in a PO file's msgstr.
    v_.errore(da.pos, formatta("%s forma un comando: %s%s che cominciano qui come %s, un comando che qui non hai "
                               "scritto. Un codice {XX} che forma un comando non si può usare nel testo: scrivi "
                               "il testo in un altro modo",
                               testo.c_str(), LEGGEREBBE, byteEsadecimali(area_ + pos, item.byte).c_str(),
                               comandoLetto(area_ + pos, item, numero).c_str()));
  }

 private:
  // The next element noted by the encoder, by the offset of its bytes
  // (kept in inizio_, n_ and ptr_; no element left: inizio_ is past every
  // offset).
  void prossimo() {
    ptr_ = c_ == s_.fineComandi || (p_ < s_.finePuntatori && v_.puntatori()[p_].dati < v_.comandi()[c_].inizio);
    if (ptr_ && p_ == s_.finePuntatori) {
      inizio_ = UINT32_MAX;
      n_ = 0;
    } else {
      inizio_ = ptr_ ? v_.puntatori()[p_].dati : v_.comandi()[c_].inizio;
      n_ = ptr_ ? elementi[el::PTR].lunghezza() : v_.comandi()[c_].comando.n;
    }
  }
  bool ce() const { return inizio_ != UINT32_MAX; }
  bool ptr() const { return ptr_; }
  uint32_t inizio() const { return inizio_; }
  uint32_t n() const { return n_; }
  size_t posDoc() const { return ptr_ ? v_.puntatori()[p_].pos : v_.comandi()[c_].pos; }
  std::string testoElemento() const {
    if (!ptr_) return testoComando(v_.comandi()[c_].comando);
    const Marca& m = v_.puntatori()[p_];
    return testoComando(comandoPuntatore(m.tipo, m.num));
  }
  void avanti() {
    ptr_ ? ++p_ : ++c_;
    prossimo();
  }
  // The elements before `pos` are behind the walk: met, or taken by a
  // command that started before them.
  void passa(uint32_t pos) {
    while (inizio_ < pos) {
      coperto_ = std::max(coperto_, inizio_ + n_);
      avanti();
    }
  }

  RaccoltaProblemi& v_;
  const StanzaDoc s_;
  uint32_t indice_;
  const uint8_t* area_;
  uint32_t& numeroPtr_;
  uint32_t c_, p_;
  uint32_t inizio_ = 0, n_ = 0;
  bool ptr_ = false;
  uint32_t coperto_ = 0;  // the end of the last element behind the walk
};

// Whether the n bytes at a and at b are the same: the few bytes between two
// pointers compared in place, longer runs through memcmp.
bool stessiByte(const uint8_t* a, const uint8_t* b, uint32_t n) {
  return n <= 32 ? otto::uguali(a, b, n) : std::memcmp(a, b, n) == 0;
}

// Whether the document's stanza `i`, to be walked over `stanza` of the new
// data area, is read back without an error because the data file's own dump
// already walked the same: the data file's stanza `i` has the same extent and
// the same bytes, and the bytes the walk can look at past the stanza's end
// (two, to tell a command) are the same; both data areas go on for at least
// the longest command past that end, so that no command of the stanza can
// run past either (the walk of a stanza depends on nothing else: the
// positions pointers aim at only cut runs of text, they never change which
// item starts where). Then the walk meets the commands the dump met, and
// those are the document's elements, at the same places, with the same
// lengths and kinds, exactly when nothing is told. `ptr` gets the ptr
// elements of the stanza, which the walk would have counted.
bool comeNelFile(const RaccoltaProblemi& v, uint32_t i, const DocumentoCodificato& d, const Stanza& stanza,
                 const DatiControllati& dati, uint32_t& ptr) {
  const Impronta& imp = dati.impronta;
  const BloccoTesto& blocco = dati.blocco;
  if (i >= imp.stanze.size() || i >= blocco.stanze.size()) return false;
  const Stanza& originale = blocco.stanze[i];
  constexpr uint32_t OLTRE = 8;  // past the end: the longest command
  if (originale.inizio != stanza.inizio || originale.fine != stanza.fine || stanza.fine < stanza.inizio) return false;
  const auto vicinoAllaFine = [&](uint32_t dimArea) { return dimArea < OLTRE || stanza.fine > dimArea - OLTRE; };
  if (vicinoAllaFine(d.dimArea) || vicinoAllaFine(blocco.dimArea())) return false;
  // The document's elements by the offsets of their bytes, against the
  // dump's commands and ptr elements (its cuts less the refs); and the bytes
  // up to each, but for the slots of the pointers, which stay zero in the
  // new area until every ref is known. With the elements the same, those
  // slots are the last two bytes of ptr commands of both walks, which no
  // walk looks at to tell an item (the type after 03 tells a pointer).
  const StanzaDoc& s = v.stanze()[i];
  const StanzaImpronta& si = imp.stanze[i];
  const uint8_t* const nuova = d.area.byte();
  const uint8_t* const vecchia = blocco.area();
  const uint32_t fine = stanza.fine + 2;  // the bytes the walk can look at
  uint32_t da = stanza.inizio;            // the bytes compared up to here
  uint32_t k = si.primoComando;
  ElementiScritti e = v.elementiScritti(i);
  for (uint32_t t = si.primoTaglio; t < si.fineTagli; ++t) {
    const Tratto& taglio = imp.tagli[t];
    if (taglio.n == 0) continue;  // a ref element: no bytes
    if (e.finiti()) return false;
    const ElementoScritto x = e.prossimo();
    if (x.puntatore != imp.comandi[k++].puntatore() || x.inizio != taglio.inizio || x.n != taglio.n) return false;
    if (x.puntatore) {
      const uint32_t slot = std::min(taglio.inizio + 2, fine);
      if (slot < da || !stessiByte(nuova + da, vecchia + da, slot - da)) return false;
      da = slot + 2;
    }
  }
  if (da < fine && !stessiByte(nuova + da, vecchia + da, fine - da)) return false;
  if (!e.finiti()) return false;
  ptr = s.finePuntatori - s.primoPuntatore;
  return true;
}

}  // namespace

void rileggiBlocco(RaccoltaProblemi& v, const DocumentoCodificato& d, const DatiControllati* dati) {
  if (!d.dump) return;
  // The walk of the dump, with no pointer targets: they only cut runs of
  // text, never change which item starts where.
  const IndiceRiferimenti senzaBersagli(ListaPuntatori{}, d.dimArea);
  uint32_t numeroPtr = 0;
  const uint32_t n = static_cast<uint32_t>(v.stanze().size());
  for (uint32_t i = 0; i < n; ++i) {
    const StanzaDoc& s = v.stanze()[i];
    if (s.posFine == std::string_view::npos) continue;  // cut short: an error of its own
    // The stanza as the table lays it out: up to the next one, which starts
    // where its padding ends.
    const Stanza stanza{{s.etichetta[0], s.etichetta[1]}, s.inizioDati, std::min(allinea8(s.fineDati), d.dimArea)};
    uint32_t ptr = 0;
    if (dati && comeNelFile(v, i, d, stanza, *dati, ptr)) {
      // Its text is then the data file's too, unless its padding is not.
      if (s.fineDati == stanza.fine) v.stanzaComeNelFile(i);
      numeroPtr += ptr;
      continue;
    }
    Rilettura visitatore(v, i, d.area.byte(), numeroPtr);
    percorriStanza(d.area.byte(), d.dimArea, stanza, senzaBersagli, visitatore);
  }
}

}  // namespace vl2dump
