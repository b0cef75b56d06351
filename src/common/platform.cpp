#include "common/platform.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace piattaforma {

#ifdef _WIN32
const char* const eGrave = "\x8A";
const char* const fineRiga = "\n";
#else
const char* const eGrave = "\xC3\xA8";
const char* const fineRiga = "\r\n";
#endif

FILE* apriTesto(const char* percorso, bool scrittura) {
#ifdef _WIN32
  return std::fopen(percorso, scrittura ? "wt" : "rt");
#else
  // No text-mode translation here: the writer stores CR LF itself and the
  // reader turns CR LF back into LF.
  return std::fopen(percorso, scrittura ? "wb" : "rb");
#endif
}

bool consoleMuta = false;

void console(const char* formato, ...) {
  if (consoleMuta) return;
  va_list args;
  va_start(args, formato);
  std::vprintf(formato, args);
  va_end(args);
}

FILE* apriBinario(const char* percorso) { return std::fopen(percorso, "rb"); }

bool scriviTesto(FILE* f, const std::string& testo) {
  if (!testo.empty() && std::fwrite(testo.data(), 1, testo.size(), f) != testo.size()) return false;
  return std::fflush(f) == 0 && !std::ferror(f);
}

bool ugualeSenzaMaiuscole(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

#ifdef _WIN32

bool sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n) {
  const std::string temporaneo = percorso + ".vl2tmp";
  FILE* f = std::fopen(temporaneo.c_str(), "wbx");
  if (!f) return false;
  bool ok = (n == 0 || std::fwrite(dati, 1, n, f) == n);
  ok = (std::fflush(f) == 0) && ok;
  ok = (_commit(_fileno(f)) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = MoveFileExA(temporaneo.c_str(), percorso.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) std::remove(temporaneo.c_str());
  return ok;
}

#else

bool sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n) {
  struct stat info {};
  if (::stat(percorso.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

  std::string modello = percorso + ".XXXXXX";
  const int fd = ::mkstemp(modello.data());
  if (fd < 0) return false;

  bool ok = ::fchmod(fd, info.st_mode & 07777) == 0;
  size_t scritti = 0;
  while (ok && scritti < n) {
    const ssize_t r = ::write(fd, dati + scritti, n - scritti);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ok = false;
    else scritti += static_cast<size_t>(r);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(modello.c_str(), percorso.c_str()) == 0;
  if (!ok) ::unlink(modello.c_str());
  return ok;
}

#endif

}  // namespace piattaforma
