#pragma once
// The translation tools the PO tests run files through, where installed
// (Debian's gettext, translate-toolkit and python3-polib).

#include <string>

namespace prova {

// The command is on the PATH.
bool presente(const std::string& comando);

// The Python interpreter that has polib (Debian's first, whose polib the
// package installs), or empty.
std::string pythonConPolib();

}  // namespace prova
