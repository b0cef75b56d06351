#include "verifica/confronto.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/platform.h"
#include "verifica/impronta.h"
#include "verifica/raccolta.h"

namespace {

unsigned long riga(const RaccoltaProblemi& v, size_t pos) { return static_cast<unsigned long>(v.righe()(pos).riga); }

// The document's own ptr and ref elements, each number with its partner and
// used once. Used where there is no data file's dump to compare with.
void accoppiamenti(RaccoltaProblemi& v) {
  std::map<uint16_t, size_t> primoPtr, primoRef;
  for (const Marca& e : v.puntatori()) primoPtr.emplace(e.num, e.pos);
  for (const Marca& e : v.riferimenti()) primoRef.emplace(e.num, e.pos);
  for (const Marca& e : v.puntatori()) {
    const size_t primo = primoPtr[e.num];
    if (primo != e.pos)
      v.errore(e.pos, formato("un altro <ptr num=\"%.4X\"> si trova alla riga %lu: ogni puntatore ha un numero suo",
                              e.num, riga(v, primo)));
    if (!primoRef.count(e.num))
      v.errore(e.pos, formato("il puntatore <ptr num=\"%.4X\"> non ha un <ref> con lo stesso numero", e.num));
  }
  for (const Marca& e : v.riferimenti()) {
    const size_t primo = primoRef[e.num];
    if (primo != e.pos)
      v.errore(e.pos, formato("un altro <ref num=\"%.4X\"> si trova alla riga %lu: il puntatore userebbe solo "
                              "l'ultimo",
                              e.num, riga(v, primo)));
    if (!primoPtr.count(e.num))
      v.errore(e.pos, formato("il riferimento <ref num=\"%.4X\"> non ha un <ptr> con lo stesso numero", e.num));
  }
}

// The stanza labels, in order, must be the data file's.
bool stesseStanze(RaccoltaProblemi& v, const Impronta& imp, size_t base) {
  const piattaforma::Lista<StanzaDoc>& doc = v.stanze();
  const size_t comuni = std::min(doc.size(), imp.stanze.size());
  for (size_t i = 0; i < comuni; ++i) {
    const StanzaDoc& s = doc[i];
    const StanzaImpronta& d = imp.stanze[i];
    if (!s.etichettaNota || (s.etichetta[0] == d.etichetta[0] && s.etichetta[1] == d.etichetta[1])) continue;
    v.errore(s.pos, formato("la stanza %.2X%.2X non %s quella del file dati, che al suo posto ha la stanza %.2X%.2X: "
                            "il documento non %s il dump di questo file dati",
                            s.etichetta[0], s.etichetta[1], piattaforma::eGrave, d.etichetta[0], d.etichetta[1],
                            piattaforma::eGrave));
    return false;
  }
  if (doc.size() > imp.stanze.size()) {
    v.errore(doc[imp.stanze.size()].pos,
             formato("il file dati ha %s: questa e le seguenti non sono sue, il documento non %s il dump di questo "
                     "file dati",
                     quanti(static_cast<unsigned long>(imp.stanze.size()), "stanza", "stanze").c_str(),
                     piattaforma::eGrave));
    return false;
  }
  if (doc.size() < imp.stanze.size()) {
    v.errore(base, formato("il file dati ha %s, il documento %lu: il documento non %s il dump di questo file dati",
                           quanti(static_cast<unsigned long>(imp.stanze.size()), "stanza", "stanze").c_str(),
                           static_cast<unsigned long>(doc.size()), piattaforma::eGrave));
    return false;
  }
  return true;
}

// How far ahead the command elements of a stanza are searched for the next
// one that both sides share: a few added or removed commands in a row are
// told as such, anything longer as commands that differ.
constexpr uint32_t FINESTRA = 8;

// The command elements of one stanza, the document's against the data
// file's: every one added, removed or changed is a warning at its place.
void comandiStanza(RaccoltaProblemi& v, uint32_t indice, const Impronta& imp, const StanzaImpronta& d) {
  const StanzaDoc s = v.stanze()[indice];
  // Warnings added to `v` while the loop runs leave its commands where they
  // are.
  const ComandoDoc* doc = v.comandi().data() + s.primoComando;
  const ComandoScritto* dati = imp.comandi.data() + d.primoComando;
  const uint32_t nDoc = s.fineComandi - s.primoComando, nDati = d.fineComandi - d.primoComando;
  // The places of the stanza's ptr and ref elements, in order: found only
  // when a command is missing (both lists are in stanza order).
  std::vector<size_t> marche;
  bool marcheTrovate = false;
  auto trovaMarche = [&] {
    marcheTrovate = true;
    auto perStanza = [&](const piattaforma::Lista<Marca>& tutte) {
      auto primaDi = [](const Marca& m, uint32_t i) { return m.stanza < i; };
      for (auto m = std::lower_bound(tutte.begin(), tutte.end(), indice, primaDi);
           m != tutte.end() && m->stanza == indice; ++m)
        marche.push_back(m->pos);
    };
    perStanza(v.puntatori());
    perStanza(v.riferimenti());
    std::sort(marche.begin(), marche.end());
  };
  // Where a command missing from the document belongs: at the first element
  // after the command before it, or at the stanza's end.
  auto dove = [&](uint32_t i) {
    if (!marcheTrovate) trovaMarche();
    const size_t dopo = i > 0 ? doc[i - 1].pos : s.pos;
    size_t luogo = i < nDoc ? doc[i].pos : s.posFine;
    const auto m = std::upper_bound(marche.begin(), marche.end(), dopo);
    if (m != marche.end() && *m < luogo) luogo = *m;
    return luogo;
  };
  auto aggiunto = [&](uint32_t i) {
    v.avviso(doc[i].pos, formato("%s aggiunto: il file dati qui non ha questo comando",
                                 testoComando(doc[i].comando).c_str()));
  };
  auto tolto = [&](uint32_t i, uint32_t j) {
    v.avviso(dove(i), formato("qui il file dati ha %s, che nel documento manca", testoComando(dati[j]).c_str()));
  };
  uint32_t i = 0, j = 0;
  while (i < nDoc && j < nDati) {
    if (doc[i].comando == dati[j]) {
      ++i, ++j;
      continue;
    }
    uint32_t k = 1;
    for (; k <= FINESTRA; ++k) {
      if (j + k < nDati && doc[i].comando == dati[j + k]) {
        for (uint32_t t = 0; t < k; ++t) tolto(i, j + t);
        j += k;
        break;
      }
      if (i + k < nDoc && doc[i + k].comando == dati[j]) {
        for (uint32_t t = 0; t < k; ++t) aggiunto(i + t);
        i += k;
        break;
      }
    }
    if (k <= FINESTRA) continue;
    v.avviso(doc[i].pos, formato("%s: nel file dati qui c'%s %s", testoComando(doc[i].comando).c_str(),
                                 piattaforma::eGrave, testoComando(dati[j]).c_str()));
    ++i, ++j;
  }
  for (; i < nDoc; ++i) aggiunto(i);
  for (; j < nDati; ++j) tolto(nDoc, j);
}

// The document's ptr (or ref) elements grouped by number, each group in
// document order: counted, then placed in one array (no list per number).
class PerNumero {
 public:
  explicit PerNumero(size_t numeri) : inizio_(numeri + 1, 0) {}
  void conta(const Marca& m) { ++inizio_[m.num + 1]; }
  // After every conta: places the elements that `preso` accepts.
  template <class Preso>
  void disponi(const piattaforma::Lista<Marca>& tutte, Preso preso) {
    for (size_t n = 1; n < inizio_.size(); ++n) inizio_[n] += inizio_[n - 1];
    marche_.resize(inizio_.back());
    std::vector<uint32_t> libero(inizio_.begin(), inizio_.end() - 1);
    for (const Marca& m : tutte)
      if (preso(m)) marche_[libero[m.num]++] = &m;
  }
  std::span<const Marca* const> operator[](size_t n) const {
    return {marche_.data() + inizio_[n], marche_.data() + inizio_[n + 1]};
  }

 private:
  piattaforma::Lista<uint32_t> inizio_;
  piattaforma::Lista<const Marca*> marche_;
};

// Every ptr and ref element of the data file's dump, once in the document
// with its type, and no other number.
void puntatori(RaccoltaProblemi& v, const Impronta& imp, size_t base) {
  const piattaforma::Lista<StanzaDoc>& stanze = v.stanze();
  auto inizioStanza = [&](uint32_t s) { return s < stanze.size() ? stanze[s].pos : base; };
  const size_t nPtr = imp.puntatori.size();
  // Per number: the document's ptr and ref elements, in document order.
  PerNumero ptrDoc(nPtr), refDoc(nPtr);
  for (const Marca& m : v.puntatori()) {
    if (m.num < nPtr) {
      ptrDoc.conta(m);
    } else {
      v.errore(m.pos, formato("il file dati non ha un puntatore con il numero %.4X: un <ptr> non si aggiunge e il "
                              "suo numero non si cambia",
                              m.num));
    }
  }
  for (const Marca& m : v.riferimenti()) {
    if (m.num < nPtr && imp.puntatori[m.num].nRef > 0) {
      refDoc.conta(m);
    } else {
      v.errore(m.pos, formato("il file dati non ha il riferimento <ref num=\"%.4X\">: un <ref> non si aggiunge e il "
                              "suo numero non si cambia",
                              m.num));
    }
  }
  ptrDoc.disponi(v.puntatori(), [&](const Marca& m) { return m.num < nPtr; });
  refDoc.disponi(v.riferimenti(), [&](const Marca& m) { return m.num < nPtr && imp.puntatori[m.num].nRef > 0; });
  for (size_t n = 0; n < nPtr; ++n) {
    const PuntatoreImpronta& p = imp.puntatori[n];
    const auto& ptr = ptrDoc[n];
    const auto& ref = refDoc[n];
    if (ptr.empty()) {
      v.errore(inizioStanza(p.stanza), formato("manca <ptr type=\"%.2X\" num=\"%.4X\"/>, che il file dati ha in "
                                               "questa stanza: va rimesso com'era",
                                               p.tipo, static_cast<unsigned>(n)));
    }
    for (size_t k = 0; k < ptr.size(); ++k) {
      if (k > 0)
        v.errore(ptr[k]->pos, formato("un altro <ptr num=\"%.4X\"> si trova alla riga %lu: ogni puntatore ha un "
                                      "numero suo",
                                      static_cast<unsigned>(n), riga(v, ptr[0]->pos)));
      if (ptr[k]->tipo != p.tipo)
        v.errore(ptr[k]->pos, formato("il puntatore <ptr num=\"%.4X\"> ha type=\"%.2X\" nel file dati, qui "
                                      "type=\"%.2X\"",
                                      static_cast<unsigned>(n), p.tipo, ptr[k]->tipo));
    }
    if (p.nRef == 0) {
      // The pointer aims at no item start in the data file: its dump has no
      // ref for it either, and the translator cannot mend that.
      if (!ptr.empty())
        v.avviso(ptr[0]->pos, formato("il puntatore <ptr num=\"%.4X\"> non ha un <ref>, come nel file dati (dove "
                                      "punta dentro un elemento): dopo l'inserimento vale 0",
                                      static_cast<unsigned>(n)));
      continue;
    }
    if (ref.empty()) {
      v.errore(inizioStanza(p.stanzaRef), formato("manca <ref type=\"%.2X\" num=\"%.4X\"/>, che il file dati ha in "
                                                  "questa stanza: senza, il puntatore non sa dove puntare",
                                                  p.tipo, static_cast<unsigned>(n)));
    }
    for (size_t k = 0; k < ref.size(); ++k) {
      if (k > 0) {
        std::string m = formato("un altro <ref num=\"%.4X\"> si trova alla riga %lu: il puntatore userebbe solo "
                                "l'ultimo",
                                static_cast<unsigned>(n), riga(v, ref[0]->pos));
        // Stanzas that share their bytes in the data file give its dump the
        // same ref more than once.
        if (k < p.nRef) v.avviso(ref[k]->pos, m + " (come nel file dati)");
        else v.errore(ref[k]->pos, m);
      }
      if (ref[k]->tipo != p.tipo)
        v.errore(ref[k]->pos, formato("il riferimento <ref num=\"%.4X\"> ha type=\"%.2X\" nel file dati, qui "
                                      "type=\"%.2X\"",
                                      static_cast<unsigned>(n), p.tipo, ref[k]->tipo));
    }
  }
}

}  // namespace

EsitoConfronto confronta(RaccoltaProblemi& v, const Impronta* imp, const uint8_t* areaDati, const uint8_t* areaDoc,
                         size_t base) {
  EsitoConfronto esito;
  if (!imp) {
    accoppiamenti(v);
    return esito;
  }
  esito.fatto = true;
  esito.stanzeDati = static_cast<uint32_t>(imp->stanze.size());
  esito.appartiene = stesseStanze(v, *imp, base);
  if (!esito.appartiene) {
    accoppiamenti(v);
    return esito;
  }
  for (size_t i = 0; i < v.stanze().size(); ++i) {
    const StanzaDoc& s = v.stanze()[i];
    const StanzaImpronta& d = imp->stanze[i];
    if (s.posFine == std::string_view::npos) continue;  // cut short: already an error
    comandiStanza(v, static_cast<uint32_t>(i), *imp, d);
    const Tratto* doc = v.tratti().data();
    const Tratto* dati = imp->tratti.data();
    if (!stessoTesto(areaDoc, doc + s.primoTratto, doc + s.fineTratti, areaDati, dati + d.primoTratto,
                     dati + d.fineTratti))
      ++esito.stanzeModificate;
  }
  puntatori(v, *imp, base);
  return esito;
}
