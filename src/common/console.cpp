/*
 * Formats printf-style arguments into a string and hands it to scrivi, whose standard version
 * passes non-empty text to the platform console.
 */
#include "common/console.h"

#include <cstdio>

#include "common/platform.h"

std::string formatoV(const char* f, va_list a) {
  va_list copia;
  // Measuring uses up an argument list, so it works on a copy and `a` stays fresh for the write.
  va_copy(copia, a);
  const int n = std::vsnprintf(nullptr, 0, f, copia);
  va_end(copia);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, f, a);
  return s;
}

std::string formato(const char* f, ...) {
  va_list a;
  va_start(a, f);
  std::string s = formatoV(f, a);
  va_end(a);
  return s;
}

void Console::stampa(const char* f, ...) {
  va_list a;
  va_start(a, f);
  const std::string s = formatoV(f, a);
  va_end(a);
  scrivi(s);
}

void ConsoleStandard::scrivi(std::string_view testo) {
  if (!testo.empty()) piattaforma::scriviConsole(testo);
}
