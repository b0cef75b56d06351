#pragma once
// Small helpers for the texts of the messages (every message is UTF-8) and
// of the files written.

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

namespace vl2dump {

// printf into a string.
std::string formatta(const char* f, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string formattaV(const char* f, va_list a);

// "1 stanza", "3 stanze".
std::string quanti(unsigned long n, const char* uno, const char* molti);

// The word that agrees with n: "ha" for 1, "hanno" for 3.
inline const char* accordo(unsigned long n, const char* uno, const char* molti) { return n == 1 ? uno : molti; }

// Whether a file name has the extension (".dat"), whatever the letter case,
// after a name of at least one character.
bool conEstensione(const std::string& nome, const char* estensione);

// `t` written at `w`, into room made before; returns where it stopped (the
// writers of texts made tens of thousands of times, a PO file's entries,
// write at a pointer rather than append to a string).
inline char* copiaIn(char* w, std::string_view t) {
  std::memcpy(w, t.data(), t.size());
  return w + t.size();
}

}  // namespace vl2dump
