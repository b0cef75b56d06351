// VL2dump: moves the script text of a Velmora 2 data file into an editable
// dump document (-e), puts an edited document back (-c) and checks one
// before it goes back (-v).

#include "comandi/comandi.h"
#include "common/console.h"
#include "common/esito.h"
#include "common/platform.h"

namespace {

// The program proper, with the arguments as UTF-8 strings (see platform.h):
// the switch picks the run, whose result becomes one console text and the
// exit status. A switch that is none of the three runs nothing and opens
// nothing: the usage text.
int esegui(int argc, char** argv) {
  ConsoleStandard console;
  Risultato r = Esito::Uso;
  if (argc == 4) {
    const char* sorgente = argv[2];
    const char* destinazione = argv[3];
    if (piattaforma::ugualeSenzaMaiuscole(argv[1], "-e")) r = comandoDump(sorgente, destinazione, console);
    else if (piattaforma::ugualeSenzaMaiuscole(argv[1], "-c")) r = comandoInserimento(sorgente, destinazione, console);
    else if (piattaforma::ugualeSenzaMaiuscole(argv[1], "-v")) r = comandoVerifica(sorgente, destinazione, console);
  }
  console.scrivi(messaggio(r));
  return statoUscita(r.esito);
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line as UTF-16 (wmain, linked with
// -municode): only that form carries every letter of a name like città.dat.
int wmain(int argc, wchar_t** argv) {
  piattaforma::ArgomentiUtf8 argomenti(argc, argv);
  return esegui(argomenti.argc(), argomenti.argv());
}
#else
int main(int argc, char** argv) { return esegui(argc, argv); }
#endif
