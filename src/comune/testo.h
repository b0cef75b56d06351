#pragma once
// Small helpers for the texts of the messages. Every message is UTF-8.

#include <cstdarg>
#include <string>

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

}  // namespace vl2dump
