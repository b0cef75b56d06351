#pragma once
// Runs the real program, as a translator would, and captures what it prints.

#include <ostream>
#include <string>
#include <vector>

namespace prova {

struct Esecuzione {
  int stato = -1;       // exit status
  std::string uscita;   // everything written to standard output
  std::string errori;   // everything written to standard error
};

// A run as an assertion shows it: its status, its standard output and its
// standard error.
std::ostream& operator<<(std::ostream& o, const Esecuzione& e);

// Runs the program with the given arguments (the program name is added),
// standard input closed. The program is VL2DUMP_PROGRAMMA when set, otherwise
// the one built with the tests; VL2DUMP_LANCIATORE, when set, is a command
// that runs it (for example "wine").
Esecuzione esegui(const std::vector<std::string>& argomenti);

// True when the program under test is the Windows build (VL2DUMP_WINDOWS=1),
// run through a launcher such as wine.
bool programmaWindows();

// The console bytes the program prints for `testo` (written with "\n" line
// ends and UTF-8 letters, such as the "è" of a message or the "à" of a file
// name): CR LF and code page 850 for the Windows build (VL2DUMP_WINDOWS=1),
// unchanged otherwise.
std::string console(const std::string& testo);

// The line end of the document and the log: CR LF on every platform.
std::string crlf(const std::string& testo);

// A fresh empty folder for one test.
std::string cartellaTemporanea();

}  // namespace prova
