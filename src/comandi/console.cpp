/*
 * Turns printf-style arguments into one finished string for the virtual scrivi; the standard
 * console passes on only text that is not empty.
 */
#include "comandi/console.h"

#include <cstdarg>

#include "comune/testo.h"
#include "piattaforma/terminale.h"

namespace vl2dump {

void Console::stampa(const char* f, ...) {
  va_list a;
  va_start(a, f);
  const std::string s = formattaV(f, a);
  va_end(a);
  scrivi(s);
}

void ConsoleStandard::scrivi(std::string_view testo) {
  if (!testo.empty()) scriviConsole(testo);
}

}  // namespace vl2dump
