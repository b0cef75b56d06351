#include <cstdio>

#include "piattaforma/terminale.h"

namespace vl2dump {

// Each text goes out as it is written, also to a file or a pipe (which the C
// library would otherwise hold until exit): a folder run's progress is
// there to read while it runs, and after a run that was killed.
void scriviConsole(std::string_view testo) {
  std::fwrite(testo.data(), 1, testo.size(), stdout);
  std::fflush(stdout);
}

}  // namespace vl2dump
