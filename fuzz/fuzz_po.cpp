// Arbitrary bytes as a PO file, read back against a small valid data file the
// way -c reads a translation: the document its entries make, every problem at
// a place inside the PO file, and the checks and the encoding of that
// document, and the import's own reading of the file against the full
// reading. Nothing may read or write out of bounds; a translation with no
// error gives a text block laid out as documented, whose dump, exported again,
// reads back to the same document.

#include <algorithm>

#include "comune.h"
#include "formato/sintassi_po.h"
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

// The import's reading of the file keeps what leggiPo reads of it, whether
// it reads an entry at once or line by line: the same problems, entries,
// texts, places of every msgstr byte, references.
void comeLaLettura(std::string_view po) {
  // (Room said for a few entries: the file may hold more, or fewer.)
  const FilePoLetto l = leggiPoPerImporto(po, 4);
  const FilePo f = leggiPo(po, false);
  VERIFICA(l.file.errori.size() == f.errori.size() && l.file.fine == f.fine &&
           l.file.charsetIlleggibile == f.charsetIlleggibile && l.voci.size() == f.voci.size());
  for (size_t i = 0; i < f.errori.size(); ++i)
    VERIFICA(l.file.errori[i].luogo == f.errori[i].luogo && l.file.errori[i].messaggio == f.errori[i].messaggio &&
             l.file.errori[i].voce == f.errori[i].voce);
  for (size_t i = 0; i < f.voci.size(); ++i) {
    const VoceLetta& a = l.voci[i];
    const VocePo& b = f.voci[i];
    VERIFICA(a.riga == b.riga && a.contesto == b.msgctxt.presente && a.plurale == b.msgidPlurale.presente &&
             a.fuzzy == b.haFlag("fuzzy") && a.intestazione == b.intestazione());
    VERIFICA(a.parolaContesto == b.msgctxt.parola && a.parolaId == b.msgid.parola &&
             a.parolaPlurale == b.msgidPlurale.parola && a.parolaStr == b.msgstr.parola);
    VERIFICA(l.testo(a.msgctxt) == b.msgctxt.testo && l.testo(a.msgid) == b.msgid.testo &&
             l.testo(a.msgstr.testo) == b.msgstr.testo);
    ContatoPo contato;
    for (size_t k = 0; k <= b.msgstr.testo.size(); ++k)
      VERIFICA(luogoMsgstr(l.tuttiITesti(), l.tappe, a.msgstr, k, contato) == b.msgstr.luogo(k));
    if (!a.contesto) {
      VERIFICA(a.riferimenti == b.riferimenti.size());
      for (size_t k = 0; k < a.riferimenti; ++k) VERIFICA(l.riferimenti[a.primoRiferimento + k] == b.riferimenti[k]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
  const std::string_view po(reinterpret_cast<const char*>(dati), n);
  comeLaLettura(po);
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
