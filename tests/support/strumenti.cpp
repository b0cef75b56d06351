/*
 * Asks the shell whether a tool is installed, judging by the exit status alone and discarding
 * whatever is printed.
 */
#include "support/strumenti.h"

#include <cstdlib>

namespace prova {

bool presente(const std::string& comando) {
  return std::system(("command -v " + comando + " >/dev/null 2>&1").c_str()) == 0;
}

std::string pythonConPolib() {
  // The first that exists and imports polib wins.
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (std::system(("command -v " + std::string(python) + " >/dev/null 2>&1 && " + python +
                     " -c 'import polib' >/dev/null 2>&1")
                        .c_str()) == 0)
      return python;
  return {};
}

}  // namespace prova
