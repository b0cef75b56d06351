/*
 * Builds message text, measuring each format before writing it, and tests file name endings.
 */
#include "comune/testo.h"

#include <cstdio>
#include <cstring>

#include "piattaforma/maiuscole.h"

namespace vl2dump {

std::string formattaV(const char* f, va_list a) {
  va_list copia;
  // Measuring uses up the list it reads, so it works on a copy and the original is left for the
  // writing pass.
  va_copy(copia, a);
  const int n = std::vsnprintf(nullptr, 0, f, copia);
  va_end(copia);
  // A negative result from a failed measure gives an empty string.
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, f, a);
  return s;
}

std::string formatta(const char* f, ...) {
  va_list a;
  va_start(a, f);
  std::string s = formattaV(f, a);
  va_end(a);
  return s;
}

std::string quanti(unsigned long n, const char* uno, const char* molti) {
  return formatta("%lu %s", n, n == 1 ? uno : molti);
}

bool conEstensione(const std::string& nome, const char* estensione) {
  const size_t n = std::strlen(estensione);
  // The strict comparison refuses a bare ".dat" and keeps the subtraction from wrapping.
  return nome.size() > n && ugualeSenzaMaiuscole(std::string_view(nome).substr(nome.size() - n), estensione);
}

}  // namespace vl2dump
