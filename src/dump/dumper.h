#pragma once
// The dump: a text block turned into a dump document and a log.

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/esito.h"
#include "datafile/textblock.h"
#include "dump/indice_riferimenti.h"
#include "dump/opzioni.h"

class Console;

// What one dump keeps while it runs.
struct StatoDump {
  // One flag per byte value, set for every byte written through the
  // character table; read by the log report.
  uint8_t op_usati[256] = {};
  // Number of the next ptr element.
  uint32_t localPtr = 0;
  // The log text, its line ends as stored (CR LF).
  std::string log;
};

// Walks one stanza, appends its pointers to the list and reports unknown
// opcodes on the console.
void VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista,
                       Console& console);

// The whole dump of a laid-out text block into two text buffers (line ends
// as stored, see FINE_RIGA).
Esito VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log, Console& console,
                       const OpzioniDump& opzioni = {});

// The dump operation: reads the text block of the data file `sorgente`,
// writes the document to `documento` as it is made (through one buffer of
// fixed size) and then the log to `log`. Ok, Lettura (with the reason in
// `perche`), Memoria, ScritturaDocumento or ScritturaLog (the result names
// no file: the caller knows its paths).
Esito VLM2_dumpa(FILE* sorgente, FILE* documento, FILE* log, Console& console, Causa& perche,
                 const OpzioniDump& opzioni = {});
