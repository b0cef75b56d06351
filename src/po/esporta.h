#pragma once
// The PO file of a data file: what -e --po writes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "filedati/blocco_testo.h"
#include "formato/sintassi_po.h"
#include "po/unita.h"

namespace vl2dump {

// The header field that ties a PO file to the text block it was made from.
inline constexpr std::string_view CAMPO_LEGAME = "X-VL2dump-Blocco";

// The tie is also written into the header's comment, as a sentence of its
// first line ("... (estratto con VL2dump). X-VL2dump-Blocco: 3456 9c0a..."):
// a tool that rebuilds the header from the fields it knows (Babel) drops the
// field but keeps the comment, and msgmerge, msgcat and translate-toolkit
// keep both (Babel may wrap the comment's line: its lines are read as one).
// The ties a PO file holds, each empty when it is not there.
struct LegamiPo {
  std::string campo, commento;
};
LegamiPo legamiDelFile(const FilePo& file);

// The value of that field for a text block: its size in bytes and a 64-bit
// FNV-1a hash of its bytes, in hexadecimal ("3456 9c0a1b2c3d4e5f60").
std::string legameBlocco(const BloccoTesto& blocco);

// The dump document of a text block as the PO files read it: Windows-1252,
// line ends as single line feeds. The dump's log and the opcodes the game
// does not know go to `log` and `sconosciuti`, when given.
std::string documentoDelBlocco(const BloccoTesto& blocco, std::string* log = nullptr,
                               std::vector<uint8_t>* sconosciuti = nullptr);

// The PO file of a text block whose units (with their context, see
// dumpPerPo) are `unita`: a header, then one entry for each unit (see
// unita.h), untranslated. `nomeDati` is the data file's name as
// the header shows it, `nomeDocumento` the document's, whose lines the
// entries' references give. The same block always gives the same bytes (no
// date, no path).
std::string esportaPo(const BloccoTesto& blocco, const std::vector<UnitaPo>& unita, std::string_view nomeDati,
                      std::string_view nomeDocumento);
// The same, the units found by a walk of the block that writes no document:
// each entry is written as its unit is cut, none is kept.
std::string esportaPo(const BloccoTesto& blocco, std::string_view nomeDati, std::string_view nomeDocumento);
// The same written to the stream `po` as it is made, through one buffer of
// at most 1 MiB that goes out in whole pieces (what -e --po writes; `po` and
// `esistente` are made unbuffered, before any byte goes through them); the
// dump's log and the opcodes the game does not know go to `log` and
// `sconosciuti`, as the walk makes them. False
// when a write to `po` fell short, with errno set as that write left it.
// With `esistente` (a file open for reading) every byte written is compared
// with that file's as it goes, and `uguale` says whether the file held
// exactly the bytes written, no more.
bool esportaPoInFile(const BloccoTesto& blocco, std::string_view nomeDati, std::string_view nomeDocumento, FILE* po,
                     std::string& log, std::vector<uint8_t>& sconosciuti, FILE* esistente = nullptr,
                     bool* uguale = nullptr);

}  // namespace vl2dump
