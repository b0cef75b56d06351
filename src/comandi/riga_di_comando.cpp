#include "comandi/riga_di_comando.h"

#include "comune/testo.h"
#include "tipi/tipi_documento.h"
#include "piattaforma/maiuscole.h"

namespace vl2dump {

namespace {

bool eUtf8(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_UTF8); }
// An option of the dump: --utf8, or the option of a kind of document.
bool eOpzioneDump(const char* a) { return eUtf8(a) || tipoDellOpzione(a); }
bool eRapporto(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_RAPPORTO); }
bool eLarghezza(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_LARGHEZZA); }
bool eRighe(const char* a) { return ugualeSenzaMaiuscole(a, OPZIONE_RIGHE); }
bool eOpzioneRiquadro(const char* a) { return eLarghezza(a) || eRighe(a); }
bool eOpzione(const char* a) { return eOpzioneDump(a) || eRapporto(a) || eOpzioneRiquadro(a); }

// The dump's options as they are taken, each at most once: a second one
// (or a second kind of document) is a usage error.
struct OpzioniPrese {
  OpzioniDump opzioni;
  bool utf8 = false, tipo = false;

  bool prendi(const char* a) {
    if (eUtf8(a)) {
      if (utf8) return false;
      utf8 = opzioni.utf8 = true;
      return true;
    }
    if (tipo) return false;
    tipo = true;
    opzioni.tipo = tipoDellOpzione(a)->tipo;
    return true;
  }
};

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
    OpzioniPrese prese;
    while (n > 2 && eOpzioneDump(percorsi[0])) {
      if (!prese.prendi(percorsi[0])) return r;
      ++percorsi;
      --n;
    }
    while (n > 2 && eOpzioneDump(percorsi[n - 1])) {
      if (!prese.prendi(percorsi[n - 1])) return r;
      --n;
    }
    r.opzioni = prese.opzioni;
  }
  if (comando != Comando::Dump) {
    // "--larghezza N" and "--righe M" (-c and -v) and "--rapporto
    // pagina.html" (-v), before the paths and after them, each once.
    size_t* const presi[2] = {&r.revisione.larghezza, &r.revisione.righe};
    const auto prendi = [&](char** a) {
      if (eRapporto(a[0])) {
        if (comando != Comando::Verifica || r.rapporto || eOpzione(a[1]) || a[1][0] == '\0') return false;
        r.rapporto = a[1];
        return true;
      }
      size_t& preso = *presi[eRighe(a[0]) ? 1 : 0];
      if (preso) return false;
      if ((preso = valoreRiquadro(a[1])) == 0) r.valoreSbagliato = std::string(a[0]) + " " + a[1];
      return preso != 0;
    };
    const auto coppia = [](const char* a) { return eOpzioneRiquadro(a) || eRapporto(a); };
    while (n > 3 && coppia(percorsi[0])) {
      if (!prendi(percorsi)) return r;
      percorsi += 2;
      n -= 2;
    }
    while (n > 3 && coppia(percorsi[n - 2])) {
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
