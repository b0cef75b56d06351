#pragma once
// Runs the real program, as a translator would, and captures what it prints.

#include <iosfwd>
#include <string>
#include <vector>

namespace prova {

struct Esecuzione {
  std::vector<std::string> comando;  // what was started: launcher, program, arguments
  int stato = -1;       // exit status
  std::string uscita;   // everything written to standard output
  std::string errori;   // everything written to standard error
};

// The command, the status and both outputs (bytes outside printable ASCII
// escaped), for a failure message.
std::ostream& operator<<(std::ostream& os, const Esecuzione& e);

// Runs the program with the given arguments (the program name is added),
// standard input closed. The program is VL2DUMP_PROGRAMMA when set, otherwise
// the one built with the tests; VL2DUMP_LANCIATORE, when set, is a command
// that runs it (for example "wine", or "setarch x86_64 -R '/opt/my wine/wine64'").
Esecuzione esegui(const std::vector<std::string>& argomenti);

// The same, started in the folder `cartella`, as a translator runs it from a
// command prompt open there: paths in the arguments may be relative to it.
Esecuzione esegui(const std::vector<std::string>& argomenti, const std::string& cartella);

// The words of a launcher command: split at blanks; single quotes keep what
// they enclose as it is, double quotes too except that a backslash there
// keeps the next " or \; outside quotes a backslash keeps the next character.
// An unclosed quote or a trailing backslash is an error (std::invalid_argument).
std::vector<std::string> paroleComando(const std::string& comando);

// The last run made by esegui in this process, or null when there was none
// since the process started or the last dimenticaEsecuzioni().
const Esecuzione* ultimaEsecuzione();
void dimenticaEsecuzioni();

// True when the program under test is the Windows build (VL2DUMP_WINDOWS=1),
// run through a launcher such as wine.
bool programmaWindows();

// True when the program under test is a 32-bit Windows exe (the one the
// release archive ships), told by the machine its PE header names: a 32-bit
// process holds at most 2 to 4 GiB, so some files cannot fit there.
bool programma32Bit();

// The console bytes the program prints for `testo` (written with "\n" line
// ends and UTF-8 letters, such as the "è" of a message or the "à" of a file
// name) into a pipe: CR LF and code page 850 for the Windows build
// (VL2DUMP_WINDOWS=1), "?" for a character code page 850 lacks; unchanged
// otherwise.
std::string console(const std::string& testo);

// The line end of the document and the log: CR LF on every platform.
std::string crlf(const std::string& testo);

// A fresh empty folder for one test.
std::string cartellaTemporanea();

}  // namespace prova
