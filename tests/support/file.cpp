/*
 * Reads and writes whole files for the tests, throwing when one cannot be opened or written. The
 * text forms pass through the byte forms, so line ends are never converted.
 */
#include "support/file.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace prova {

Byte leggiFile(const std::string& percorso) {
  std::ifstream f(percorso, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + percorso);
  return Byte(std::istreambuf_iterator<char>(f), {});
}

std::string leggiTesto(const std::string& percorso) {
  const Byte b = leggiFile(percorso);
  return std::string(b.begin(), b.end());
}

void scriviFile(const std::string& percorso, const Byte& dati) {
  std::ofstream f(percorso, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(dati.data()), static_cast<std::streamsize>(dati.size()));
  // Covers a failed open too, since the stream stays failed through the write.
  if (!f) throw std::runtime_error("cannot write " + percorso);
}

void scriviFile(const std::string& percorso, const std::string& dati) {
  scriviFile(percorso, Byte(dati.begin(), dati.end()));
}

bool esiste(const std::string& percorso) {
  struct stat st {};
  // A folder counts as existing too.
  return ::stat(percorso.c_str(), &st) == 0;
}

}  // namespace prova
