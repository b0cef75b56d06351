#include "verifica/confronto.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "comune/testo.h"
#include "formato/elementi.h"
#include "verifica/allineamento.h"
#include "verifica/impronta.h"
#include "verifica/raccolta.h"

namespace vl2dump {

namespace {

unsigned long riga(const RaccoltaProblemi& v, size_t pos) { return static_cast<unsigned long>(v.righe()(pos).riga); }

// A ptr or ref element quoted as the document has it.
std::string citato(const Marca& m, bool ptr) {
  return formatta("<%s type=\"%.2X\" num=\"%.4X\"/>", ptr ? "ptr" : "ref", m.tipo, m.num);
}

// The document's own ptr and ref elements, each number with its partner and
// used once. Used where there is no data file's dump to compare with.
void accoppiamenti(RaccoltaProblemi& v) {
  std::map<uint16_t, const Marca*> primoPtr, primoRef;
  for (const Marca& e : v.puntatori()) primoPtr.emplace(e.num, &e);
  for (const Marca& e : v.riferimenti()) primoRef.emplace(e.num, &e);
  for (const Marca& e : v.puntatori()) {
    const Marca& primo = *primoPtr[e.num];
    if (primo.pos != e.pos)
      v.errore(e.pos, formatta("un altro %s si trova alla riga %lu: ogni puntatore ha un numero suo, togli quello in "
                              "più",
                              citato(primo, true).c_str(), riga(v, primo.pos)));
    if (!primoRef.count(e.num))
      v.errore(e.pos, formatta("il puntatore %s non ha un <ref> con lo stesso numero", citato(e, true).c_str()));
  }
  for (const Marca& e : v.riferimenti()) {
    const Marca& primo = *primoRef[e.num];
    if (primo.pos != e.pos)
      v.errore(e.pos, formatta("un altro %s si trova alla riga %lu: il puntatore userebbe solo l'ultimo, togli quello "
                              "in più",
                              citato(primo, false).c_str(), riga(v, primo.pos)));
    if (!primoPtr.count(e.num))
      v.errore(e.pos, formatta("il riferimento %s non ha un <ptr> con lo stesso numero", citato(e, false).c_str()));
  }
}

// Whether the commands of most of the stanzas paired by label (document's,
// data file's) are another scene's; if so, told in one line. Defined with
// the comparison of commands, below.
bool comandiDiUnAltroFile(RaccoltaProblemi& v, const Impronta& imp,
                          std::span<const std::pair<uint32_t, uint32_t>> coppie, std::span<uint8_t> libero);

// The stanza labels, in order, must be the data file's. When they are not,
// the stanzas are paired by label as the commands of a stanza are, and what
// differs is told once at its place: a stanza missing, one the data file does
// not have, one that is there twice, one out of its place (two swapped). A
// document that shares fewer than half of the data file's stanzas is told as
// the dump of another data file, in one line.
bool stesseStanze(RaccoltaProblemi& v, const Impronta& imp, std::span<uint8_t> libero) {
  const Lista<StanzaDoc>& doc = v.stanze();
  const uint32_t n = static_cast<uint32_t>(doc.size()), m = static_cast<uint32_t>(imp.stanze.size());
  auto etichetta = [](const uint8_t* e) { return static_cast<uint16_t>(e[0] << 8 | e[1]); };
  // A start element too broken to read its label is any label.
  auto uguale = [&](uint32_t i, uint32_t j) {
    return !doc[i].etichettaNota || etichetta(doc[i].etichetta) == etichetta(imp.stanze[j].etichetta);
  };
  if (n == m) {
    uint32_t i = 0;
    while (i < n && uguale(i, i)) ++i;
    if (i == n) return true;
  }
  const std::vector<PassoAllineamento> passi =
      allinea(n, m, uguale, [](uint32_t, uint32_t) { return false; },
                            [](uint32_t) { return false; }, [](uint32_t) { return false; });
  uint32_t comuni = 0;
  for (const PassoAllineamento p : passi) comuni += p == PassoAllineamento::Uguale;
  if (2 * comuni < m) {
    const std::string quante = m == 1        ? std::string("la sua sola stanza non ha")
                               : comuni == 0 ? formatta("nessuna delle sue %u ha", m)
                                           : formatta("solo %u delle sue %u %s", comuni, m,
                                                      accordo(comuni, "ha", "hanno"));
    v.errore(0, formatta("le stanze del documento non sono quelle del file dati (%s un'etichetta del file dati, al "
                           "suo posto): il documento non %s il dump di questo file dati",
                           quante.c_str(), "è"));
    return false;
  }
  // Labels that mostly match can still be another data file's (generated
  // scenes, and real ones, share labels): then its stanzas' commands say so,
  // and the stanzas missing or added are no cause worth telling.
  {
    std::vector<std::pair<uint32_t, uint32_t>> coppie;
    uint32_t i = 0, j = 0;
    for (const PassoAllineamento p : passi) {
      if (p == PassoAllineamento::Uguale) coppie.emplace_back(i, j);
      i += p != PassoAllineamento::Tolto;
      j += p != PassoAllineamento::Aggiunto;
    }
    if (comandiDiUnAltroFile(v, imp, coppie, libero)) return false;
  }
  // Where the document ends, for a stanza missing after its last one.
  const std::string_view testo = v.testo();
  const size_t radiceFine = testo.rfind(std::string_view(RADICE_FINE).substr(1));
  const size_t fineDoc = radiceFine == std::string_view::npos ? testo.size() : radiceFine;
  // The data file's stanzas left out (by label), and the labels paired, with
  // the document's stanza.
  std::map<uint16_t, std::vector<uint32_t>> tolti;
  std::map<uint16_t, uint32_t> appaiate;
  struct Aggiunta {
    uint32_t doc, dopoDati;  // the document's stanza; the data file's stanzas paired before it
  };
  std::vector<Aggiunta> aggiunte;
  {
    uint32_t i = 0, j = 0;
    for (const PassoAllineamento p : passi) {
      if (p == PassoAllineamento::Uguale) {
        appaiate.emplace(etichetta(imp.stanze[j].etichetta), i);
        ++i, ++j;
      } else if (p == PassoAllineamento::Aggiunto) {
        aggiunte.push_back({i++, j});
      } else {
        tolti[etichetta(imp.stanze[j].etichetta)].push_back(j);
        ++j;
      }
    }
  }
  auto dopoStanza = [&](uint32_t j) {
    return j == 0 ? std::string("all'inizio") : formatta("dopo la stanza %.2X%.2X", imp.stanze[j - 1].etichetta[0],
                                                         imp.stanze[j - 1].etichetta[1]);
  };
  std::vector<char> spostato(m, 0);
  for (const Aggiunta& a : aggiunte) {
    const StanzaDoc& s = doc[a.doc];
    const uint16_t e = etichetta(s.etichetta);
    if (auto t = tolti.find(e); t != tolti.end() && !t->second.empty()) {
      const uint32_t j = t->second.front();
      t->second.erase(t->second.begin());
      spostato[j] = 1;
      v.errore(s.pos, formatta("la stanza %.4X %s fuori posto: nel file dati viene %s (l'ordine delle stanze non si "
                              "cambia): rimettila l%s",
                              e, "è", dopoStanza(j).c_str(), "ì"));
    } else if (auto q = appaiate.find(e); q != appaiate.end()) {
      v.errore(s.pos, formatta("la stanza %.4X c'%s due volte (l'altra %s alla riga %lu): il file dati l'ha una volta "
                              "sola; tieni una delle due copie, quella tradotta, e togli l'altra",
                              e, "è", "è", riga(v, doc[q->second].pos)));
    } else {
      v.errore(s.pos, formatta("il file dati non ha una stanza %.4X: una stanza non si aggiunge e la sua etichetta "
                              "non si cambia; se l'hai aggiunta toglila, se ne hai cambiato l'etichetta rimettila "
                              "com'era",
                              e));
    }
  }
  // Each of the data file's stanzas left out, at the document's stanza that
  // follows where it belongs (or the root end).
  uint32_t di = 0, dj = 0;
  for (const PassoAllineamento p : passi) {
    if (p != PassoAllineamento::Tolto) {
      ++di;
      dj += p == PassoAllineamento::Uguale;
      continue;
    }
    if (!spostato[dj])
      v.errore(di < n ? doc[di].pos : fineDoc,
               formatta("manca la stanza %.2X%.2X, che nel file dati viene %s: va rimessa com'era",
                       imp.stanze[dj].etichetta[0], imp.stanze[dj].etichetta[1], dopoStanza(dj).c_str()));
    ++dj;
  }
  return false;
}

// A problem found while a stanza is compared, kept until it is known
// whether the document is the dump of this data file at all.
struct Rinviato {
  size_t pos;
  bool errore;
  std::string messaggio;
};

// The document's ptr (or ref) elements of one number, in document order:
// each an index into the list of them all.
class GruppoPerNumero {
 public:
  GruppoPerNumero(const Marca* tutte, const uint32_t* indici, size_t n) : tutte_(tutte), indici_(indici), n_(n) {}
  class Iteratore {
   public:
    Iteratore(const Marca* tutte, const uint32_t* i) : tutte_(tutte), i_(i) {}
    const Marca* operator*() const { return tutte_ + *i_; }
    Iteratore& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iteratore& b) const { return i_ != b.i_; }

   private:
    const Marca* tutte_;
    const uint32_t* i_;
  };
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const Marca* operator[](size_t k) const { return tutte_ + indici_[k]; }
  Iteratore begin() const { return {tutte_, indici_}; }
  Iteratore end() const { return {tutte_, indici_ + n_}; }

 private:
  const Marca* tutte_;
  const uint32_t* indici_;
  size_t n_;
};

// The document's ptr (or ref) elements grouped by number, each group in
// document order: counted, then placed in one array (no list per number),
// each by its index in the list of them all (four bytes, where a pointer
// takes eight: the tables are read at random, by number). Both tables lie
// in memory the caller gives (MarchePerNumero: one buffer for the ptr and
// the ref tables alike), the second one written in full before it is read.
class PerNumero {
 public:
  // Counts for the numbers 0 to numeri - 1, kept two places on (see
  // disponi), in the numeri + 2 words at `inizio`; the elements placed at
  // `marche`, with room for every element disponi is given.
  PerNumero(size_t numeri, uint32_t* inizio, uint32_t* marche) : numeri_(numeri), inizio_(inizio), marche_(marche) {}
  // Before the first conta.
  void azzera() { std::fill(inizio_, inizio_ + numeri_ + 2, uint32_t{0}); }
  // Instead of counting and placing: `tutte` has one element of each
  // number, number k at index k, as a dump numbers its ptr elements.
  void unoPerNumero(const Lista<Marca>& tutte) {
    tutte_ = tutte.data();
    unoPerNumero_ = true;
  }
  void conta(const Marca& m) { ++inizio_[m.num + 2]; }
  // After every conta: places the elements that `preso` accepts. The sums
  // of the counts leave the first place of number n at n + 1; placing an
  // element there moves it on, so that once all are placed it is at n, the
  // end of number n - 1. (The indices are 32-bit, as the counts are.)
  template <class Preso>
  void disponi(const Lista<Marca>& tutte, Preso preso) {
    for (size_t n = 2; n < numeri_ + 2; ++n) inizio_[n] += inizio_[n - 1];
    tutte_ = tutte.data();
    for (size_t k = 0; k < tutte.size(); ++k)
      if (preso(tutte[k])) marche_[inizio_[tutte[k].num + 1]++] = static_cast<uint32_t>(k);
  }
  GruppoPerNumero operator[](size_t n) const {
    static constexpr uint32_t PRIMO = 0;  // the one element, from its own place
    if (unoPerNumero_) return {tutte_ + n, &PRIMO, 1};
    return {tutte_, marche_ + inizio_[n], inizio_[n + 1] - inizio_[n]};
  }

 private:
  size_t numeri_;
  uint32_t* inizio_;
  uint32_t* marche_;
  const Marca* tutte_ = nullptr;
  bool unoPerNumero_ = false;
};

// The room of the two tables of PerNumero for `numeri` numbers and `marche`
// elements, ptr's and ref's in one buffer: with many pointers each table is
// a large buffer, and one buffer is one first touch instead of four.
struct SpazioPerNumero {
  size_t numeri, quantiPtr, quantiRef;
  size_t parole() const { return somma(numeri, 2); }
  // The counts of both (two words each past the numbers), then the elements.
  size_t dimensione() const {
    return somma(somma(parole(), parole()), somma(quantiPtr, quantiRef)) * sizeof(uint32_t);
  }
  uint32_t* contiPtr(uint8_t* b) const { return reinterpret_cast<uint32_t*>(b); }
  uint32_t* contiRef(uint8_t* b) const { return contiPtr(b) + parole(); }
  uint32_t* marchePtr(uint8_t* b) const { return contiRef(b) + parole(); }
  uint32_t* marcheRef(uint8_t* b) const { return marchePtr(b) + quantiPtr; }
};

// The tables' buffer: the room the caller can spare when it is enough (the
// room after the data file's text block, where its dump's pointer index
// lay, on the large page the block was read into), else memory of its own.
struct BufferPerNumero : MemoriaOPosto {
  BufferPerNumero(size_t n, std::span<uint8_t> libero) : MemoriaOPosto(n, {libero.data(), libero.size()}) {}
};

// The document's ptr and ref elements by number, for the numbers the data
// file's dump has (ref numbers only where it has a ref): each group in
// document order.
struct MarchePerNumero {
  SpazioPerNumero spazio;
  BufferPerNumero blocco;
  PerNumero ptr, ref;
  const Impronta& imp;

  MarchePerNumero(const RaccoltaProblemi& v, const Impronta& i, std::span<uint8_t> libero)
      : spazio{i.puntatori.size(), v.puntatori().size(), v.riferimenti().size()},
        blocco(spazio.dimensione(), libero),
        ptr(spazio.numeri, spazio.contiPtr(blocco.p), spazio.marchePtr(blocco.p)),
        ref(spazio.numeri, spazio.contiRef(blocco.p), spazio.marcheRef(blocco.p)),
        imp(i) {
    // The document's ptr elements as its dump writes them, each number once
    // and in order, the data file's numbers every one: each number's group
    // is the element at its index, with no table.
    const Lista<Marca>& p = v.puntatori();
    bool inOrdine = p.size() == i.puntatori.size();
    for (size_t k = 0; inOrdine && k < p.size(); ++k) inOrdine = p[k].num == k;
    if (inOrdine) {
      ptr.unoPerNumero(p);
    } else {
      ptr.azzera();
      for (const Marca& m : p)
        if (conPtr(m)) ptr.conta(m);
      ptr.disponi(p, [&](const Marca& m) { return conPtr(m); });
    }
    ref.azzera();
    for (const Marca& m : v.riferimenti())
      if (conRef(m)) ref.conta(m);
    ref.disponi(v.riferimenti(), [&](const Marca& m) { return conRef(m); });
  }
  bool conPtr(const Marca& m) const { return m.num < imp.puntatori.size(); }
  bool conRef(const Marca& m) const { return conPtr(m) && imp.puntatori[m.num].nRef > 0; }
  // The document's ptr element with number n in the stanza where the data
  // file has it (the first one there), or null.
  const Marca* scelto(size_t n) const {
    if (n >= imp.puntatori.size()) return nullptr;
    for (const Marca* m : ptr[n])
      if (m->stanza == imp.puntatori[n].stanza) return m;
    return nullptr;
  }
};

// A stanza's commands count as another stanza's when fewer than half of the
// data file's commands with operands (those that tell one scene from
// another: a portrait, a choice, an opNN value) are found in the document,
// in order. A stanza with fewer than this many such commands is not judged.
constexpr uint32_t MINIMO_GIUDICABILI = 3;

struct GiudizioStanza {
  bool giudicata = false;  // it has enough commands with operands to tell
  bool diversa = false;    // most of them are not the data file's
  uint32_t conOperandi = 0, ritrovati = 0;
  uint32_t cambiati = 0;   // commands changed or added: warnings, written as the document has them
};

// A command of the document's stanza: an element, or a ptr element in the
// stanza where the data file has it.
struct ComandoInDoc {
  ComandoScritto c;
  size_t pos;
};

bool uguali(const ComandoScritto& a, const ComandoScritto& b) {
  if (a.puntatore() || b.puntatore()) return a.puntatore() && b.puntatore() && a.numero() == b.numero();
  return a == b;
}

// The command and ptr elements of one stanza, the document's against the
// data file's: a command added or changed is a warning at its place, a
// command of the data file missing from the document an error where it
// belongs, and a ptr out of its place among the commands an error at it.
// Of the ptr elements only those in the stanza where the data file has them
// take part (`perNumero.scelto`).
GiudizioStanza comandiStanza(const RaccoltaProblemi& v, uint32_t indice, const Impronta& imp, const StanzaImpronta& d,
                          const MarchePerNumero& perNumero, std::vector<Rinviato>& rinviati) {
  const StanzaDoc s = v.stanze()[indice];
  // The usual case first: the document's commands and ptr elements, in the
  // order of their bytes, are the data file's, one for one. Then every ptr
  // element of the stanza is the one its number chooses (the data file's
  // ptr numbers are all different, and each is in this stanza), the pairing
  // below pairs every command with its own, and nothing is told.
  {
    GiudizioStanza esito;
    uint32_t k = d.primoComando;
    bool uguale = true;
    for (ElementiScritti e = v.elementiScritti(indice); uguale && !e.finiti(); ++k) {
      if (k == d.fineComandi) {
        uguale = false;
        break;
      }
      const ElementoScritto x = e.prossimo();
      uguale = x.puntatore ? imp.comandi[k].puntatore() && imp.comandi[k].numero() == v.puntatori()[x.indice].num
                           : uguali(v.comandi()[x.indice].comando, imp.comandi[k]);
      if (uguale && imp.comandi[k].conOperandi()) ++esito.conOperandi;
    }
    if (uguale && k == d.fineComandi) {
      esito.ritrovati = esito.conOperandi;
      esito.giudicata = esito.conOperandi >= MINIMO_GIUDICABILI;
      return esito;
    }
  }
  // The document's commands and chosen ptr elements, in the order of their
  // bytes in the data area (which is the document's order).
  std::vector<ComandoInDoc> doc;
  doc.reserve(s.fineComandi - s.primoComando + s.finePuntatori - s.primoPuntatore);
  {
    uint32_t c = s.primoComando, p = s.primoPuntatore;
    while (c < s.fineComandi || p < s.finePuntatori) {
      if (p == s.finePuntatori || (c < s.fineComandi && v.comandi()[c].inizio < v.puntatori()[p].dati)) {
        doc.push_back({v.comandi()[c].comando, v.comandi()[c].pos});
        ++c;
      } else {
        const Marca& m = v.puntatori()[p++];
        if (perNumero.scelto(m.num) == &m) doc.push_back({comandoPuntatore(m.tipo, m.num), m.pos});
      }
    }
  }
  std::vector<const ComandoScritto*> dati;
  dati.reserve(d.fineComandi - d.primoComando);
  GiudizioStanza esito;
  for (uint32_t k = d.primoComando; k < d.fineComandi; ++k) {
    const ComandoScritto& c = imp.comandi[k];
    if (c.puntatore() && !perNumero.scelto(c.numero())) continue;  // missing or elsewhere: told with the pointers
    dati.push_back(&c);
    if (c.conOperandi()) ++esito.conOperandi;
  }

  const std::vector<PassoAllineamento> passi = allinea(
      static_cast<uint32_t>(doc.size()), static_cast<uint32_t>(dati.size()),
      [&](uint32_t i, uint32_t j) { return uguali(doc[i].c, *dati[j]); },
      [&](uint32_t i, uint32_t j) { return doc[i].c.simile(*dati[j]); },
      [&](uint32_t i) { return doc[i].c.puntatore(); }, [&](uint32_t j) { return dati[j]->puntatore(); });

  // The places of the stanza's ptr and ref elements, in order: found only
  // when a command is missing (both lists are in stanza order).
  std::vector<size_t> marche;
  bool marcheTrovate = false;
  auto trovaMarche = [&] {
    marcheTrovate = true;
    auto perStanza = [&](const Lista<Marca>& tutte) {
      auto primaDi = [](const Marca& m, uint32_t i) { return m.stanza < i; };
      for (auto m = std::lower_bound(tutte.begin(), tutte.end(), indice, primaDi);
           m != tutte.end() && m->stanza == indice; ++m)
        marche.push_back(m->pos);
    };
    perStanza(v.puntatori());
    perStanza(v.riferimenti());
    std::sort(marche.begin(), marche.end());
  };
  // Where a command missing from the document belongs, when the document's
  // commands up to the i-th are in place: at the first element after the
  // one before it, or at the stanza's end.
  auto dove = [&](uint32_t i) {
    if (!marcheTrovate) trovaMarche();
    const size_t dopo = i > 0 ? doc[i - 1].pos : s.pos;
    size_t luogo = i < doc.size() ? doc[i].pos : s.posFine;
    const auto m = std::upper_bound(marche.begin(), marche.end(), dopo);
    if (m != marche.end() && *m < luogo) luogo = *m;
    return luogo;
  };
  // The data file's command before its j-th, as the messages name it.
  auto primaDi = [&](uint32_t j) {
    return j == 0 ? std::string("all'inizio della stanza") : "dopo " + testoComando(*dati[j - 1]);
  };

  uint32_t i = 0, j = 0;
  for (const PassoAllineamento p : passi) {
    switch (p) {
      case PassoAllineamento::Uguale:
        if (dati[j]->conOperandi()) ++esito.ritrovati;
        ++i, ++j;
        break;
      case PassoAllineamento::Cambiato:
        rinviati.push_back({doc[i].pos, false,
                            formatta("%s: nel file dati qui c'%s %s; se non l'hai cambiato apposta, rimettilo com'era",
                                    testoComando(doc[i].c).c_str(), "è", testoComando(*dati[j]).c_str())});
        ++esito.cambiati;
        ++i, ++j;
        break;
      case PassoAllineamento::Aggiunto:
        // A ptr element the pairing left aside is the data file's too: out
        // of place, told below.
        if (!doc[i].c.puntatore()) {
          rinviati.push_back({doc[i].pos, false,
                              formatta("%s aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto "
                                      "apposta, toglilo",
                                      testoComando(doc[i].c).c_str())});
          ++esito.cambiati;
        }
        ++i;
        break;
      case PassoAllineamento::Tolto:
        if (dati[j]->puntatore()) {
          const Marca& m = *perNumero.scelto(dati[j]->numero());
          rinviati.push_back({m.pos, true,
                              formatta("%s non %s al suo posto tra i comandi della stanza: rimettilo %s%s, come nel "
                                      "file dati",
                                      testoComando(comandoPuntatore(m.tipo, m.num)).c_str(), "è",
                                      j == 0 ? "" : "subito ", primaDi(j).c_str())});
        } else {
          rinviati.push_back({dove(i), true,
                              formatta("manca %s, che il file dati ha qui, %s: va rimesso com'era",
                                      testoComando(*dati[j]).c_str(), primaDi(j).c_str())});
        }
        ++j;
        break;
    }
  }
  esito.giudicata = esito.conOperandi >= MINIMO_GIUDICABILI;
  esito.diversa = esito.giudicata && 2 * esito.ritrovati < esito.conOperandi;
  return esito;
}

// The problems of the ptr and ref elements, told where they are not in a
// stanza whose commands are another scene's: such a stanza is told in one
// line, its ptr and ref elements are not told one by one as well.
class ProblemiPuntatori {
 public:
  ProblemiPuntatori(RaccoltaProblemi& v, const Impronta& imp, const std::vector<char>& diverse) : v(v), imp(imp) {
    // Their stretches of the document, in document order.
    for (size_t s = 0; s < diverse.size() && s < stanze().size(); ++s)
      if (diverse[s]) zone_.emplace_back(stanze()[s].pos, stanze()[s].posFine);
  }
  void errore(size_t pos, std::string m) {
    if (!taciuto(pos)) v.errore(pos, std::move(m));
  }
  void avviso(size_t pos, std::string m) {
    if (!taciuto(pos)) v.avviso(pos, std::move(m));
  }
  const Lista<StanzaDoc>& stanze() const { return v.stanze(); }
  // Where the document's stanza `s` starts (the start of the document when
  // it has fewer stanzas).
  size_t inizioStanza(uint32_t s) const { return s < stanze().size() ? stanze()[s].pos : size_t{0}; }
  // The label of the data file's stanza `s`.
  std::string etichetta(uint32_t s) const {
    return formatta("%.2X%.2X", imp.stanze[s].etichetta[0], imp.stanze[s].etichetta[1]);
  }

  RaccoltaProblemi& v;
  const Impronta& imp;

 private:
  bool taciuto(size_t pos) const {
    if (zone_.empty()) return false;
    auto z = std::upper_bound(zone_.begin(), zone_.end(), pos,
                              [](size_t p, const std::pair<size_t, size_t>& r) { return p < r.first; });
    return z != zone_.begin() && pos <= (--z)->second;
  }

  std::vector<std::pair<size_t, size_t>> zone_;
};

// The ptr and ref elements whose number the data file's dump does not have.
void numeriEstranei(ProblemiPuntatori& pr, const MarchePerNumero& marche) {
  for (const Marca& m : pr.v.puntatori())
    if (!marche.conPtr(m))
      pr.errore(m.pos, formatta("il file dati non ha un puntatore con il numero %.4X: un <ptr> non si aggiunge e il "
                                "suo numero non si cambia: se l'hai aggiunto toglilo, se ne hai cambiato il numero "
                                "rimettilo com'era",
                                m.num));
  for (const Marca& m : pr.v.riferimenti())
    if (!marche.conRef(m))
      pr.errore(m.pos, formatta("il file dati non ha il riferimento %s: un <ref> non si aggiunge e il suo numero non "
                                "si cambia: se l'hai aggiunto toglilo, se ne hai cambiato il numero rimettilo com'era",
                                citato(m, false).c_str()));
}

// The document's ptr elements of number n against the data file's one:
// missing, repeated, in another stanza, of another type. Returns the one
// that counts (the one in its stanza, or else the first), or null.
const Marca* ptrDelNumero(ProblemiPuntatori& pr, const MarchePerNumero& marche, size_t n) {
  const PuntatoreImpronta& p = pr.imp.puntatori[n];
  const auto& ptr = marche.ptr[n];
  const Marca* const scelto = marche.scelto(n);
  const std::string elementoPtr = testoComando(comandoPuntatore(p.tipo, static_cast<uint16_t>(n)));
  if (ptr.empty()) {
    pr.errore(pr.inizioStanza(p.stanza),
              formatta("manca %s, che il file dati ha in questa stanza: va rimesso com'era", elementoPtr.c_str()));
  }
  const Marca* primo = scelto ? scelto : ptr.empty() ? nullptr : ptr[0];
  for (const Marca* m : ptr) {
    if (m != primo) {
      pr.errore(m->pos, formatta("un altro %s si trova alla riga %lu: ogni puntatore ha un numero suo, togli quello "
                                 "in più",
                                 citato(*primo, true).c_str(), riga(pr.v, primo->pos)));
    } else if (!scelto) {
      pr.errore(m->pos, formatta("%s %s nella stanza %.2X%.2X, ma il file dati l'ha nella stanza %s: riportalo "
                                 "nella stanza %s, al suo posto tra i comandi",
                                 elementoPtr.c_str(), "è", pr.stanze()[m->stanza].etichetta[0],
                                 pr.stanze()[m->stanza].etichetta[1], pr.etichetta(p.stanza).c_str(),
                                 pr.etichetta(p.stanza).c_str()));
    }
    if (m->tipo != p.tipo)
      pr.errore(m->pos, formatta("il puntatore %s ha type=\"%.2X\" nel file dati, qui type=\"%.2X\": rimetti "
                                 "type=\"%.2X\"",
                                 citato(*m, true).c_str(), p.tipo, m->tipo, p.tipo));
  }
  return primo;
}

// The document's ref elements of number n, each paired with one of the data
// file's in the same stanza (`altri`: the data file's refs after the first
// of each number, by number); those left over on each side are moved,
// repeated or missing.
void refDelNumero(ProblemiPuntatori& pr, const MarchePerNumero& marche, const Lista<RiferimentoImpronta>& altri,
                  size_t n) {
  const PuntatoreImpronta& p = pr.imp.puntatori[n];
  const auto& ref = marche.ref[n];
  std::vector<uint32_t> restanti = {p.stanzaRef};
  const auto primoAltro =
      std::lower_bound(altri.begin(), altri.end(), n, [](const RiferimentoImpronta& r, size_t k) { return r.num < k; });
  for (auto r = primoAltro; r != altri.end() && r->num == n; ++r) restanti.push_back(r->stanza);
  std::vector<char> appaiato(ref.size(), 0);
  const Marca* primoRef = nullptr;
  for (size_t k = 0; k < ref.size(); ++k) {
    const auto t = std::find(restanti.begin(), restanti.end(), ref[k]->stanza);
    if (t == restanti.end()) continue;
    restanti.erase(t);
    appaiato[k] = 1;
    if (!primoRef) primoRef = ref[k];
  }
  for (size_t k = 0; k < ref.size(); ++k) {
    const Marca& m = *ref[k];
    if (appaiato[k]) {
      // Stanzas that share their bytes in the data file give its dump the
      // same ref more than once.
      if (&m != primoRef)
        pr.avviso(m.pos, formatta("un altro %s si trova alla riga %lu: il puntatore userebbe solo l'ultimo (come nel "
                                  "file dati)",
                                  citato(*primoRef, false).c_str(), riga(pr.v, primoRef->pos)));
    } else if (!restanti.empty()) {
      pr.errore(m.pos, formatta("%s %s nella stanza %.2X%.2X, ma il file dati l'ha nella stanza %s: riportalo nella "
                                "stanza %s (un <ref> si sposta solo dentro la sua stanza)",
                                citato(m, false).c_str(), "è", pr.stanze()[m.stanza].etichetta[0],
                                pr.stanze()[m.stanza].etichetta[1], pr.etichetta(restanti.front()).c_str(),
                                pr.etichetta(restanti.front()).c_str()));
      restanti.erase(restanti.begin());
    } else {
      const Marca* altro = primoRef ? primoRef : ref[0] != &m ? ref[0] : nullptr;
      if (altro)
        pr.errore(m.pos, formatta("un altro %s si trova alla riga %lu: il puntatore userebbe solo l'ultimo, togli "
                                  "quello in più",
                                  citato(*altro, false).c_str(), riga(pr.v, altro->pos)));
    }
    if (m.tipo != p.tipo)
      pr.errore(m.pos, formatta("il riferimento %s ha type=\"%.2X\" nel file dati, qui type=\"%.2X\": rimetti "
                                "type=\"%.2X\"",
                                citato(m, false).c_str(), p.tipo, m.tipo, p.tipo));
  }
  for (const uint32_t s : restanti) {
    pr.errore(pr.inizioStanza(s),
              p.nRef > 1 ? formatta("manca <ref type=\"%.2X\" num=\"%.4X\"/>, che il file dati ha anche in questa "
                                    "stanza (in tutto %u volte): va rimesso com'era",
                                    p.tipo, static_cast<unsigned>(n), static_cast<unsigned>(p.nRef))
                         : formatta("manca <ref type=\"%.2X\" num=\"%.4X\"/>, che il file dati ha in questa stanza: "
                                    "senza, il puntatore non sa dove puntare",
                                    p.tipo, static_cast<unsigned>(n)));
  }
}

// Every ptr and ref element of the data file's dump, in the document as
// often as there and in the same stanzas, with its type, and no other
// number.
void puntatori(RaccoltaProblemi& v, const Impronta& imp, const MarchePerNumero& marche,
               const std::vector<char>& diverse) {
  ProblemiPuntatori pr(v, imp, diverse);
  numeriEstranei(pr, marche);
  // The refs after the first of a number, by number.
  Lista<RiferimentoImpronta> altri(imp.altriRiferimenti.begin(), imp.altriRiferimenti.end());
  std::stable_sort(altri.begin(), altri.end(),
                   [](const RiferimentoImpronta& a, const RiferimentoImpronta& b) { return a.num < b.num; });
  for (size_t n = 0; n < imp.puntatori.size(); ++n) {
    const PuntatoreImpronta& p = imp.puntatori[n];
    const auto& ptr = marche.ptr[n];
    const auto& ref = marche.ref[n];
    // As the data file has it, the usual case: one ptr in its stanza, and
    // its ref (if any) where the data file has it, with their types.
    // (A lone ptr is the one marche.scelto(n) picks when it is in the stanza
    // where the data file has it.)
    const Marca* const solo = ptr.size() == 1 ? ptr[0] : nullptr;
    const bool comeNelFile =
        solo && solo->stanza == p.stanza && solo->tipo == p.tipo && ref.size() == p.nRef &&
        (p.nRef == 0 || (p.nRef == 1 && ref[0]->stanza == p.stanzaRef && ref[0]->tipo == p.tipo));
    const Marca* const primo = comeNelFile ? solo : ptrDelNumero(pr, marche, n);
    if (p.nRef == 0) {
      // The pointer aims at no item start in the data file: its dump has no
      // ref for it either, and the translator cannot mend that.
      if (primo)
        pr.avviso(primo->pos, formatta("il puntatore %s non ha un <ref> nemmeno nel file dati: non c'%s niente da "
                                       "correggere",
                                       citato(*primo, true).c_str(), "è"));
      continue;
    }
    if (!comeNelFile) refDelNumero(pr, marche, altri, n);
  }
}

// The one line for a document whose stanzas' commands are mostly another
// data file's.
std::string messaggioAltroFile(uint32_t diverse, uint32_t giudicate, bool stesseEtichette) {
  return formatta("il documento %s il dump di un altro file dati: %s in %u stanze su %u i comandi non sono quelli di "
                  "questo file dati; serve il documento fatto da questo file dati (o il file dati da cui viene il "
                  "documento)",
                  "è",
                  stesseEtichette ? "le etichette delle stanze sono le stesse, ma"
                                  : "molte etichette delle stanze sono le stesse, ma",
                  diverse, giudicate);
}

// Most stanzas differ: at least two of those judged, and more than half.
bool perlopiuDiverse(uint32_t diverse, uint32_t giudicate) { return diverse >= 2 && 2 * diverse > giudicate; }

bool comandiDiUnAltroFile(RaccoltaProblemi& v, const Impronta& imp,
                          std::span<const std::pair<uint32_t, uint32_t>> coppie, std::span<uint8_t> libero) {
  const MarchePerNumero marche(v, imp, libero);
  std::vector<Rinviato> scartati;  // what each stanza would tell: not told here
  uint32_t giudicate = 0, diverse = 0;
  for (const auto& [i, j] : coppie) {
    if (v.stanze()[i].posFine == std::string_view::npos) continue;  // cut short: an error of its own
    const GiudizioStanza e = comandiStanza(v, i, imp, imp.stanze[j], marche, scartati);
    giudicate += e.giudicata;
    diverse += e.diversa;
    scartati.clear();
  }
  if (!perlopiuDiverse(diverse, giudicate)) return false;
  v.errore(0, messaggioAltroFile(diverse, giudicate, false));
  return true;
}

}  // namespace

ConfrontoConDati confronta(RaccoltaProblemi& v, const Impronta* imp, const uint8_t* areaDati, const uint8_t* areaDoc,
                           std::span<uint8_t> libero) {
  ConfrontoConDati esito;
  if (!imp) {
    accoppiamenti(v);
    return esito;
  }
  esito.fatto = true;
  esito.stanzeDati = static_cast<uint32_t>(imp->stanze.size());
  // Stanzas that are not the data file's are the root cause: their ptr and
  // ref elements are not told one by one as well.
  esito.appartiene = stesseStanze(v, *imp, libero);
  if (!esito.appartiene) {
    v.scartaRiferimentiOltreLimite();
    return esito;
  }
  const MarchePerNumero marche(v, *imp, libero);
  // Every stanza's commands first: whether the document is the dump of this
  // data file shows only once they all are compared.
  std::vector<Rinviato> rinviati;
  uint32_t giudicate = 0, diverse = 0, cambiati = 0;
  std::vector<char> diversa(v.stanze().size(), 0);
  std::vector<Tratto> tratti;  // a stanza's runs of text (kept to spare their allocations)
  for (size_t i = 0; i < v.stanze().size(); ++i) {
    const StanzaDoc& s = v.stanze()[i];
    const StanzaImpronta& d = imp->stanze[i];
    if (s.posFine == std::string_view::npos) continue;  // cut short: already an error
    const size_t primoRinviato = rinviati.size();
    const GiudizioStanza e = comandiStanza(v, static_cast<uint32_t>(i), *imp, d, marche, rinviati);
    giudicate += e.giudicata;
    if (!e.diversa) cambiati += e.cambiati;
    if (e.diversa) {
      // One line for the stanza instead of one per command.
      ++diverse;
      diversa[i] = 1;
      rinviati.resize(primoRinviato);
      rinviati.push_back({s.pos, true,
                          formatta("i comandi della stanza %.2X%.2X non sono quelli che il file dati ha in questa "
                                  "stanza: dei suoi %u comandi con un valore il documento ne ha %u, nello stesso "
                                  "ordine; forse la stanza viene dal dump di un altro file dati",
                                  s.etichetta[0], s.etichetta[1], e.conOperandi, e.ritrovati)});
    }
    // A stanza the read-back found to be the data file's has its text.
    if (s.comeNelFile) continue;
    v.trattiDi(static_cast<uint32_t>(i), tratti);
    const Tratto* dati = imp->tratti.data();
    if (!stessoTesto(areaDoc, tratti.data(), tratti.data() + tratti.size(), areaDati, dati + d.primoTratto,
                     dati + d.fineTratti))
      ++esito.stanzeModificate;
  }
  if (perlopiuDiverse(diverse, giudicate)) {
    // The same labels, but most stanzas' commands are another scene's.
    v.errore(0, messaggioAltroFile(diverse, giudicate, true));
    v.scartaRiferimentiOltreLimite();
    esito.appartiene = false;
    return esito;
  }
  esito.comandiCambiati = cambiati;
  for (Rinviato& r : rinviati) {
    if (r.errore) v.errore(r.pos, std::move(r.messaggio));
    else v.avviso(r.pos, std::move(r.messaggio));
  }
  puntatori(v, *imp, marche, diversa);
  return esito;
}

}  // namespace vl2dump
