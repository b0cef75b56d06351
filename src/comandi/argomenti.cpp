#include "comandi/argomenti.h"

#include "comune/testo.h"

namespace vl2dump {

namespace {

bool eUtf8(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_UTF8); }
bool ePo(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_PO); }
bool eLarghezza(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_LARGHEZZA); }
bool eRighe(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_RIGHE); }
bool eOpzioneRiquadro(const char* a) { return eLarghezza(a) || eRighe(a); }
bool eOpzione(const char* a) { return eUtf8(a) || ePo(a) || eOpzioneRiquadro(a); }

// The number of --larghezza or --righe: 1 to 999, digits only; 0 otherwise.
size_t valoreRiquadro(const char* v) {
  size_t n = 0;
  if (!*v) return 0;
  for (; *v; ++v) {
    if (*v < '0' || *v > '9') return 0;
    n = n * 10 + static_cast<size_t>(*v - '0');
    if (n > MASSIMO_OPZIONE_RIQUADRO) return 0;
  }
  return n;
}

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
  if (comando != Comando::Dump) {
    // --larghezza N and --righe M before the paths and after them.
    size_t* const presi[2] = {&r.revisione.larghezza, &r.revisione.righe};
    const auto prendi = [&](char** a) {
      size_t& preso = *presi[eRighe(a[0]) ? 1 : 0];
      if (preso) return false;
      if ((preso = valoreRiquadro(a[1])) == 0) r.valoreSbagliato = std::string(a[0]) + " " + a[1];
      return preso != 0;
    };
    while (n > 3 && eOpzioneRiquadro(percorsi[0])) {
      if (!prendi(percorsi)) return r;
      percorsi += 2;
      n -= 2;
    }
    while (n > 3 && eOpzioneRiquadro(percorsi[n - 2])) {
      if (!prendi(percorsi + n - 2)) return r;
      n -= 2;
    }
  }
  if (n != 2 || eOpzione(percorsi[0]) || eOpzione(percorsi[1])) return r;
  r.comando = comando;
  r.primo = percorsi[0];
  r.secondo = percorsi[1];
  return r;
}

}  // namespace vl2dump
