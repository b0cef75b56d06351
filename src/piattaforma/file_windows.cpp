#include <windows.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>

#include "piattaforma/file.h"
#include "piattaforma/maiuscole.h"
#include "piattaforma/percorsi.h"
#include "piattaforma/utf16_windows.h"

namespace vl2dump {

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

}  // namespace

bool vaiA(FILE* f, uint64_t pos) {
  if (pos > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET) == 0;
}

bool leggiA(FILE* f, uint64_t pos, void* dest, size_t n) {
  return vaiA(f, pos) && (n == 0 || std::fread(dest, 1, n, f) == n);
}

bool dimensioneAperto(FILE* f, uint64_t& dim) {
  // A file's size is the system's to say, without a move of the stream;
  // what the stream still holds to write goes to the file first.
  if (struct _stat64 info {}; std::fflush(f) == 0 && _fstat64(_fileno(f), &info) == 0 && (info.st_mode & _S_IFREG) != 0) {
    dim = static_cast<uint64_t>(info.st_size);
    return true;
  }
  if (_fseeki64(f, 0, SEEK_END) != 0) return false;
  const __int64 fine = _ftelli64(f);
  if (fine < 0) return false;
  dim = static_cast<uint64_t>(fine);
  return true;
}

File apriLettura(const std::string& percorso, Causa& causa) {
  const std::wstring w = largo(percorso);
  File f(_wfopen(w.c_str(), L"rb"));
  if (f) {
    // A device (CON, NUL, a serial port) or a pipe is no file to read.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f.get())))) == FILE_TYPE_DISK) return f;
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
  const int numero = errno;
  const HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    causa = causaWindows(GetLastError(), false, testoSistema);
  } else {
    CloseHandle(h);
    causa = causaPosix(numero, false);
  }
  return nullptr;
}

bool identita(FILE* f, IdentitaFile& id) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  id = identitaDi(h, ok);
  return ok;
}

// Without opening it for reading or writing (a folder needs
// FILE_FLAG_BACKUP_SEMANTICS).
bool identitaPercorso(const std::string& percorso, IdentitaFile& id) {
  const HANDLE h = CreateFileW(largo(percorso).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  id = identitaDi(h, ok);
  CloseHandle(h);
  return ok;
}

bool stessoFile(const std::string& a, const std::string& b) {
  IdentitaFile ia, ib;
  const bool ea = identitaPercorso(a, ia), eb = identitaPercorso(b, ib);
  if (ea || eb) return ea && eb && ia.volume == ib.volume && ia.numero == ib.numero;
  return identitaPercorso(cartellaDi(a), ia) && identitaPercorso(cartellaDi(b), ib) && ia.volume == ib.volume &&
         ia.numero == ib.numero && ugualeSenzaMaiuscole(nomeDi(a), nomeDi(b));
}

bool esiste(const std::string& percorso) {
  return GetFileAttributesW(largo(percorso).c_str()) != INVALID_FILE_ATTRIBUTES;
}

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
  return stretto(finale.data(), static_cast<int>(n));
}

}  // namespace vl2dump
