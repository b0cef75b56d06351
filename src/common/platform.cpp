#include "common/platform.h"

#include <cctype>
#include <cerrno>
#include <cwchar>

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

std::string perConsole(const std::string& percorso) {
  const std::wstring w = largo(percorso);
  return stretto(w.data(), static_cast<int>(w.size()), 850);
}

FILE* apriTesto(const char* percorso, bool scrittura) {
  return _wfopen(largo(percorso).c_str(), scrittura ? L"wt" : L"rt");
}

FILE* apriBinario(const char* percorso) { return _wfopen(largo(percorso).c_str(), L"rb"); }

#else

std::string perConsole(const std::string& percorso) { return percorso; }

FILE* apriTesto(const char* percorso, bool scrittura) {
  // No text-mode translation here: the writer stores CR LF itself and the
  // reader turns CR LF back into LF.
  return std::fopen(percorso, scrittura ? "wb" : "rb");
}

FILE* apriBinario(const char* percorso) { return std::fopen(percorso, "rb"); }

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

// True when the file at `finale` is still the one identified as `letto`.
bool ancoraQuello(const std::wstring& finale, const IdentitaFile& letto) {
  const HANDLE h = CreateFileW(finale.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  const IdentitaFile ora = identitaDi(h, ok);
  CloseHandle(h);
  return ok && ora == letto;
}

}  // namespace

bool identita(FILE* f, IdentitaFile& id) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  id = identitaDi(h, ok);
  return ok;
}

bool sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n, const IdentitaFile& letto) {
  const std::wstring finale = largo(percorso);
  const DWORD attributi = GetFileAttributesW(finale.c_str());
  if (attributi == INVALID_FILE_ATTRIBUTES || (attributi & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // The replacement keeps the attributes a translator may have set; a
  // read-only data file is not replaced at all (the rename would refuse it
  // too, but not every implementation of these calls does).
  if (attributi & FILE_ATTRIBUTE_READONLY) return false;
  const DWORD tenuti = attributi & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);

  // A name of its own next to the data file: CREATE_NEW fails rather than
  // reuse a file that already exists, so try a few.
  std::wstring temporaneo;
  HANDLE h = INVALID_HANDLE_VALUE;
  const DWORD seme = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (DWORD prova = 0; prova < 100 && h == INVALID_HANDLE_VALUE; ++prova) {
    DWORD valore = (seme + prova * 40503u) & 0xFFFFFFu;
    wchar_t suffisso[8] = L".000000";
    for (int i = 6; i >= 1; --i, valore >>= 4) suffisso[i] = L"0123456789ABCDEF"[valore & 0xF];
    temporaneo = finale + suffisso;
    h = CreateFileW(temporaneo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    tenuti ? tenuti : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;

  bool ok = true;
  size_t scritti = 0;
  while (ok && scritti < n) {
    const DWORD parte = static_cast<DWORD>(n - scritti < 0x40000000u ? n - scritti : 0x40000000u);
    DWORD fatti = 0;
    ok = WriteFile(h, dati + scritti, parte, &fatti, nullptr) && fatti > 0;
    scritti += fatti;
  }
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  ok = ok && ancoraQuello(finale, letto);
  // Plain C rename refuses to replace an existing file here; this call does
  // it in one step, and returns only once the rename is on disk.
  ok = ok && MoveFileExW(temporaneo.c_str(), finale.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temporaneo.c_str());
  return ok;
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

}  // namespace

bool identita(FILE* f, IdentitaFile& id) {
  struct stat info {};
  if (::fstat(::fileno(f), &info) != 0) return false;
  id = identitaDi(info);
  return true;
}

bool sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n, const IdentitaFile& letto) {
  struct stat info {};
  if (::stat(percorso.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // rename() needs only the folder to be writable: the file's own
  // permissions are checked here.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(percorso.c_str(), W_OK) != 0) return false;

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
  // Still the file that was read, as it was read (the flush above can take a
  // while, and another program may have been at work meanwhile).
  struct stat ora {};
  ok = ok && ::stat(percorso.c_str(), &ora) == 0 && identitaDi(ora) == letto;
  ok = ok && ::rename(modello.c_str(), percorso.c_str()) == 0;
  if (!ok) ::unlink(modello.c_str());
  return ok;
}

#endif

}  // namespace piattaforma
