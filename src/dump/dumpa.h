#pragma once
// The dump: a text block turned into a dump document and a log.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "comune/esito.h"
#include "filedati/blocco_testo.h"
#include "formato/indice_riferimenti.h"
#include "formato/riconoscimento.h"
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

// What the dump's walk meets, told to a caller that makes something more of
// the same items as the document is written (the units of a PO file). Each
// call comes before the item's element is written, or, for characters,
// with the position where they start; `doc` counts the document bytes
// written before it, as stored (line ends CR LF; single line feeds with
// OpzioniDump::righeSemplici).
class TestimoneDump {
 public:
  virtual ~TestimoneDump() = default;
  // The analysis pass is over, before the first stanza: the pointers and the
  // count of the commands, for a witness that makes room for what it notes.
  virtual void analisi(const BloccoTesto& blocco, const ListaPuntatori& lista) {
    (void)blocco;
    (void)lista;
  }
  // A stanza starts; its start element is written.
  virtual void stanza(const Stanza& stanza) = 0;
  // Ref elements, for the pointers numbered from `da` to `a` (their types in
  // lista.tipi).
  virtual void riferimenti(const uint32_t* da, const uint32_t* a, const ListaPuntatori& lista, size_t doc) = 0;
  // The text bytes from `da` to `a` of the data area, written as characters.
  virtual void caratteri(const uint8_t* area, uint32_t da, uint32_t a, size_t doc) = 0;
  // A command at `pos`; a ptr element gets the number `numero`.
  virtual void comando(const uint8_t* area, uint32_t pos, const Item& item, uint32_t numero, size_t doc) = 0;
  // The stanza's end element comes next.
  virtual void fineStanza(size_t doc) = 0;
};

// The walk of a dump for its witness alone: the log and the opcodes the
// game does not know are made as by the dump, the document is not kept
// (the positions told are those of the document `opzioni` would write).
void VLM2_percorriDump(const BloccoTesto& blocco, TestimoneDump& testimone, std::string& log,
                       std::vector<uint8_t>* sconosciuti = nullptr, const OpzioniDump& opzioni = {});

// The same walk for a witness that needs no positions (the export of a PO
// file): nothing of the document is made at all, and every `doc` told is 0.
void VLM2_percorriSenzaDocumento(const BloccoTesto& blocco, TestimoneDump& testimone, std::string& log,
                                 std::vector<uint8_t>* sconosciuti = nullptr);

// The whole dump of a laid-out text block into two text buffers (line ends
// as stored, see FINE_RIGA).
// The opcodes the game does not know go to `sconosciuti`, when given.
// A witness, when given, is told every item as it is written.
// `fatta`, when given, is the analysis pass already made of this block
// (puntatoriDi's lists): the walk does not make it again, and the opcodes
// the game does not know, which that pass finds, are then neither in the
// log nor in `sconosciuti` (for a caller that keeps neither).
Esito VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log,
                       const OpzioniDump& opzioni = {}, std::vector<uint8_t>* sconosciuti = nullptr,
                       TestimoneDump* testimone = nullptr, const ListaPuntatori* fatta = nullptr);

// The dump operation: reads the text block of the data file `sorgente`,
// writes the document to `documento` as it is made (through one buffer of
// fixed size) and then the log to `log`; the opcodes the game does not know
// go to `sconosciuti`, in the order met, for the caller to tell. Ok, Lettura
// (with the reason in `perche`), ScritturaDocumento or ScritturaLog (the
// result names no file: the caller knows its paths). Out of memory, it
// throws std::bad_alloc. With `esistente` (the file the document will
// replace, open for reading at its start), every byte of the document is
// compared with that file's as it is written, and `uguale` says, once the
// document is written, whether the file held exactly those bytes.
Esito VLM2_dumpa(FILE* sorgente, FILE* documento, FILE* log, Causa& perche, std::vector<uint8_t>& sconosciuti,
                 const OpzioniDump& opzioni = {}, FILE* esistente = nullptr, bool* uguale = nullptr);

}  // namespace vl2dump
