#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "piattaforma/sostituzione.h"

namespace vl2dump {

namespace {

// A new file with a name of its own next to `destinazione`, readable and
// writable by its owner only until it is given its permission bits.
Causa creaTemporaneo(const std::string& destinazione, std::string& nome, int& fd) {
  std::string modello = destinazione + SUFFISSO_TEMPORANEO + "XXXXXX" + ESTENSIONE_TEMPORANEO;
  fd = ::mkstemps(modello.data(), static_cast<int>(std::strlen(ESTENSIONE_TEMPORANEO)));
  if (fd < 0) return causaPosix(errno, true);
  nome = modello;
  return {};
}

}  // namespace

Causa creaSegnaposto(const std::string& destinazione, std::string& nome) {
  int fd;
  const Causa c = creaTemporaneo(destinazione, nome, fd);
  if (!c) ::close(fd);
  return c;
}

Causa rinominaFile(const std::string& da, const std::string& a) {
  if (::rename(da.c_str(), a.c_str()) == 0) return {};
  return causaPosix(errno, true);
}

void rimuoviFile(const std::string& percorso) { ::unlink(percorso.c_str()); }

bool spostaSenzaSostituire(const std::string& percorso, std::string& nome, Causa& causa) {
#if defined(RENAME_NOREPLACE)
  // A rename that refuses to replace anything, to a name of the temporary
  // files' pattern: no empty file is made first only to be replaced (on
  // ext4, making that file and freeing it again took two thirds of the time
  // of moving a log aside and putting the new one in its place). A name
  // some file already has is drawn again; a file system that cannot do it
  // takes the way through a placeholder (spostaDaParte).
  constexpr char CIFRE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int prova = 0; prova < 16; ++prova) {
    uint8_t caso[6];
    if (::getrandom(caso, sizeof caso, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof caso)) break;
    std::string n = percorso + SUFFISSO_TEMPORANEO;
    for (const uint8_t c : caso) n += CIFRE[c % (sizeof CIFRE - 1)];
    n += ESTENSIONE_TEMPORANEO;
    if (::renameat2(AT_FDCWD, percorso.c_str(), AT_FDCWD, n.c_str(), RENAME_NOREPLACE) == 0) {
      nome = std::move(n);
      causa = {};
      return true;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      causa = causaPosix(errno, true);
      return true;
    }
    break;
  }
#else
  (void)percorso;
  (void)nome;
  (void)causa;
#endif
  return false;
}

Causa sostituibile(const std::string& percorso) {
  struct stat info {};
  if (::stat(percorso.c_str(), &info) != 0) return errno == ENOENT ? Causa{} : causaPosix(errno, true);
  if (S_ISDIR(info.st_mode)) return Motivo::Cartella;
  if (!S_ISREG(info.st_mode)) return Motivo::NonFile;
  // rename() needs only the folder to be writable: the file's own
  // permissions are checked here.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Motivo::SolaLettura;
  if (::access(percorso.c_str(), W_OK) != 0) return errno == EROFS ? Motivo::DiscoSolaLettura : Motivo::SolaLettura;
  return {};
}

Causa FileNuovo::crea() {
  if (Causa c = sostituibile(destinazione_)) return c;
  finale_ = fileFinale(destinazione_);
  // An existing file's permission bits, or those a plain fopen would give a
  // new one.
  mode_t modo;
  struct stat info {};
  if (::stat(finale_.c_str(), &info) == 0) {
    modo = info.st_mode & 07777;
  } else {
    const mode_t maschera = ::umask(0);
    ::umask(maschera);
    modo = 0666 & ~maschera;
  }
  int fd;
  if (Causa c = creaTemporaneo(finale_, temporaneo_, fd)) return c;
  if (::fchmod(fd, modo) == 0) f_.reset(::fdopen(fd, "wb"));
  if (!f_) {
    const int e = errno;
    ::close(fd);
    return causaPosix(e, false);
  }
  return {};
}

Causa FileNuovo::chiudi() {
  if (!f_) return Motivo::Altro;
  Causa c;
  if (std::fflush(f_.get()) != 0 || std::ferror(f_.get())) c = causaPosix(errno, false);
  if (!c && ::fsync(::fileno(f_.get())) != 0) c = causaPosix(errno, false);
  if (std::fclose(f_.release()) != 0 && !c) c = causaPosix(errno, false);
  return c;
}

}  // namespace vl2dump
