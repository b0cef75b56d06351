#pragma once
// Writing the program's messages where the user reads them.

#include <string_view>

namespace vl2dump {

// Writes UTF-8 text to standard output as the console shows it. Unchanged on
// Linux, whose terminals are UTF-8 (terminale_posix.cpp). On Windows
// (terminale_windows.cpp), to a console window through its wide interface
// (every character shows, whatever its code page); to a pipe or a file in
// code page 850, the Italian command prompt's own ("è" is the byte 0x8A),
// with "?" for a character code page 850 lacks.
void scriviConsole(std::string_view testo);

}  // namespace vl2dump
