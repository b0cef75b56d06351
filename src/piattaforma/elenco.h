#pragma once
// The folders of a folder run: what a path is, the files a folder holds, and
// making the folder a dump writes its documents into. Every path is UTF-8
// (see argomenti.h); the Windows half turns it into UTF-16 for the system.

#include <string>
#include <vector>

#include "piattaforma/cause.h"

namespace vl2dump {

enum class TipoPercorso {
  Nessuno,   // nothing is there (or the system will not say)
  File,      // anything that is not a folder: a file, a device, a broken link
  Cartella,  // a folder, or a link to one
};

// What is at a path, links followed.
TipoPercorso tipoPercorso(const std::string& percorso);

// The names of everything directly in the folder that is not a folder itself
// (so not its subfolders, nor what they hold), in the order the system gives
// them. A link counts as what it names; a broken link as a file, which then
// will not open (and says why). The reason when the folder cannot be read.
Causa elencaFile(const std::string& cartella, std::vector<std::string>& nomi);

// Makes the folder, and the folders above it that are missing. No reason
// when it was made.
Causa creaCartella(const std::string& percorso);

}  // namespace vl2dump
