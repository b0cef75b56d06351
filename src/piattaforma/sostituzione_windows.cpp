#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "piattaforma/sostituzione.h"
#include "piattaforma/utf16_windows.h"

namespace vl2dump {

namespace {

Causa causaDi(DWORD codice, bool nellaCartella) { return causaWindows(codice, nellaCartella, testoSistema); }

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
      return causaDi(e, true);
    }
  }
  nome.clear();
  return causaDi(ERROR_FILE_EXISTS, true);
}

}  // namespace

Causa creaSegnaposto(const std::string& destinazione, std::string& nome) {
  HANDLE h;
  const Causa c = creaTemporaneo(destinazione, 0, nome, h);
  if (!c) CloseHandle(h);
  return c;
}

// Plain C rename refuses to replace an existing file here; this call does it
// in one step, and returns only once the rename is on disk.
Causa rinominaFile(const std::string& da, const std::string& a) {
  if (MoveFileExW(largo(da).c_str(), largo(a).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  const DWORD codice = GetLastError();
  return causaRinominaWindows(codice, esiste(a), testoSistema);
}

void rimuoviFile(const std::string& percorso) { DeleteFileW(largo(percorso).c_str()); }

// Moved aside through a placeholder (spostaDaParte).
bool spostaSenzaSostituire(const std::string&, std::string&, Causa&) { return false; }

Causa sostituibile(const std::string& percorso) {
  const DWORD attributi = GetFileAttributesW(largo(percorso).c_str());
  if (attributi == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? Causa{} : causaDi(e, true);
  }
  if (attributi & FILE_ATTRIBUTE_DIRECTORY) return Motivo::Cartella;
  if (attributi & FILE_ATTRIBUTE_DEVICE) return Motivo::NonFile;
  // A read-only file is not replaced at all (the rename would refuse it too,
  // but not every implementation of these calls does).
  if (attributi & FILE_ATTRIBUTE_READONLY) return Motivo::SolaLettura;
  return {};
}

Causa FileNuovo::crea() {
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
  f_.reset(_fdopen(fd, "wb"));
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
  if (std::fflush(f_.get()) != 0 || std::ferror(f_.get())) c = causaPosix(errno, false);
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f_.get())));
  if (!c && !FlushFileBuffers(h)) c = causaDi(GetLastError(), false);
  if (std::fclose(f_.release()) != 0 && !c) c = causaPosix(errno, false);
  return c;
}

}  // namespace vl2dump
