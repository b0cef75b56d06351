#pragma once
// What -c and -v check: the document as read, or, when the file given is a
// PO file, the document its translation makes from the data file's own
// dump. Either goes through the one pipeline of the checks.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "po/importa.h"
#include "verifica/esame.h"

namespace vl2dump {

struct EsameDelFile {
  std::optional<TraduzionePo> po;  // for a PO file: its translation, for the places of the problems
  std::optional<Esame> esame;

  // The problems, one line each, at their places in the file given.
  std::string righe(const std::string& nome) const;
  // The summary line of -v.
  std::string riepilogo(const std::string& nome) const;
  // The errors found: an insert goes on only without any; and the warnings.
  size_t errori() const;
  size_t avvisi() const;
};

// Runs the checks on the text `testo` of the file given (as read, its line
// ends folded), against the open data file `dat`. For a PO file the data
// file's text block is read first, to make the document.
void esaminaFile(EsameDelFile& c, std::string_view testo, FILE* dat,
                        const PreparaArea& prepara = areaSemplice);

}  // namespace vl2dump
