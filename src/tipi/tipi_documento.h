#pragma once
// The kinds of document: the files a dump writes and -c and -v read, the dump
// document (".txt") and the PO file for translation tools (".po"). One table
// (tipi_documento.cpp) gives, for each kind, everything the front ends ask
// of it: the option of -e that chooses it, the extension of its files, how a
// file is recognised as one by its start, its writer (what -e writes from a
// data file) and its reader (what -c and -v make of it), and the refusals
// that name it. The front ends (comandi/) ask the table which kind a file
// or an option is and what it does; adding a kind is an entry here, its
// writer and its reader (and its value, dump/opzioni.h, and its messages).

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comune/esito.h"
#include "dump/opzioni.h"
#include "inserimento/documento.h"
#include "po/importa.h"
#include "revisione/revisione.h"
#include "verifica/esame.h"

namespace vl2dump {

// What -c and -v check of a file: the document as read, or, for a file of
// another kind, the document it makes from the data file's own dump. Either
// goes through the one pipeline of the checks.
struct EsameDelFile {
  std::optional<TraduzionePo> po;  // for a PO file: its translation, for the places of the problems
  std::optional<Esame> esame;
  // The checks of the translation (revisione/): a run on one file keeps its
  // own; `rivisto` is this file's result (nullptr: not made).
  std::optional<Revisione> revisione;
  const RevisioneFile* rivisto = nullptr;

  // The problems, at their places in the file given, with the warnings of
  // the checks of the translation once made (`rivisto`); one line each.
  ProblemiDelFile problemi() const;
  std::string righe(const std::string& nome) const { return problemi().righe(nome); }
  // The summary line of -v.
  std::string riepilogo(const std::string& nome) const;
  // The errors found: an insert goes on only without any; and the warnings.
  size_t errori() const;
  size_t avvisi() const;
  // The entries of a file that has them (a PO file): translated, fuzzy,
  // untranslated; nullptr for a dump document.
  const ConteggioVoci* voci() const;
};

// The warnings of the checks of the translation `r` among a file's problems,
// each at its place (for a PO file, with its entry's key).
void avvisiDellaRevisione(ProblemiDelFile& p, const RevisioneFile& r);

// What a writer is told besides its streams: the data file's path, and the
// dump's options; and, for a writer that compares its document with the file
// it replaces as it writes it (VoceTipo::confrontaEsistente), that file open
// for reading, when there is one, and where to say whether it held exactly
// the bytes written.
struct ScritturaTipo {
  const char* origine;
  const OpzioniDump& opzioni;
  FILE* esistente = nullptr;
  bool* uguale = nullptr;
};

struct VoceTipo {
  TipoDocumento tipo;
  // The option of -e that chooses this kind, as the command line writes it;
  // nullptr for the kind -e writes without one.
  const char* opzione;
  // The extension of its files: what a folder run reads as a document, what
  // a dump names one when the command line does not.
  const char* estensione;

  // Whether an open file starts as one of this kind: a file of this kind
  // given where the data file belongs is refused with `sembra`.
  bool (*pare)(FILE* f);
  // The wider look, for the one question whether an existing file holds a
  // translation that a new dump would wipe: a file of this kind that an
  // editor or a slip changed at its start.
  bool (*pareTraduzione)(FILE* f);
  // Whether a file of a folder with this kind's extension (or another
  // kind's) is one, rather than notes beside the documents.
  bool (*pareNellaCartella)(FILE* f);
  // Whether the text of a file given to -c or -v (its bytes as read) is
  // one; nullptr for the kind a text is when no other claims it.
  bool (*pareTesto)(std::string_view testo);

  // The refusals that name this kind: a file of it given as the data file;
  // -e of this kind over an edited one, alone and in a folder run; -e of
  // another kind over one.
  Esito sembra, modificato, modificatoInCartella, sottoAltroTipo;
  // -c and -v of one saved as UTF-16, which is not read (Motivo::Nessuno: it
  // is read).
  Motivo inUtf16;
  // The note of a folder dump's row when one of this kind is already there
  // for the data file, of the kind the run does not write.
  const char* notaGiaLi;

  // The writer: the file of this kind for the open data file `dati` into
  // `documento`, and the dump's log into `log`. Ok; Lettura (why in
  // `perche`) when the data file cannot be read; ScritturaDocumento or
  // ScritturaLog, with errno set, when a write fails. The opcodes the game
  // does not know go to `sconosciuti`.
  Esito (*scrivi)(FILE* dati, FILE* documento, FILE* log, const ScritturaTipo& come, Causa& perche,
                  std::vector<uint8_t>& sconosciuti);
  // The reader: the checks of the text `testo` of the file given (as read,
  // its line ends folded) against the open data file `dat`. `letto`, when
  // given, holds the bytes of `testo`: a reader that has made a document of
  // its own from them lets them go before the checks (a PO file is three to
  // four times the document it makes).
  void (*esamina)(EsameDelFile& c, std::string_view testo, Documento* letto, FILE* dat, const PreparaArea& prepara);
  // Whether the writer compares the document with the file it replaces as
  // it writes it (ScritturaTipo::esistente), so that a dump over its own
  // earlier one need not read the new file back.
  bool confrontaEsistente = false;
};

// The kind chosen by a value.
const VoceTipo& voceTipo(TipoDocumento tipo);
// Every kind, in the order files are recognised.
std::span<const VoceTipo> tipiDocumento();
// The kind -e writes without an option.
const VoceTipo& tipoPredefinito();
// The kind an option of -e chooses (any letter case); nullptr when it is none.
const VoceTipo* tipoDellOpzione(const char* argomento);
// The kind a file name's extension says (any letter case); nullptr when it
// says none.
const VoceTipo* tipoDelNome(const std::string& nome);
// The kind whose `pare` claims the open file; nullptr when none does.
const VoceTipo* tipoDelFile(FILE* f);
// The kind whose `pareTraduzione` claims the open file; nullptr when none does.
const VoceTipo* traduzioneDelFile(FILE* f);
// Whether an open file is a document of some kind by its start, as a folder
// run asks of the files with a kind's extension.
bool documentoNellaCartella(FILE* f);
// The kind the reader of -c and -v takes the text of a file for.
const VoceTipo& tipoDelTesto(std::string_view testo);
// The refusal of -e of kind `nuovo` over the existing file `esistente` of
// another kind or the same: `sottoAltroTipo` or `modificato` of that kind.
Esito esitoSopra(const VoceTipo& esistente, TipoDocumento nuovo);
// A refusal of an edited file as a folder run says it (`modificatoInCartella`);
// any other outcome as it is.
Esito esitoInCartella(Esito e);
// Whether the outcome is the refusal to write over a file of some kind that
// holds a translation.
bool traduzioneLasciata(Esito e);
// Why the text of a file given to -c or -v (its bytes as read) is refused
// for its encoding: a kind saved as UTF-16 that is not read so (its
// `inUtf16`); Motivo::Nessuno when it is not.
Motivo rifiutoUtf16(std::string_view testo);

// The bytes of a file's start as ASCII reads them, whatever the encoding the
// file was saved in: of UTF-16 (with a BOM or without: one byte of every two
// NUL) the low bytes, which are its ASCII; a UTF-8 BOM dropped. Enough to
// tell a file's kind by its first words.
std::string comeTesto(std::string_view t);

// Runs the checks of -c and -v on the text `testo` of the file given (as
// read, its line ends folded), against the open data file `dat`, with the
// reader of its kind.
void esaminaFile(EsameDelFile& c, std::string_view testo, FILE* dat, const PreparaArea& prepara = areaSemplice);
// The same on the file as read, `letto`, which the reader may empty once it
// no longer needs its bytes: the caller reads nothing of it afterwards.
void esaminaFile(EsameDelFile& c, Documento& letto, FILE* dat, const PreparaArea& prepara = areaSemplice);

}  // namespace vl2dump
