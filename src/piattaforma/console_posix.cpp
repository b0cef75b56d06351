#include <cstdio>

#include "piattaforma/console.h"

namespace piattaforma {

void scriviConsole(std::string_view testo) { std::fwrite(testo.data(), 1, testo.size(), stdout); }

}  // namespace piattaforma
