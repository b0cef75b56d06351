#pragma once
// What -c and -v check: the document as read, or, when the file given is a
// PO file, the document its translation makes from the data file's own
// dump. Either goes through the one pipeline of the checks.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "po/importa.h"
#include "revisione/revisione.h"
#include "verifica/esame.h"

namespace vl2dump {

struct EsameDelFile {
  std::optional<TraduzionePo> po;  // for a PO file: its translation, for the places of the problems
  std::optional<Esame> esame;
  std::string originale;           // the data file's own dump document (PO files: what the translation fills)
  // The checks of the translation (revisione/): a run on one file keeps its
  // own; `rivisto` is this file's result (nullptr: not made).
  std::optional<Revisione> revisione;
  const RevisioneFile* rivisto = nullptr;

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

// The checks of the translation on a file esaminaFile has examined, its
// warnings added to its problems: on its own (the box learnt from its own
// data file, `cartella` null), or this file's part of a folder run's
// results. Only a document that is the dump of that data file is checked.
void riviFile(EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni,
              const Revisione* cartella = nullptr);

// A folder run's first look at one file (its text `testo` as read, against
// the open data file `dat`), for the checks that need every file: what it
// gives them, without the other checks. Nothing when the data file cannot
// be read.
std::optional<IngressoRevisione> ingressoDelFile(const std::string& nome, std::string_view testo, FILE* dat);

struct CifreFile;

// What an insert puts into the game, for the lines -c prints before its last
// line (of one document `nome`, or the totals of a folder run, `nome` the
// folder of the documents): "Traduzione di scena01.po: 3 stanze su 40 con
// testo modificato[, voci: ...]"; for PO files with entries fuzzy or
// untranslated, a line that says they go in in the original language. Empty
// when there is nothing to say.
std::string righeTraduzione(const std::string& nome, const CifreFile& c, bool cartella);

// The line of -c and -v on the commands changed or added, which are written
// as the document (or, `cartella`, the documents) has them: from a document
// made before a game update they undo the update. Empty for none.
std::string rigaComandiCambiati(unsigned long n, bool cartella);

}  // namespace vl2dump
