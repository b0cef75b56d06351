#include "comandi/argomenti.h"

#include "comune/testo.h"

namespace vl2dump {

namespace {

bool eUtf8(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_UTF8); }

// A command line of one argument that is no switch: a path, as Explorer
// hands over a file or folder dropped on the exe. Anything else without a
// switch is the usage text.
RigaDiComando unArgomento(int argc, char** argv) {
  RigaDiComando r;
  if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0') {
    r.comando = Comando::UnArgomento;
    r.primo = argv[1];
  }
  return r;
}

}  // namespace

RigaDiComando leggiRigaDiComando(int argc, char** argv) {
  RigaDiComando r;
  if (argc < 2) return r;
  Comando comando;
  if (ugualeSenzaMaiuscole(argv[1], "-e")) comando = Comando::Dump;
  else if (ugualeSenzaMaiuscole(argv[1], "-c")) comando = Comando::Inserimento;
  else if (ugualeSenzaMaiuscole(argv[1], "-v")) comando = Comando::Verifica;
  else return unArgomento(argc, argv);

  char** percorsi = argv + 2;
  int n = argc - 2;
  if (comando == Comando::Dump && n == 3) {
    if (eUtf8(percorsi[0])) ++percorsi;
    else if (!eUtf8(percorsi[2])) return r;
    n = 2;
    r.opzioni.utf8 = true;
  }
  if (n != 2 || eUtf8(percorsi[0]) || eUtf8(percorsi[1])) return r;
  r.comando = comando;
  r.primo = percorsi[0];
  r.secondo = percorsi[1];
  return r;
}

}  // namespace vl2dump
