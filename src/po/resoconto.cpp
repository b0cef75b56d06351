/*
 * Turns the problems of a PO file and of the document made from it into rows that carry PO places,
 * and sums the counts of both sources for the summary and for the insert's go-ahead.
 */
#include "po/resoconto.h"

#include "comune/testo.h"

namespace vl2dump {

namespace {

constexpr std::string_view AVVISO = "avviso: ";

// Reads the running counters, which include problems dropped from the kept list, so a total can
// exceed the rows in propri.
size_t contaPo(const TraduzionePo& t, Gravita g) {
  return g == Gravita::Errore ? t.problemi.errori() : t.problemi.avvisi();
}

}  // namespace

ProblemiDelFile problemiDelPo(const Esame& v, const TraduzionePo& t) {
  ProblemiDelFile p;
  p.propri.reserve(t.problemi.size());
  // These messages get their warning prefix here; the document's may already start with it.
  for (const ProblemaPo& q : t.problemi)
    p.propri.push_back({0, q.ordine, q.luogo.riga, q.luogo.colonna, q.gravita,
                        (q.gravita == Gravita::Avviso ? std::string(AVVISO) : std::string()) + q.messaggio});
  // The document's problems (at most MOSTRATI), at their entry's place,
  // with its key.
  p.documento.reserve(v.raccolta.problemi().size());
  std::string chiave;
  for (const Problema& q : v.raccolta.problemi()) {
    const LuogoPo l = t.luogo(q.pos, chiave);
    std::string m = q.messaggio;
    // The key goes after a warning's prefix: "avviso: x" at 0001:2 becomes "avviso: voce 0001:2:
    // x".
    if (!chiave.empty()) m.insert(m.starts_with(AVVISO) ? AVVISO.size() : 0, "voce " + chiave + ": ");
    p.documento.push_back({q.pos, q.ordine, l.riga, l.colonna, q.gravita, std::move(m)});
  }
  p.errori = v.errori() + contaPo(t, Gravita::Errore);
  p.avvisi = v.avvisi() + contaPo(t, Gravita::Avviso);
  return p;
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

// The same sum as problemiDelPo's errori, without building any row.
size_t erroriPo(const Esame& v, const TraduzionePo& t) { return v.errori() + contaPo(t, Gravita::Errore); }

}  // namespace vl2dump
