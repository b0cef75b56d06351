#include "comandi/argomenti.h"

#include "piattaforma/maiuscole.h"

namespace vl2dump {

namespace {

bool eUtf8(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_UTF8); }
bool ePo(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_PO); }
bool eOpzione(const char* a) { return eUtf8(a) || ePo(a); }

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
  if (comando == Comando::Dump) {
    // The options before the paths and after them.
    bool utf8 = false, po = false;
    const auto prendi = [&](const char* a) {
      bool& presa = eUtf8(a) ? utf8 : po;
      if (presa) return false;
      presa = true;
      return true;
    };
    while (n > 2 && eOpzione(percorsi[0])) {
      if (!prendi(percorsi[0])) return r;
      ++percorsi;
      --n;
    }
    while (n > 2 && eOpzione(percorsi[n - 1])) {
      if (!prendi(percorsi[n - 1])) return r;
      --n;
    }
    r.opzioni.utf8 = utf8;
    r.opzioni.po = po;
  }
  if (n != 2 || eOpzione(percorsi[0]) || eOpzione(percorsi[1])) return r;
  r.comando = comando;
  r.primo = percorsi[0];
  r.secondo = percorsi[1];
  return r;
}

}  // namespace vl2dump
