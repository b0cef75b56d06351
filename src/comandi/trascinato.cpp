#include <string>
#include <vector>

#include "comandi/cartelle.h"
#include "comandi/comandi.h"
#include "comandi/console.h"
#include "comune/testo.h"
#include "piattaforma/elenco.h"
#include "piattaforma/file.h"
#include "piattaforma/percorsi.h"
#include "tipi/tipi_documento.h"

namespace vl2dump {

namespace {

// One path, as Explorer hands over what is dropped on the exe (or a user
// types): told by what it is and by its extension, whatever the letter case.
// A path that is none of these gets the usage text after a line that says
// why.
Risultato unArgomento(const std::string& percorso, Console& console) {
  switch (tipoPercorso(percorso)) {
    case TipoPercorso::Cartella:
      // Documents and data files side by side; -v writes nothing.
      return comandoCartelle(Comando::Verifica, percorso, percorso, {}, console);
    case TipoPercorso::Nessuno:
      return {Esito::UsoNonEsiste, percorso};
    case TipoPercorso::File:
      break;
  }
  const std::string nome = nomeDi(percorso);
  const std::string base = senzaEstensione(nome);
  if (base.size() == nome.size()) return {Esito::UsoTipoSconosciuto, percorso};
  // The other file is beside this one, with the same base name.
  const std::string cartella = cartellaDi(percorso);
  // Written as given, not with the "./" of a name without a folder.
  const auto accanto = [&](const char* estensione) {
    const std::string trovato = fileNellaCartella(cartella, base + estensione);
    return percorso.substr(0, percorso.size() - nome.size()) + nomeDi(trovato);
  };

  if (conEstensione(nome, ESTENSIONE_DATI)) {
    const OpzioniDump opzioni;
    const std::string documento = accanto(estensioneDocumento(opzioni));
    // Whoever drops a file cannot have meant to lose another: an existing
    // document (a translation, perhaps) is never replaced, edited or not,
    // nor one whose name differs only in letter case; nor is a second
    // document made beside one of another kind, such as its PO file (-v of
    // the folder would refuse both).
    std::vector<std::string> esistenti{documento};
    for (const VoceTipo& v : tipiDocumento())
      if (v.tipo != opzioni.tipo) esistenti.push_back(accanto(v.estensione));
    for (const std::string& esistente : esistenti)
      if (esiste(esistente)) {
        Risultato r(Esito::DocumentoEsistente, percorso);
        r.altro = esistente;
        r.comando = Comando::Dump;
        return r;
      }
    Risultato r = comandoDump(percorso.c_str(), documento.c_str(), console, opzioni);
    if (r.ok()) console.scrivi("Documento scritto: " + documento + "\n");
    return r;
  }
  // A document of any kind (a PO file too, recognised by its content when
  // -v reads it). The check needs
  // the data file beside it: a document dropped on its own is told so.
  if (nomeDocumento(nome)) {
    const std::string dati = accanto(ESTENSIONE_DATI);
    if (!esiste(dati)) {
      Risultato r(Esito::DatiAccantoMancanti, dati);
      r.altro = percorso;
      r.comando = Comando::Verifica;
      return r;
    }
    return comandoVerifica(percorso.c_str(), dati.c_str(), console);
  }
  return {Esito::UsoTipoSconosciuto, percorso};
}

}  // namespace

Risultato comandoUnArgomento(const char* percorso, Console& console) {
  return senzaMemoriaEsaurita([&] { return unArgomento(percorso, console); });
}

}  // namespace vl2dump
