#pragma once
// Runs the real program, as a translator would, and captures what it prints.

#include <string>
#include <vector>

namespace prova {

struct Esecuzione {
  int stato = -1;       // exit status
  std::string uscita;   // everything written to standard output
  std::string errori;   // everything written to standard error
};

// Runs the program with the given arguments (the program name is added),
// standard input closed. The program is VL2DUMP_PROGRAMMA when set, otherwise
// the one built with the tests; VL2DUMP_LANCIATORE, when set, is a command
// that runs it (for example "wine").
Esecuzione esegui(const std::vector<std::string>& argomenti);

// The console bytes the program prints for `testo` (written with "\n" line
// ends and a UTF-8 "è"): CR LF and code page 850 for the Windows build
// (VL2DUMP_WINDOWS=1), unchanged otherwise.
std::string console(const std::string& testo);

// The line end of the document and the log: CR LF on every platform.
std::string crlf(const std::string& testo);

// A fresh empty folder for one test.
std::string cartellaTemporanea();

}  // namespace prova
