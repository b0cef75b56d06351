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

}  // namespace vl2dump
