/*
 * Maps an outcome to an exit status and a console message, both read from the table row that
 * voce() finds. messaggio() converts the row's text with perConsole() first, then fills in the
 * path and the error count in one pass. Nothing is printed or stored here; callers receive a
 * number or a new string.
 */
#include "common/esito.h"

#include "common/platform.h"
#include "formato/versione.h"

namespace {

// Every outcome with its exit status and its console text. "%s" in a text is
// the file the result names, "%n" the count of errors ("1 errore", "3
// errori"); texts are UTF-8 and go through perConsole().
struct VoceEsito {
  Esito esito;
  int stato;
  const char* testo;
};

constexpr VoceEsito ESITI[] = {
    {Esito::Ok, 0, VL2DUMP_BANNER " - Operazione riuscita\n"},
    {Esito::Memoria, 2, "Errore nell'allocazione della memoria - Operazione non riuscita\n"},
    {Esito::Fermato, 1, ""},
    {Esito::Lettura, 2, "Impossibile leggere il file %s - Operazione non riuscita\n"},
    {Esito::Versione, 2, "Il file %s non \xC3\xA8 un dump di questa versione - Operazione non riuscita\n"},
    {Esito::ScritturaDocumento, 2, "4 Impossibile scrivere il file %s - Operazione non riuscita\n"},
    {Esito::ScritturaLog, 2, "5 Impossibile scrivere il file %s - Operazione non riuscita\n"},
    {Esito::Apertura, 2, "Impossibile aprire %s\n"},
    {Esito::Uso, 1,
     VL2DUMP_BANNER
     " - USO:\n"
     "VL2dump -e origine.dat destinazione.txt\n"
     "VL2dump -c origine.txt destinazione.dat (file originale non tradotto)\n"
     "\n"
     "-e estrae il testo del file .dat in un documento modificabile;\n"
     "-c reinserisce il documento tradotto nel file .dat originale.\n"
     "Con --utf8 (VL2dump -e --utf8 origine.dat destinazione.txt) il documento\n"
     "\xC3\xA8 scritto in UTF-8 invece che in Windows-1252.\n"
     "VL2dump -v documento.txt originale.dat controlla il documento senza scrivere\n"
     "nulla: ogni problema con riga e colonna, poi un riepilogo.\n"
     "Strumento libero per i traduttori di Velmora 2.\n"
     "\n"},
    {Esito::Rifiutato, 1, "Il file dati %s non \xC3\xA8 stato modificato: %n nel documento, da correggere prima di inserirlo\n"},
    {Esito::Verificato, 0, ""},
    {Esito::ConProblemi, 1, ""},
};

const VoceEsito& voce(Esito e) {
  for (const VoceEsito& v : ESITI)
    if (v.esito == e) return v;
  return ESITI[1];  // not reached: every outcome has its entry
}

}  // namespace

int statoUscita(Esito e) { return voce(e).stato; }

std::string perConsole(std::string_view testo) {
  std::string s;
  s.reserve(testo.size());
  for (size_t i = 0; i < testo.size(); ++i) {
    // Near the end compare() sees only the bytes that are left, so a lone final C3 does not match
    // and is copied as it is.
    if (testo.compare(i, 2, "\xC3\xA8") == 0) {
      s += piattaforma::eGrave;
      ++i;
    } else {
      s += testo[i];
    }
  }
  return s;
}

std::string messaggio(const Risultato& r) {
  // Only the fixed text is converted here; the path gets its own conversion when it is inserted,
  // so neither is converted twice.
  const std::string testo = perConsole(voce(r.esito).testo);
  std::string s;
  // The scan runs over the template, not over the result: a file named "a%n.dat" keeps its "%n",
  // because inserted text is never searched again.
  for (size_t i = 0; i < testo.size(); ++i) {
    if (testo.compare(i, 2, "%s") == 0) {
      s += piattaforma::perConsole(r.file);
      ++i;
    } else if (testo.compare(i, 2, "%n") == 0) {
      // Only 1 takes the singular, so a count of 0 gives "0 errori".
      s += std::to_string(r.conteggio) + (r.conteggio == 1 ? " errore" : " errori");
      ++i;
    } else {
      s += testo[i];
    }
  }
  return s;
}
