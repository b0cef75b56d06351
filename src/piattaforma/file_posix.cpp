#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <stdio_ext.h>
#endif

#include <cerrno>
#include <cstdio>

#include "piattaforma/file.h"
#include "piattaforma/percorsi.h"

namespace vl2dump {

namespace {

IdentitaFile identitaDi(const struct stat& info) {
  IdentitaFile id;
  id.volume = static_cast<uint64_t>(info.st_dev);
  id.numero = static_cast<uint64_t>(info.st_ino);
  id.dimensione = static_cast<uint64_t>(info.st_size);
  id.modifica = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec);
  id.cambio = static_cast<uint64_t>(info.st_ctim.tv_sec) * 1000000000u + static_cast<uint64_t>(info.st_ctim.tv_nsec);
  return id;
}

}  // namespace

bool vaiA(FILE* f, uint64_t pos) {
  static_assert(sizeof(off_t) == 8, "a 64-bit file offset");
  if (pos > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return ::fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
}

bool leggiA(FILE* f, uint64_t pos, void* dest, size_t n) {
  // Straight from the file at its place: no seek, and the stream's own
  // buffer is neither read into nor dropped.
  if (pos > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  auto* d = static_cast<char*>(dest);
  const int fd = ::fileno(f);
  // A stream of no file (in memory) is read through itself.
  if (fd < 0) return vaiA(f, pos) && (n == 0 || std::fread(dest, 1, n, f) == n);
  while (n > 0) {
    const ssize_t letti = ::pread(fd, d, n, static_cast<off_t>(pos));
    if (letti < 0 && errno == EINTR) continue;
    if (letti <= 0) return false;
    d += letti;
    n -= static_cast<size_t>(letti);
    pos += static_cast<uint64_t>(letti);
  }
  return true;
}

bool dimensioneAperto(FILE* f, uint64_t& dim) {
  // A regular file's size is the system's to say, without a move: the C
  // library would read the last piece of the file to place the stream at
  // its end. A stream that may write gives first what it still holds (a
  // stream that only reads is left as it is: flushing it would drop what it
  // read ahead).
  const int fd = ::fileno(f);
#if defined(__GLIBC__)
  const bool soloLettura = !__fwritable(f);  // the stream's own flags: no call to the system
#else
  const int modo = ::fcntl(fd, F_GETFL);
  const bool soloLettura = modo != -1 && (modo & O_ACCMODE) == O_RDONLY;
#endif
  if (struct stat info {}; (soloLettura || std::fflush(f) == 0) && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    dim = static_cast<uint64_t>(info.st_size);
    return true;
  }
  if (::fseeko(f, 0, SEEK_END) != 0) return false;
  const off_t fine = ::ftello(f);
  if (fine < 0) return false;
  dim = static_cast<uint64_t>(fine);
  return true;
}

File apriLettura(const std::string& percorso, Causa& causa) {
  // Opened without waiting: a FIFO would otherwise hold the open until some
  // other program writes to it. Anything but a regular file is then refused
  // before a byte is read (a folder opens here, and only its first read
  // would fail).
  const int fd = ::open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    causa = causaPosix(errno, false);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    causa = S_ISDIR(info.st_mode) ? Motivo::Cartella : Motivo::NonFile;
    ::close(fd);
    return nullptr;
  }
  const int stato = ::fcntl(fd, F_GETFL);
  File f(stato == -1 || ::fcntl(fd, F_SETFL, stato & ~O_NONBLOCK) == -1 ? nullptr : ::fdopen(fd, "rb"));
  if (!f) {
    causa = causaPosix(errno, false);
    ::close(fd);
  }
  return f;
}

bool identita(FILE* f, IdentitaFile& id) {
  struct stat info {};
  if (::fstat(::fileno(f), &info) != 0) return false;
  id = identitaDi(info);
  return true;
}

bool identitaPercorso(const std::string& percorso, IdentitaFile& id) {
  struct stat info {};
  if (::stat(percorso.c_str(), &info) != 0) return false;
  id = identitaDi(info);
  return true;
}

bool stessoFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
  if (ea || eb) return ea && eb && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ::stat(cartellaDi(a).c_str(), &sa) == 0 && ::stat(cartellaDi(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino && nomeDi(a) == nomeDi(b);
}

bool esiste(const std::string& percorso) {
  struct stat info {};
  return ::lstat(percorso.c_str(), &info) == 0;
}

std::string fileFinale(const std::string& percorso) {
  std::string p = percorso;
  // As many links as the system itself follows before it gives up.
  for (int passi = 0; passi < 40; ++passi) {
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return p;
    std::string dove(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), dove.data(), dove.size());
    if (n <= 0 || static_cast<size_t>(n) >= dove.size()) return p;
    dove.resize(static_cast<size_t>(n));
    p = dove.front() == '/' ? dove : cartellaDi(p) + "/" + dove;
  }
  return p;
}

}  // namespace vl2dump
