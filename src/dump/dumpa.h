#pragma once
// The dump: a text block turned into a dump document and a log.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "comune/esito.h"
#include "filedati/blocco_testo.h"
#include "formato/indice_riferimenti.h"
#include "dump/opzioni.h"

namespace vl2dump {

// What one dump keeps while it runs.
struct StatoDump {
  // One flag per byte value, set for every byte written through the
  // character table; read by the log report.
  uint8_t op_usati[256] = {};
  // Number of the next ptr element.
  uint32_t localPtr = 0;
  // The log text, its line ends as stored (CR LF).
  std::string log;
  // The opcodes the game does not know, in the order the analysis met them.
  std::vector<uint8_t> sconosciuti;
};

// The whole dump of a laid-out text block into two text buffers (line ends
// as stored, see FINE_RIGA).
// The opcodes the game does not know go to `sconosciuti`, when given.
Esito VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log,
                       const OpzioniDump& opzioni = {}, std::vector<uint8_t>* sconosciuti = nullptr);

// The dump operation: reads the text block of the data file `sorgente`,
// writes the document to `documento` as it is made (through one buffer of
// fixed size) and then the log to `log`; the opcodes the game does not know
// go to `sconosciuti`, in the order met, for the caller to tell. Ok, Lettura
// (with the reason in `perche`), ScritturaDocumento or ScritturaLog (the
// result names no file: the caller knows its paths). Out of memory, it
// throws std::bad_alloc.
Esito VLM2_dumpa(FILE* sorgente, FILE* documento, FILE* log, Causa& perche, std::vector<uint8_t>& sconosciuti,
                 const OpzioniDump& opzioni = {});

}  // namespace vl2dump
