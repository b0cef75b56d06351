// VL2dump: moves the script text of a Velmora 2 data file into an editable
// dump document (-e) and puts an edited document back (-c).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "common/platform.h"
#include "common/result.h"
#include "dump/dumper.h"
#include "insert/inserter.h"
#include "insert/verifier.h"

namespace {

const char BANNER[] = "Velmora 2 text dumper/inserter 0.1Beta9a";

[[noreturn]] void uso() {
  std::printf(
      "%s - USO:\n"
      "VL2dump -e origine.dat destinazione.txt\n"
      "VL2dump -c origine.txt destinazione.dat (file originale non tradotto)\n"
      "\n"
      "-e estrae il testo del file .dat in un documento modificabile;\n"
      "-c reinserisce il documento tradotto nel file .dat originale.\n"
      "VL2dump -v documento.txt originale.dat controlla il documento senza scrivere\n"
      "nulla: ogni problema con riga e colonna, poi un riepilogo.\n"
      "Strumento libero per i traduttori di Velmora 2.\n"
      "\n",
      BANNER);
  std::exit(1);
}

[[noreturn]] void nonApribile(const char* percorso) {
  std::printf("Impossibile aprire %s\n", piattaforma::perConsole(percorso).c_str());
  std::exit(2);
}

// The program proper, with the arguments as UTF-8 strings (see platform.h).
int esegui(int argc, char** argv) {
  VLM2_azzeraStato();
  if (argc != 4) uso();

  const char* origine = argv[2];
  const char* destinazione = argv[3];
  FILE* sorgente = nullptr;
  int esito;

  if (piattaforma::ugualeSenzaMaiuscole(argv[1], "-e")) {
    sorgente = piattaforma::apriBinario(origine);
    if (!sorgente) nonApribile(origine);
    FILE* documento = piattaforma::apriTesto(destinazione, true);
    if (!documento) {
      std::fclose(sorgente);
      nonApribile(destinazione);
    }
    const std::string nomeLog = std::string(origine) + ".log";
    logs = piattaforma::apriTesto(nomeLog.c_str(), true);
    if (!logs) {
      std::fclose(documento);
      std::fclose(sorgente);
      nonApribile(nomeLog.c_str());
    }
    esito = VLM2_dumpa(sorgente, documento);
  } else if (piattaforma::ugualeSenzaMaiuscole(argv[1], "-c")) {
    sorgente = piattaforma::apriTesto(origine, false);
    if (!sorgente) nonApribile(origine);
    FILE* dat = piattaforma::apriBinario(destinazione);
    if (!dat) {
      std::fclose(sorgente);
      nonApribile(destinazione);
    }
    std::fclose(dat);  // only proves the data file can be opened
    esito = VLM2_inserisci(sorgente, destinazione);
  } else if (piattaforma::ugualeSenzaMaiuscole(argv[1], "-v")) {
    return VLM2_verifica(origine, destinazione);
  } else {
    uso();  // neither switch: nothing to run, nothing opened
  }

  std::fclose(sorgente);

  switch (esito) {
    case ESITO_OK:
      std::printf("%s - Operazione riuscita\n", BANNER);
      return 0;
    case ESITO_FERMATO:
      return 1;  // the reason is already on the console
    case ESITO_MEMORIA:
      std::printf("Errore nell'allocazione della memoria");
      break;
    case ESITO_LETTURA:
      std::printf("Impossibile leggere il file %s", piattaforma::perConsole(origine).c_str());
      break;
    case ESITO_VERSIONE:
      std::printf("Il file %s non %s un dump di questa versione", piattaforma::perConsole(origine).c_str(),
                  piattaforma::eGrave);
      break;
    default:
      std::printf("%d Impossibile scrivere il file %s", esito, piattaforma::perConsole(destinazione).c_str());
      break;
  }
  std::printf(" - Operazione non riuscita\n");
  return 2;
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
