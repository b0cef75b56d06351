#pragma once
// The page for the team (-v ... --rapporto stato.html): what a check run
// knows, gathered as plain data, and the one writer of the page.
//
// The model holds only what the page shows; the check run fills it (single
// file or folder), the writer turns it into one self-contained HTML page.
// Every text in it is UTF-8 as the console gets it (paths, messages, the
// characters of a text); the writer escapes all of it.

#include <string>
#include <string_view>
#include <vector>

#include "comune/esito.h"
#include "revisione/revisione.h"

namespace vl2dump {

// One file of the run: one bar and one row of the page's table.
struct FileDelRapporto {
  std::string nome;       // as the console names it (the document, or the data file when it has none)
  std::string unita;      // what the counts count, plural: "stanze" (a document), "voci" (a PO file)
  bool conteggi = false;  // the counts below were taken (the file's check got that far)
  unsigned long tradotti = 0, fuzzy = 0, originali = 0;  // translated, fuzzy, still as in the original
  unsigned long errori = 0, avvisi = 0;
  std::string nota;  // what the folder table's last column says ("manca il file dati"...), or empty
};

// A problem or a warning, at its place in its file. Line and column 0: the
// file as a whole (a data file missing, a file that could not be read).
struct ProblemaDelRapporto {
  bool errore = true;  // an error; else a warning
  std::string file;
  unsigned long riga = 0, colonna = 0;
  std::string messaggio;  // without the "avviso: " the console puts before a warning
};

// A text that does not fit the game's box: TestoFuori, the checks' own
// result (revisione/revisione.h), drawn as it is.

// The limits learnt for one kind of box.
struct LimiteAppreso {
  std::string tipo;  // "testo", "scelta"...
  unsigned larghezza = 0, altezza = 0;
  std::string origine;  // where they come from: "dal testo originale", "da --larghezza"...
};

struct Rapporto {
  std::string titolo;     // what was checked: "Verifica di scena01.txt", "Verifica della cartella documenti"
  bool cartella = false;  // a folder run
  std::vector<FileDelRapporto> file;
  std::vector<ProblemaDelRapporto> problemi;  // in the order found; the page groups them by file, errors first
  std::vector<TestoFuori> fuori;
  std::vector<LimiteAppreso> limiti;
  std::vector<std::string> riepilogo;  // the console's summary lines (without their line ends)
};

// Adds the problem lines a check printed for the file `nome`, each
// "nome:RIGA:COLONNA: messaggio" (a warning's message starting "avviso: ");
// a line of that file without a place ("nome: altri 3 problemi non
// mostrati...") goes to the summary lines.
void aggiungiRigheProblemi(Rapporto& r, const std::string& nome, std::string_view righe);

// Adds text lines (one or more, each ending with a line feed) to the summary.
void aggiungiRiepilogo(Rapporto& r, std::string_view righe);

// The page, every line ending in CR LF.
std::string paginaRapporto(const Rapporto& r);

// Whether the file at `percorso` may take a new page: nothing is there, an
// empty file, or a page this program wrote (its generator line near the
// start). Anything else is refused with RapportoEsistente (file: the page,
// altro: `controllato`, what the run checks) before anything is written.
Risultato controllaRapporto(const std::string& percorso, const std::string& controllato);

// Writes the page to `percorso` the safe way (a temporary file beside it,
// synced, then renamed over it), after the check above once more.
Risultato scriviRapporto(const std::string& percorso, const std::string& controllato, const Rapporto& r);

}  // namespace vl2dump
