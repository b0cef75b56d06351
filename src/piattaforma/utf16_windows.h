#pragma once
// Windows only: inside the program every path and text is UTF-8; the system
// calls take UTF-16. The conversions, and the system's own words for an
// error code, for the Windows halves of the platform modules.

#include <windows.h>

#include <string>

namespace vl2dump {

// UTF-8 to UTF-16, for the system calls that take a path.
std::wstring largo(const std::string& utf8);
// UTF-16 to UTF-8.
std::string stretto(const wchar_t* w, int lunghezza);
// The system's own text for an error code, as UTF-8 on one line.
std::string testoSistema(unsigned long codice);

}  // namespace vl2dump
