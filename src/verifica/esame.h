#pragma once
// The one pipeline of -v and -c: the document encoded as the insert encodes
// it, the data file's header checked as the rewrite needs it, and the
// document checked against the data file's own dump. -v prints what it found;
// -c prints the same and writes the data file only when there is no error.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comune/esito.h"

#include "formato/codifica.h"
#include "verifica/confronto.h"
#include "verifica/codifica_documento.h"
#include "verifica/raccolta.h"

namespace vl2dump {

// The text of a document already as the encoder reads it (Windows-1252,
// single line feeds): no encoding to detect.
struct GiaWindows1252 {};

struct Esame {
  // The document as read (line ends as single line feeds), in whichever
  // encoding it was saved: a UTF-8 or UTF-16 document is checked, and
  // inserted, as its Windows-1252 text.
  explicit Esame(std::string_view documento);
  Esame(std::string_view testo1252, GiaWindows1252);
  // A text the caller has turned into Windows-1252 itself (the document a
  // PO file's translation makes), with the characters it could not convert.
  explicit Esame(Conversione convertito);
  Esame(const Esame&) = delete;
  Esame& operator=(const Esame&) = delete;

  Codifica codifica;
  Conversione conversione;  // UTF-8 and UTF-16 documents only
  std::string_view testo;   // the Windows-1252 text the encoder reads
  RaccoltaProblemi raccolta;
  DocumentoCodificato documento;
  DatiControllati dati;
  ConfrontoConDati confronto;

  // Errors stop -c. (A data file that cannot be read stops both runs before
  // any of them is printed: dati.causa.)
  size_t errori() const { return raccolta.errori(); }
  size_t avvisi() const { return raccolta.avvisi(); }
};

// The one pipeline of -c and -v: the document encoded as the insert encodes
// it, past every problem it can (its new text block in memory from
// `prepara`), then checked against the open data file `dat` (its header and
// its own dump; without a data file, only the document's own pairing of ptr
// and ref elements).
void esamina(Esame& v, FILE* dat, const PreparaArea& prepara = areaSemplice);
// The same with the data file already read by controllaDati.
void esamina(Esame& v, DatiControllati dati, const PreparaArea& prepara = areaSemplice);

// The memory esamina encodes an insert's new text block into: inside the
// image of the data file whose header is `intestazione` (valid), where
// immagineInserita completes it (see inserimento/immagine.h).
PreparaArea areaPerImmagine(const IntestazioneDati& intestazione);

// What -c writes, from an examination `v` of a dump with no error, made
// with areaPerImmagine(intestazione) against the open data file `dat` whose
// header that is: every pointer of the new text block aimed at its ref, then
// the data file's bytes before and after its old text block read around the
// new one and the header words shifted. `immagine` is then the whole new data
// file, inside v's area. Ok, or Lettura when a read of `dat` fails.
Esito immagineInserita(Esame& v, FILE* dat, const IntestazioneDati& intestazione,
                       std::span<const uint8_t>& immagine);

// The new text block the document encoded to (the stanza table, then the
// data area), as far as it could be encoded.
std::vector<uint8_t> nuovoBlocco(const Esame& v);

// The same pipeline on a document text already as the encoder reads it,
// with no data file, for a program that builds text blocks in memory (the
// tests, the fuzz targets): the new text block with every pointer slot
// filled, as far as it was encoded. Versione when the text does not start
// with this version's root element, Fermato when the encoding was
// interrupted (see DocumentoCodificato::interrotto), otherwise Ok (characters
// that nothing explains were dropped); each problem as "RIGA:COLONNA:
// messaggio" in `problemi`, when given.
Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco,
                            std::vector<std::string>* problemi = nullptr);

// A problem as -c and -v print it: at its line and column in the file given,
// with its message as printed there ("avviso: " for a warning; a PO entry's
// key).
struct RigaProblema {
  size_t pos;       // its place in the document checked, for the order of the document's problems
  uint64_t ordine;  // the order it was found in, among problems at one place
  size_t riga, colonna;
  Gravita gravita;
  std::string testo;
};

// The problems of one file, placed in the file given, kept once its check is
// gone (a folder run prints them when every file is checked): those of the
// document checked and those of the file itself (a PO file's own), each the
// first RaccoltaProblemi::MOSTRATI by place, and how many there are in all.
struct ProblemiDelFile {
  std::vector<RigaProblema> documento, propri;
  size_t errori = 0, avvisi = 0;

  // A warning of the document found after its check (the checks of the
  // translation), after every problem at its place.
  void aggiungiAvviso(size_t pos, size_t riga, size_t colonna, std::string testo);
  // One line per problem, "file:RIGA:COLONNA: messaggio", in the order of
  // their places, at most MOSTRATI, and then, if there were more, one line
  // with how many errors and warnings were not shown.
  std::string righe(const std::string& nome) const;
};

// The problems of a document's check, placed at its own lines and columns.
ProblemiDelFile problemiDelDocumento(const Esame& v);

// The line that tells how many problems were not shown (empty when none).
std::string altriProblemi(const std::string& nomeDoc, unsigned long errori, unsigned long avvisi);

// What a run that read more than the document adds to the summary: its own
// figures, before the count of problems, and its own problems, counted with
// the document's.
struct AggiuntaRiepilogo {
  std::string testo;  // ", " and the figures
  size_t errori = 0, avvisi = 0;
};

// The summary line of -v.
std::string riepilogo(const Esame& v, const std::string& nomeDoc, const AggiuntaRiepilogo& aggiunta = {});

}  // namespace vl2dump
