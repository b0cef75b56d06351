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
  std::string testo;  // the message, the entry's key in it
};

size_t contaPo(const TraduzionePo& t, Gravita g) {
  return static_cast<size_t>(
      std::count_if(t.problemi.begin(), t.problemi.end(), [g](const ProblemaPo& p) { return p.gravita == g; }));
}

}  // namespace

std::string righeProblemiPo(const Esame& v, const TraduzionePo& t, const std::string& nomePo) {
  std::vector<Riga> righe;
  for (const ProblemaPo& p : t.problemi)
    righe.push_back({p.luogo, righe.size(), p.gravita,
                     (p.gravita == Gravita::Avviso ? std::string(AVVISO) : std::string()) + p.messaggio});
  std::string chiave;
  for (const Problema& p : v.raccolta.problemi()) {
    const LuogoPo l = t.luogo(p.pos, chiave);
    std::string m = p.messaggio;
    if (!chiave.empty()) m.insert(m.starts_with(AVVISO) ? AVVISO.size() : 0, "voce " + chiave + ": ");
    righe.push_back({l, righe.size(), p.gravita, std::move(m)});
  }
  std::stable_sort(righe.begin(), righe.end(), [](const Riga& a, const Riga& b) {
    return a.luogo.riga != b.luogo.riga ? a.luogo.riga < b.luogo.riga : a.luogo.colonna < b.luogo.colonna;
  });
  if (righe.size() > RaccoltaProblemi::MOSTRATI) righe.resize(RaccoltaProblemi::MOSTRATI);
  std::string s;
  unsigned long errori = 0, avvisi = 0;
  for (const Riga& r : righe) {
    s += formatta("%s:%lu:%lu: %s\n", nomePo.c_str(), static_cast<unsigned long>(r.luogo.riga),
                  static_cast<unsigned long>(r.luogo.colonna), r.testo.c_str());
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
