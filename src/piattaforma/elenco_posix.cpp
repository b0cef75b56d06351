/*
 * Classifies paths, lists a folder's entries and makes missing folders through POSIX calls.
 * Listing and making both lean on tipoPercorso, and failures come back through causaPosix.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "piattaforma/elenco.h"
#include "piattaforma/percorsi.h"

namespace vl2dump {

TipoPercorso tipoPercorso(const std::string& percorso) {
  struct stat info {};
  if (::stat(percorso.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? TipoPercorso::Cartella : TipoPercorso::File;
  // A link that names nothing is still something at the path.
  return ::lstat(percorso.c_str(), &info) == 0 ? TipoPercorso::File : TipoPercorso::Nessuno;
}

// Names are appended to nomi, and those read before an error stay there.
Causa elencaFile(const std::string& cartella, std::vector<std::string>& nomi) {
  DIR* d = ::opendir(cartella.c_str());
  if (!d) return causaPosix(errno, false);
  for (;;) {
    // readdir returns null both at the end and on error; only a cleared errno tells them apart.
    errno = 0;
    const dirent* voce = ::readdir(d);
    if (!voce) break;
    const char* nome = voce->d_name;
    if (std::strcmp(nome, ".") == 0 || std::strcmp(nome, "..") == 0) continue;
    // The type the folder records, when it records one; a link is asked
    // about what it names.
    if (voce->d_type == DT_DIR) continue;
    // Some file systems record no type, so DT_UNKNOWN needs the same look as a link.
    if ((voce->d_type == DT_LNK || voce->d_type == DT_UNKNOWN) &&
        tipoPercorso(unisciPercorso(cartella, nome)) == TipoPercorso::Cartella)
      continue;
    nomi.emplace_back(nome);
  }
  // Saved before closedir, which may change errno.
  const int errore = errno;
  ::closedir(d);
  return errore ? causaPosix(errore, false) : Causa{};
}

Causa creaCartella(const std::string& percorso) {
  const std::string sopra = cartellaDi(percorso);
  // Missing parents are made first, from the top down; the comparison stops the recursion when
  // cartellaDi returns its own argument.
  if (sopra != percorso && tipoPercorso(sopra) == TipoPercorso::Nessuno)
    if (Causa c = creaCartella(sopra)) return c;
  if (::mkdir(percorso.c_str(), 0777) == 0 || (errno == EEXIST && tipoPercorso(percorso) == TipoPercorso::Cartella))
    return {};
  return causaPosix(errno, true);
}

}  // namespace vl2dump
