/*
 * Does the folder work through the wide Windows calls, converting paths to UTF-16 on the way in
 * and found names to UTF-8 on the way out. Failures become reasons through causaWindows, with
 * testoSistema supplying the words for codes it does not map.
 */
#include <windows.h>

#include "piattaforma/elenco.h"
#include "piattaforma/percorsi.h"
#include "piattaforma/utf16_windows.h"

namespace vl2dump {

TipoPercorso tipoPercorso(const std::string& percorso) {
  const DWORD attributi = GetFileAttributesW(largo(percorso).c_str());
  // Any failure counts as nothing there, a refusal included.
  if (attributi == INVALID_FILE_ATTRIBUTES) return TipoPercorso::Nessuno;
  return (attributi & FILE_ATTRIBUTE_DIRECTORY) ? TipoPercorso::Cartella : TipoPercorso::File;
}

Causa elencaFile(const std::string& cartella, std::vector<std::string>& nomi) {
  WIN32_FIND_DATAW voce;
  // The search takes a pattern, not a folder; its first match is already in voce, hence the
  // do-while below.
  const HANDLE h = FindFirstFileW(largo(unisciPercorso(cartella, "*")).c_str(), &voce);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD codice = GetLastError();
    // The root of an empty drive has not even "." and "..".
    if (codice == ERROR_FILE_NOT_FOUND) return {};
    return causaWindows(codice, false, testoSistema);
  }
  do {
    // A junction or a link to a folder carries the folder attribute too.
    if (voce.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    nomi.push_back(stretto(voce.cFileName, static_cast<int>(wcslen(voce.cFileName))));
  } while (FindNextFileW(h, &voce));
  // Read before FindClose, which could overwrite it. ERROR_NO_MORE_FILES is the normal end;
  // another code means the listing broke off, with the names so far left in nomi.
  const DWORD codice = GetLastError();
  FindClose(h);
  return codice == ERROR_NO_MORE_FILES ? Causa{} : causaWindows(codice, false, testoSistema);
}

Causa creaCartella(const std::string& percorso) {
  const std::string sopra = cartellaDi(percorso);
  if (sopra != percorso && tipoPercorso(sopra) == TipoPercorso::Nessuno)
    if (Causa c = creaCartella(sopra)) return c;
  if (CreateDirectoryW(largo(percorso).c_str(), nullptr)) return {};
  const DWORD codice = GetLastError();
  // A folder that appeared since the caller looked is a success, but a file of that name is not.
  if (codice == ERROR_ALREADY_EXISTS && tipoPercorso(percorso) == TipoPercorso::Cartella) return {};
  return causaWindows(codice, true, testoSistema);
}

}  // namespace vl2dump
