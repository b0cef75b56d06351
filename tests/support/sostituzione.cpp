// Loaded into the program under test with LD_PRELOAD by the fault tests: it
// stands for another program that replaces, removes or turns into a folder
// the data file while an insert is running, at the moment the new content
// has been written to its temporary file and is being flushed to disk (after
// the data file was read, before it is replaced).
//
//   VL2DUMP_PROVA_BERSAGLIO  the data file's path
//   VL2DUMP_PROVA_AZIONE     "rimuovi", "cartella", or the path of a file
//                            that is renamed over the data file
//
// It also stands for a disk that fails: every fsync() fails with the errno
// VL2DUMP_PROVA_FSYNC_ERRNO when that is set (28 is a full disk), or only
// the one numbered VL2DUMP_PROVA_FSYNC_NUMERO (from 1) when that is set too
// (a disk that fills up while a run writes several files), and the
// rename() numbered VL2DUMP_PROVA_RENAME_FALLITO (from 1, in the order the
// program calls them; renameat2() is one of them) fails with EIO, leaving
// both names as they were.
//
// And for a folder nobody may write to (a disc, a share, the game's folder
// under Program Files), which a test run as root cannot make with chmod:
// every temporary file the program tries to make in the folder
// VL2DUMP_PROVA_CARTELLA_PROTETTA fails with EACCES.

#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool fatto = false;
int rinominati = 0, sincronizzati = 0;

int veroRename(const char* da, const char* a) {
  using Rename = int (*)(const char*, const char*);
  static const Rename vero = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  return vero(da, a);
}

void sostituisci() {
  const char* bersaglio = std::getenv("VL2DUMP_PROVA_BERSAGLIO");
  const char* azione = std::getenv("VL2DUMP_PROVA_AZIONE");
  if (fatto || !bersaglio || !azione) return;
  fatto = true;
  if (std::strcmp(azione, "rimuovi") == 0) {
    ::unlink(bersaglio);
  } else if (std::strcmp(azione, "cartella") == 0) {
    ::unlink(bersaglio);
    ::mkdir(bersaglio, 0755);
  } else {
    veroRename(azione, bersaglio);
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync vero = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  sostituisci();
  const char* quale = std::getenv("VL2DUMP_PROVA_FSYNC_NUMERO");
  if (quale && ++sincronizzati != std::atoi(quale)) return vero(fd);
  if (const char* numero = std::getenv("VL2DUMP_PROVA_FSYNC_ERRNO")) {
    errno = std::atoi(numero);
    return -1;
  }
  return vero(fd);
}

extern "C" int mkstemps(char* modello, int suffisso) {
  using Mkstemps = int (*)(char*, int);
  static const Mkstemps vero = reinterpret_cast<Mkstemps>(dlsym(RTLD_NEXT, "mkstemps"));
  if (const char* protetta = std::getenv("VL2DUMP_PROVA_CARTELLA_PROTETTA")) {
    const size_t n = std::strlen(protetta);
    if (std::strncmp(modello, protetta, n) == 0 && modello[n] == '/' && !std::strchr(modello + n + 1, '/')) {
      errno = EACCES;
      return -1;
    }
  }
  return vero(modello, suffisso);
}

namespace {

// The rename numbered VL2DUMP_PROVA_RENAME_FALLITO, if this one is.
bool renameFallito() {
  const char* fallito = std::getenv("VL2DUMP_PROVA_RENAME_FALLITO");
  if (fallito && ++rinominati == std::atoi(fallito)) {
    errno = EIO;
    return true;
  }
  return false;
}

}  // namespace

extern "C" int rename(const char* da, const char* a) {
  if (renameFallito()) return -1;
  return veroRename(da, a);
}

extern "C" int renameat2(int cartellaDa, const char* da, int cartellaA, const char* a, unsigned modo) {
  using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
  static const Renameat2 vero = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
  if (renameFallito()) return -1;
  return vero(cartellaDa, da, cartellaA, a, modo);
}
