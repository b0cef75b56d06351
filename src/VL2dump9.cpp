// VL2dump: moves the script text of a Velmora 2 data file into an editable
// dump document (-e), puts an edited document back (-c) and checks one
// before it goes back (-v); the same for two folders of them, and what a
// file or folder dropped on the exe asks for.

#include "comandi/riga_di_comando.h"
#include "comandi/cartelle.h"
#include "comandi/console.h"
#include "comune/esito.h"
#include "piattaforma/finestra.h"
#include "piattaforma/memoria.h"
#ifdef _WIN32
#include "piattaforma/argomenti.h"
#endif

namespace {

using namespace vl2dump;

// The program proper, with the arguments as UTF-8 strings (see
// piattaforma/argomenti.h): the switch picks the run, whose result becomes
// one console text and the exit status. A command line that is none of these
// runs nothing and opens nothing: the usage text (see comandi/riga_di_comando.h).
int esegui(int argc, char** argv) {
  preparaMemoriaDelProcesso();
  ConsoleStandard console;
  Risultato r = Esito::Uso;
  const RigaDiComando riga = leggiRigaDiComando(argc, argv);
  switch (riga.comando) {
    case Comando::Dump:
    case Comando::Inserimento:
    case Comando::Verifica: r = comandoFileOCartelle(riga, console); break;
    case Comando::UnArgomento: r = comandoUnArgomento(riga.primo, console); break;
    case Comando::Uso:
      if (!riga.valoreSbagliato.empty()) r = Risultato(Esito::UsoValoreOpzione, riga.valoreSbagliato);
      break;
  }
  console.scrivi(messaggio(r));
  // Started from Explorer, the window would close before a line is read.
  attendiSeFinestraPropria("Premi un tasto per chiudere questa finestra.\n");
  return statoUscita(r.esito);
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line as UTF-16 (wmain, linked with
// -municode): only that form carries every letter of a name like città.dat.
int wmain(int argc, wchar_t** argv) {
  vl2dump::ArgomentiUtf8 argomenti(argc, argv);
  return esegui(argomenti.argc(), argomenti.argv());
}
#else
int main(int argc, char** argv) { return esegui(argc, argv); }
#endif
