#include "common/platform.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cwchar>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <new>

namespace piattaforma {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
namespace {
constexpr size_t PAGINA_GRANDE = size_t{2} << 20;
constexpr size_t SOGLIA_PAGINE_GRANDI = size_t{256} << 10;
size_t dimMappata(size_t n) { return (n + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1); }
}  // namespace

Memoria memoria(size_t n) {
  if (n < SOGLIA_PAGINE_GRANDI) return Memoria(new uint8_t[n]);
  // Whole 2 MiB pages, on a 2 MiB boundary: the kernel uses a large page
  // only for an aligned 2 MiB stretch of one mapping. Pages never touched
  // cost nothing.
  const size_t dim = dimMappata(n);
  void* m = mmap(nullptr, dim + PAGINA_GRANDE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t inizio = reinterpret_cast<uintptr_t>(m);
  const uintptr_t allineato = (inizio + PAGINA_GRANDE - 1) & ~(uintptr_t{PAGINA_GRANDE} - 1);
  if (allineato > inizio) munmap(m, allineato - inizio);
  const uintptr_t fine = inizio + dim + PAGINA_GRANDE;
  if (fine > allineato + dim) munmap(reinterpret_cast<void*>(allineato + dim), fine - (allineato + dim));
  uint8_t* p = reinterpret_cast<uint8_t*>(allineato);
  (void)madvise(p, dim, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
  return Memoria(p, LiberaMemoria(dim));
}

void LiberaMemoria::operator()(uint8_t* p) const {
  if (mappati_ == 0) delete[] p;
  else munmap(p, mappati_);
}

uint8_t* prendi(size_t n) {
  if (n < SOGLIA_PAGINE_GRANDI) return static_cast<uint8_t*>(::operator new(n));
  return memoria(n).release();
}

void rendi(uint8_t* p, size_t n) {
  if (n < SOGLIA_PAGINE_GRANDI) {
    ::operator delete(p);
    return;
  }
  LiberaMemoria(dimMappata(n))(p);
}
#else
Memoria memoria(size_t n) { return Memoria(new uint8_t[n]); }
void LiberaMemoria::operator()(uint8_t* p) const { delete[] p; }
uint8_t* prendi(size_t n) { return static_cast<uint8_t*>(::operator new(n)); }
void rendi(uint8_t* p, size_t) { ::operator delete(p); }
#endif


#ifdef _WIN32

namespace {

// UTF-8 to UTF-16, for the system calls that take a path.
std::wstring largo(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// UTF-16 to a code page (CP_UTF8 or a console code page).
std::string stretto(const wchar_t* w, int lunghezza, UINT codePage) {
  if (lunghezza <= 0) return {};
  const char* sostituto = codePage == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(codePage, 0, w, lunghezza, nullptr, 0, sostituto, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, w, lunghezza, s.data(), n, sostituto, nullptr);
  return s;
}

}  // namespace

ArgomentiUtf8::ArgomentiUtf8(int argc, wchar_t** argv) {
  for (int i = 0; i < argc; ++i) testi_.push_back(stretto(argv[i], static_cast<int>(std::wcslen(argv[i])), CP_UTF8));
  for (std::string& t : testi_) puntatori_.push_back(t.data());
  puntatori_.push_back(nullptr);
}

void scriviConsole(std::string_view testo) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), w.data(), n);
  const HANDLE uscita = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD modo;
  if (uscita != INVALID_HANDLE_VALUE && uscita != nullptr && GetConsoleMode(uscita, &modo)) {
    // A console window: its own characters, whatever its code page. What
    // went through the C library before is shown first.
    std::fflush(stdout);
    std::wstring righe;
    for (wchar_t c : w) {
      if (c == L'\n') righe += L'\r';
      righe += c;
    }
    DWORD scritti = 0;
    WriteConsoleW(uscita, righe.data(), static_cast<DWORD>(righe.size()), &scritti, nullptr);
    return;
  }
  // A pipe or a file: code page 850, never a "best fit" look-alike of a
  // character it lacks (that would hide which character it was), and the
  // C library's text mode turns each line feed into CR LF.
  const int m = WideCharToMultiByte(850, WC_NO_BEST_FIT_CHARS, w.data(), n, nullptr, 0, "?", nullptr);
  std::string b(static_cast<size_t>(m), '\0');
  if (m > 0) WideCharToMultiByte(850, WC_NO_BEST_FIT_CHARS, w.data(), n, b.data(), m, "?", nullptr);
  std::fwrite(b.data(), 1, b.size(), stdout);
}

FILE* apriTesto(const char* percorso, bool scrittura) {
  // Bytes only: the document's line ends are written and folded by the
  // program itself, the same on every system.
  if (scrittura) return _wfopen(largo(percorso).c_str(), L"wb");
  Causa causa;
  return apriLettura(percorso, true, causa);
}

FILE* apriBinario(const char* percorso) {
  Causa causa;
  return apriLettura(percorso, false, causa);
}

#else

void scriviConsole(std::string_view testo) { std::fwrite(testo.data(), 1, testo.size(), stdout); }

FILE* apriTesto(const char* percorso, bool scrittura) {
  // No text-mode translation here: the writer stores CR LF itself and the
  // reader turns CR LF back into LF.
  if (scrittura) return std::fopen(percorso, "wb");
  Causa causa;
  return apriLettura(percorso, true, causa);
}

FILE* apriBinario(const char* percorso) {
  Causa causa;
  return apriLettura(percorso, false, causa);
}

#endif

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


namespace {

// The folder part of a path ("." when it has none) and its last name.
#ifdef _WIN32
constexpr const char* SEPARATORI = "\\/";
#else
constexpr const char* SEPARATORI = "/";
#endif

std::string cartellaDi(const std::string& percorso) {
  const size_t p = percorso.find_last_of(SEPARATORI);
  if (p == std::string::npos) {
#ifdef _WIN32
    if (percorso.size() >= 2 && percorso[1] == ':') return percorso.substr(0, 2) + ".";
#endif
    return ".";
  }
  return p == 0 ? percorso.substr(0, 1) : percorso.substr(0, p);
}

std::string nomeDi(const std::string& percorso) {
  const size_t p = percorso.find_last_of(SEPARATORI);
  if (p != std::string::npos) return percorso.substr(p + 1);
#ifdef _WIN32
  if (percorso.size() >= 2 && percorso[1] == ':') return percorso.substr(2);
#endif
  return percorso;
}

Causa causaPosix(int numero, bool nellaCartella) { return cause::posix(numero, nellaCartella); }

}  // namespace

Causa causaErrno(int numero) { return causaPosix(numero, false); }

#ifdef _WIN32

namespace {

IdentitaFile identitaDi(HANDLE h, bool& ok) {
  BY_HANDLE_FILE_INFORMATION i{};
  IdentitaFile id;
  ok = GetFileInformationByHandle(h, &i) != 0;
  if (!ok) return id;
  id.volume = i.dwVolumeSerialNumber;
  id.numero = (uint64_t{i.nFileIndexHigh} << 32) | i.nFileIndexLow;
  id.dimensione = (uint64_t{i.nFileSizeHigh} << 32) | i.nFileSizeLow;
  id.modifica = (uint64_t{i.ftLastWriteTime.dwHighDateTime} << 32) | i.ftLastWriteTime.dwLowDateTime;
  return id;
}

// The identity of the file or folder at a path, without opening it for
// reading or writing (a folder needs FILE_FLAG_BACKUP_SEMANTICS).
bool identitaPercorso(const std::string& percorso, IdentitaFile& id) {
  const HANDLE h = CreateFileW(largo(percorso).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  id = identitaDi(h, ok);
  CloseHandle(h);
  return ok;
}

// True when the file at `finale` is still the one identified as `letto`.
bool ancoraQuello(const std::string& finale, const IdentitaFile& letto) {
  IdentitaFile ora;
  return identitaPercorso(finale, ora) && ora == letto;
}

bool esiste(const std::string& percorso) { return GetFileAttributesW(largo(percorso).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The system's own text for an error code, as UTF-8 on one line.
std::string testoSistema(DWORD codice) {
  wchar_t buf[512];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, codice, 0, buf,
                                 sizeof buf / sizeof buf[0], nullptr);
  std::string s = stretto(buf, static_cast<int>(n), CP_UTF8);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  if (s.empty()) s = "codice " + std::to_string(codice);
  return s;
}

// testoSistema as the reasons take it.
std::string testoCodice(unsigned long codice) { return testoSistema(static_cast<DWORD>(codice)); }

Causa causaWindows(DWORD codice, bool nellaCartella) { return cause::windows(codice, nellaCartella, testoCodice); }

// A new file with a name of its own next to `destinazione`: CREATE_NEW fails
// rather than reuse a file that already exists, so try a few.
Causa creaTemporaneo(const std::string& destinazione, DWORD attributi, std::string& nome, HANDLE& h) {
  h = INVALID_HANDLE_VALUE;
  const DWORD seme = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (DWORD prova = 0; prova < 100; ++prova) {
    DWORD valore = (seme + prova * 40503u) & 0xFFFFFFu;
    char cifre[7] = "000000";
    for (int i = 5; i >= 0; --i, valore >>= 4) cifre[i] = "0123456789ABCDEF"[valore & 0xF];
    nome = destinazione + SUFFISSO_TEMPORANEO + cifre + ESTENSIONE_TEMPORANEO;
    h = CreateFileW(largo(nome).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    attributi ? attributi : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return {};
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS) {
      nome.clear();
      return causaWindows(e, true);
    }
  }
  nome.clear();
  return causaWindows(ERROR_FILE_EXISTS, true);
}

Causa creaSegnaposto(const std::string& destinazione, std::string& nome) {
  HANDLE h;
  const Causa c = creaTemporaneo(destinazione, 0, nome, h);
  if (!c) CloseHandle(h);
  return c;
}

// Plain C rename refuses to replace an existing file here; this call does it
// in one step, and returns only once the rename is on disk.
Causa rinomina(const std::string& da, const std::string& a) {
  if (MoveFileExW(largo(da).c_str(), largo(a).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  const DWORD codice = GetLastError();
  return cause::rinominaWindows(codice, esiste(a), testoCodice);
}

void rimuoviFile(const std::string& percorso) { DeleteFileW(largo(percorso).c_str()); }

}  // namespace

std::string fileFinale(const std::string& percorso) {
  // Only a link (a reparse point) is resolved: an ordinary path stays as
  // given, with the name as the user wrote it.
  const std::wstring w = largo(percorso);
  const DWORD attributi = GetFileAttributesW(w.c_str());
  if (attributi == INVALID_FILE_ATTRIBUTES || !(attributi & FILE_ATTRIBUTE_REPARSE_POINT)) return percorso;
  const HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return percorso;
  std::wstring finale(1024, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, finale.data(), static_cast<DWORD>(finale.size()), FILE_NAME_NORMALIZED);
  if (n >= finale.size()) {
    finale.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, finale.data(), static_cast<DWORD>(finale.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= finale.size()) return percorso;
  return stretto(finale.data(), static_cast<int>(n), CP_UTF8);
}

bool identita(FILE* f, IdentitaFile& id) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  id = identitaDi(h, ok);
  return ok;
}

FILE* apriLettura(const char* percorso, bool /*testo: read as bytes all the same*/, Causa& causa) {
  const std::wstring w = largo(percorso);
  FILE* f = _wfopen(w.c_str(), L"rb");
  if (f) {
    // A device (CON, NUL, a serial port) or a pipe is no file to read.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) == FILE_TYPE_DISK) return f;
    std::fclose(f);
    causa = Motivo::NonFile;
    return nullptr;
  }
  // The C library's errno cannot tell a folder or a file in use from a file
  // that may not be read: the system call can.
  const DWORD attributi = GetFileAttributesW(w.c_str());
  if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY)) {
    causa = Motivo::Cartella;
    return nullptr;
  }
  const HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    causa = causaWindows(GetLastError(), false);
  } else {
    CloseHandle(h);
    causa = causaPosix(errno, false);
  }
  return nullptr;
}

bool stessoFile(const std::string& a, const std::string& b) {
  IdentitaFile ia, ib;
  const bool ea = identitaPercorso(a, ia), eb = identitaPercorso(b, ib);
  if (ea || eb) return ea && eb && ia.volume == ib.volume && ia.numero == ib.numero;
  return identitaPercorso(cartellaDi(a), ia) && identitaPercorso(cartellaDi(b), ib) && ia.volume == ib.volume &&
         ia.numero == ib.numero && ugualeSenzaMaiuscole(nomeDi(a).c_str(), nomeDi(b).c_str());
}

Causa sostituibile(const std::string& percorso) {
  const DWORD attributi = GetFileAttributesW(largo(percorso).c_str());
  if (attributi == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? Causa{} : causaWindows(e, true);
  }
  if (attributi & FILE_ATTRIBUTE_DIRECTORY) return Motivo::Cartella;
  if (attributi & FILE_ATTRIBUTE_DEVICE) return Motivo::NonFile;
  // A read-only file is not replaced at all (the rename would refuse it too,
  // but not every implementation of these calls does).
  if (attributi & FILE_ATTRIBUTE_READONLY) return Motivo::SolaLettura;
  return {};
}

Causa FileNuovo::crea(bool /*testo: written as bytes all the same*/) {
  if (Causa c = sostituibile(destinazione_)) return c;
  finale_ = fileFinale(destinazione_);
  // The new file keeps the attributes a translator may have set.
  const DWORD attributi = GetFileAttributesW(largo(finale_).c_str());
  const DWORD tenuti = attributi == INVALID_FILE_ATTRIBUTES
                           ? 0
                           : attributi & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  HANDLE h;
  if (Causa c = creaTemporaneo(finale_, tenuti, temporaneo_, h)) return c;
  // Bytes only: a document's CR LF line ends are the program's own.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return causaPosix(errno, false);
  }
  f_ = _fdopen(fd, "wb");
  if (!f_) {
    const int e = errno;
    _close(fd);
    return causaPosix(e, false);
  }
  return {};
}

Causa FileNuovo::chiudi() {
  if (!f_) return Motivo::Altro;
  Causa c;
  if (std::fflush(f_) != 0 || std::ferror(f_)) c = causaPosix(errno, false);
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f_)));
  if (!c && !FlushFileBuffers(h)) c = causaWindows(GetLastError(), false);
  if (std::fclose(f_) != 0 && !c) c = causaPosix(errno, false);
  f_ = nullptr;
  return c;
}

#else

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

// True when the file at `finale` is still the one identified as `letto`.
bool ancoraQuello(const std::string& finale, const IdentitaFile& letto) {
  struct stat ora {};
  return ::stat(finale.c_str(), &ora) == 0 && identitaDi(ora) == letto;
}

bool esiste(const std::string& percorso) {
  struct stat info {};
  return ::lstat(percorso.c_str(), &info) == 0;
}

// A new file with a name of its own next to `destinazione`, readable and
// writable by its owner only until it is given its permission bits.
Causa creaTemporaneo(const std::string& destinazione, std::string& nome, int& fd) {
  std::string modello = destinazione + SUFFISSO_TEMPORANEO + "XXXXXX" + ESTENSIONE_TEMPORANEO;
  fd = ::mkstemps(modello.data(), static_cast<int>(std::strlen(ESTENSIONE_TEMPORANEO)));
  if (fd < 0) return causaPosix(errno, true);
  nome = modello;
  return {};
}

Causa creaSegnaposto(const std::string& destinazione, std::string& nome) {
  int fd;
  const Causa c = creaTemporaneo(destinazione, nome, fd);
  if (!c) ::close(fd);
  return c;
}

Causa rinomina(const std::string& da, const std::string& a) {
  if (::rename(da.c_str(), a.c_str()) == 0) return {};
  return causaPosix(errno, true);
}

void rimuoviFile(const std::string& percorso) { ::unlink(percorso.c_str()); }

}  // namespace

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

bool identita(FILE* f, IdentitaFile& id) {
  struct stat info {};
  if (::fstat(::fileno(f), &info) != 0) return false;
  id = identitaDi(info);
  return true;
}

FILE* apriLettura(const char* percorso, bool /*testo: the reader folds CR LF itself*/, Causa& causa) {
  // Opened without waiting: a FIFO would otherwise hold the open until some
  // other program writes to it. Anything but a regular file is then refused
  // before a byte is read (a folder opens here, and only its first read
  // would fail).
  const int fd = ::open(percorso, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
  FILE* f = stato == -1 || ::fcntl(fd, F_SETFL, stato & ~O_NONBLOCK) == -1 ? nullptr : ::fdopen(fd, "rb");
  if (!f) {
    causa = causaPosix(errno, false);
    ::close(fd);
  }
  return f;
}

bool stessoFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
  if (ea || eb) return ea && eb && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ::stat(cartellaDi(a).c_str(), &sa) == 0 && ::stat(cartellaDi(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && nomeDi(a) == nomeDi(b);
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

Causa FileNuovo::crea(bool /*testo: the writer stores CR LF itself*/) {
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
  if (::fchmod(fd, modo) != 0 || !(f_ = ::fdopen(fd, "wb"))) {
    const int e = errno;
    ::close(fd);
    return causaPosix(e, false);
  }
  return {};
}

Causa FileNuovo::chiudi() {
  if (!f_) return Motivo::Altro;
  Causa c;
  if (std::fflush(f_) != 0 || std::ferror(f_)) c = causaPosix(errno, false);
  if (!c && ::fsync(::fileno(f_)) != 0) c = causaPosix(errno, false);
  if (std::fclose(f_) != 0 && !c) c = causaPosix(errno, false);
  f_ = nullptr;
  return c;
}

#endif

FileNuovo::~FileNuovo() {
  if (f_) std::fclose(f_);
  if (!messo_ && !temporaneo_.empty()) rimuoviFile(temporaneo_);
}

Causa FileNuovo::metti() {
  if (f_ || temporaneo_.empty()) return Motivo::Altro;  // not closed, or never made
  const Causa c = rinomina(temporaneo_, finale_);
  messo_ = !c;
  return c;
}

EsitoCoppia mettiInsieme(FileNuovo& secondario, FileNuovo& principale) {
  const std::string& dest = secondario.finale();
  // The old secondary file goes aside first, under a name of its own: a
  // fresh temporary file, which the rename replaces in one step.
  std::string accanto;
  if (esiste(dest)) {
    if (Causa c = creaSegnaposto(dest, accanto)) return {c, false};
    if (Causa c = rinomina(dest, accanto)) {
      rimuoviFile(accanto);
      return {c, false};
    }
  }
  if (Causa c = secondario.metti()) {
    if (!accanto.empty()) (void)rinomina(accanto, dest);
    return {c, false};
  }
  if (Causa c = principale.metti()) {
    if (!accanto.empty()) (void)rinomina(accanto, dest);
    else rimuoviFile(dest);
    return {c, true};
  }
  if (!accanto.empty()) rimuoviFile(accanto);
  return {};
}

Causa sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n, const IdentitaFile& letto) {
  if (Causa c = sostituibile(percorso)) return c;
  FileNuovo nuovo(percorso);
  if (Causa c = nuovo.crea(false)) return c;
  if (n != 0 && std::fwrite(dati, 1, n, nuovo.flusso()) != n) {
    const int e = errno;
    (void)nuovo.chiudi();
    return causaPosix(e, false);
  }
  if (Causa c = nuovo.chiudi()) return c;
  // Still the file that was read, as it was read (the flush above can take a
  // while, and another program may have been at work meanwhile).
  if (!ancoraQuello(percorso, letto)) return Motivo::Cambiato;
  return nuovo.metti();
}

}  // namespace piattaforma
