// Arbitrary bytes as a PO file, read back against a small valid data file the
// way -c reads a translation: the document its entries make, every problem at
// a place inside the PO file, and the checks and the encoding of that
// document. Nothing may read or write out of bounds; a translation with no
// error gives a text block laid out as documented, whose dump, exported again,
// reads back to the same document.

#include <algorithm>

#include "comune.h"
#include "po/esporta.h"
#include "po/importa.h"
#include "verifica/esame.h"

using namespace vl2dump;

namespace {

const BloccoTesto& blocco() {
  static const BloccoTesto b = [] {
    BloccoTesto t;
    VERIFICA(analizzaBloccoTesto(fuzz::bloccoTraduzioni(), t) == Esito::Ok);
    return t;
  }();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
  const std::string_view po(reinterpret_cast<const char*>(dati), n);
  static const DumpPo sorgente = dumpPerPo(blocco(), true, false);
  const TraduzionePo t = traduzioneDaPo(po, sorgente, legameBlocco(blocco()));

  // Every place is inside the file: lines from 1 to one past the last.
  size_t righe = 1;
  for (size_t i = 0; i < n; ++i) righe += po[i] == '\n' || (po[i] == '\r' && (i + 1 == n || po[i + 1] != '\n'));
  for (const ProblemaPo& p : t.problemi) VERIFICA(p.luogo.riga >= 1 && p.luogo.riga <= righe + 1);
  // Places asked at a stride: each walks its piece of msgstr.
  std::string chiave;
  const size_t passo = std::max<size_t>(1, t.documento.testo.size() / 64);
  for (size_t pos = 0; pos <= t.documento.testo.size(); pos += passo) {
    const LuogoPo l = t.luogo(pos, chiave);
    VERIFICA(l.riga >= 1 && l.riga <= righe + 1 && l.colonna >= 1);
  }

  Esame v{Conversione(t.documento)};
  esamina(v, nullptr);
  const bool senzaErrori = v.errori() == 0 && std::none_of(t.problemi.begin(), t.problemi.end(), [](const ProblemaPo& p) {
                             return p.gravita == Gravita::Errore;
                           });
  if (!senzaErrori) return 0;
  VERIFICA(v.documento.dump && !v.documento.interrotto);
  VLM2_aggiornaPtr(v.documento.area.byte(), v.documento.puntatori);
  BloccoTesto nuovo;
  VERIFICA(analizzaBloccoTesto(nuovoBlocco(v), nuovo) == Esito::Ok);
  // The new block's own export, untouched, gives its own document back.
  DumpPo dump = dumpPerPo(nuovo, true, true);
  const std::string doc = dump.documento;
  const std::string esportato = esportaPo(nuovo, dump.unita, "x.dat", "x.txt");
  const TraduzionePo di = traduzioneDaPo(esportato, std::move(dump), legameBlocco(nuovo));
  VERIFICA(doc == documentoDelBlocco(nuovo) && di.documento.testo == doc && di.problemi.empty());
  return 0;
}
