/*
 * Turns the problems of a PO file and those of the document made from it into printed lines and
 * counts. righeProblemiPo merges both lists into one kind of row, maps document positions back to
 * places in the PO file, then sorts and prints the first rows. What it leaves out is worked out
 * from the totals of aggiuntaPo and of the Esame, less what was printed.
 */
#include "po/resoconto.h"

#include <algorithm>

#include "comune/testo.h"

namespace vl2dump {

namespace {

constexpr std::string_view AVVISO = "avviso: ";

struct Riga {
  LuogoPo luogo;
  size_t ordine;
  Gravita gravita;
  const std::string* testo;  // the message, the entry's key in it (not copied: there may be millions)
};

size_t contaPo(const TraduzionePo& t, Gravita g) {
  return static_cast<size_t>(
      std::count_if(t.problemi.begin(), t.problemi.end(), [g](const ProblemaPo& p) { return p.gravita == g; }));
}

}  // namespace

std::string righeProblemiPo(const Esame& v, const TraduzionePo& t, const std::string& nomePo) {
  std::vector<Riga> righe;
  righe.reserve(t.problemi.size() + v.raccolta.problemi().size());
  // The order number is the row's index, read before the push, so the PO file's problems hold 0 to
  // t.problemi.size() - 1; the choice of prefix at printing relies on this.
  for (const ProblemaPo& p : t.problemi) righe.push_back({p.luogo, righe.size(), p.gravita, &p.messaggio});
  // The document's problems (at most MOSTRATI), with their entry's key.
  std::vector<std::string> messaggi;
  messaggi.reserve(v.raccolta.problemi().size());
  std::string chiave;
  for (const Problema& p : v.raccolta.problemi()) {
    const LuogoPo l = t.luogo(p.pos, chiave);
    std::string m = p.messaggio;
    // The key goes in after the warning prefix, which must stay first: "avviso: x" in entry 0001:2
    // becomes "avviso: voce 0001:2: x".
    if (!chiave.empty()) m.insert(m.starts_with(AVVISO) ? AVVISO.size() : 0, "voce " + chiave + ": ");
    messaggi.push_back(std::move(m));
    // Severity and text are placeholders until the next loop, which finds document problem i at
    // row t.problemi.size() + i; righe must not be reordered before that.
    righe.push_back({l, righe.size(), Gravita::Errore, nullptr});
  }
  for (size_t i = 0, k = t.problemi.size(); i < messaggi.size(); ++i) {
    righe[k + i].testo = &messaggi[i];
    righe[k + i].gravita = v.raccolta.problemi()[i].gravita;
  }
  // The first MOSTRATI by place, in the order found at one place: only
  // those are sorted.
  const size_t mostrate = std::min(righe.size(), RaccoltaProblemi::MOSTRATI);
  // partial_sort is not stable, so the order number has to settle ties at one place.
  std::partial_sort(righe.begin(), righe.begin() + static_cast<ptrdiff_t>(mostrate), righe.end(),
                    [](const Riga& a, const Riga& b) {
                      if (a.luogo.riga != b.luogo.riga) return a.luogo.riga < b.luogo.riga;
                      return a.luogo.colonna != b.luogo.colonna ? a.luogo.colonna < b.luogo.colonna
                                                                : a.ordine < b.ordine;
                    });
  righe.resize(mostrate);
  std::string s;
  unsigned long errori = 0, avvisi = 0;
  for (const Riga& r : righe) {
    // A document warning has the prefix in its message already; only the PO file's own warnings
    // get it here.
    s += formatta("%s:%lu:%lu: %s%s\n", nomePo.c_str(), static_cast<unsigned long>(r.luogo.riga),
                  static_cast<unsigned long>(r.luogo.colonna),
                  r.ordine < t.problemi.size() && r.gravita == Gravita::Avviso ? std::string(AVVISO).c_str() : "",
                  r.testo->c_str());
    (r.gravita == Gravita::Errore ? errori : avvisi) += 1;
  }
  const AggiuntaRiepilogo a = aggiuntaPo(t);
  return s + altriProblemi(nomePo, static_cast<unsigned long>(v.errori() + a.errori) - errori,
                           static_cast<unsigned long>(v.avvisi() + a.avvisi) - avvisi);
}

AggiuntaRiepilogo aggiuntaPo(const TraduzionePo& t) {
  AggiuntaRiepilogo a;
  a.testo = ", voci: " + quanti(static_cast<unsigned long>(t.voci.tradotte), "tradotta", "tradotte") + ", " +
            formatta("%lu da rivedere (fuzzy), %lu da tradurre", static_cast<unsigned long>(t.voci.daRivedere),
                     static_cast<unsigned long>(t.voci.daTradurre));
  a.errori = contaPo(t, Gravita::Errore);
  a.avvisi = contaPo(t, Gravita::Avviso);
  return a;
}

size_t erroriPo(const Esame& v, const TraduzionePo& t) { return v.errori() + contaPo(t, Gravita::Errore); }

}  // namespace vl2dump
