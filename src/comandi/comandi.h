#pragma once
// The three runs of the program, each a front end that takes the paths of the
// command line, opens what it needs, runs its operation and returns the
// result for main to report.

#include "comune/esito.h"
#include "dump/opzioni.h"

namespace vl2dump {

class Console;

// -e: the data file `origine` dumped into the document `destinazione`, with
// the log next to the data file ("<origine>.log"); in UTF-8 when the
// options say so.
Risultato comandoDump(const char* origine, const char* destinazione, Console& console,
                      const OpzioniDump& opzioni = {});

// -c: the document `documento` inserted into the untranslated data file
// `dati`, which is replaced.
Risultato comandoInserimento(const char* documento, const char* dati, Console& console);

// -v: the document `documento` checked against the data file `dati`, writing
// nothing: one line per problem, then a summary. Verificato, ConProblemi, or
// a failure to open or read a file.
Risultato comandoVerifica(const char* documento, const char* dati, Console& console);

}  // namespace vl2dump
