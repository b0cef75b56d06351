#pragma once
// Splitting a path into its folder and its last name, with the separators of
// the system the program runs on (on Windows both slashes, and a drive
// letter).

#include <string>

namespace vl2dump {

// The folder part of a path ("." when it has none; "C:." for "C:x.dat").
std::string cartellaDi(const std::string& percorso);
// The last name of a path.
std::string nomeDi(const std::string& percorso);
// A file name without its last extension ("scena01" of "scena01.dat"): the
// name itself when it has none, or only one after a leading dot (".po").
std::string senzaEstensione(const std::string& nome);
// The path of `nome` inside the folder `cartella`, joined with the separator
// the folder's path already uses ("dati/a.dat", "C:\\dati\\a.dat"), so that a
// message shows the path as the user would write it.
std::string unisciPercorso(const std::string& cartella, const std::string& nome);

}  // namespace vl2dump
