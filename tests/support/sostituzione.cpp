// Loaded into the program under test with LD_PRELOAD by the fault tests: it
// stands for another program that replaces, removes or turns into a folder
// the data file while an insert is running, at the moment the new content
// has been written to its temporary file and is being flushed to disk (after
// the data file was read, before it is replaced).
//
//   VL2DUMP_PROVA_BERSAGLIO  the data file's path
//   VL2DUMP_PROVA_AZIONE     "rimuovi", "cartella", or the path of a file
//                            that is renamed over the data file

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool fatto = false;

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
    std::rename(azione, bersaglio);
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync vero = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  sostituisci();
  return vero(fd);
}
