#pragma once
// gettext PO files, as GNU gettext writes and reads them: the syntax only,
// read with the exact place of every character and written the way the
// gettext tools write them, so a file goes through msgcat, msgmerge or a PO
// editor and comes back the same.
//
// A PO file is a list of entries. Each entry has comment lines, then its
// keywords, each followed by a quoted C-like string that may go on over more
// lines holding only a quoted string (the pieces are joined):
//
//   # a translator's comment
//   #. a comment for the translator, written by the program
//   #: reference another:12
//   #, fuzzy, no-wrap
//   msgctxt "context"
//   msgid ""
//   "first line\n"
//   "second line"
//   msgstr "translation"
//
// or, for a text with plural forms, msgid, msgid_plural and msgstr[0],
// msgstr[1], ... The entry with an empty msgid and no msgctxt is the header:
// its msgstr holds "Field: value\n" lines (Content-Type, Language...).
// "#|" lines keep the previous msgid of a fuzzy entry, and "#~" lines an
// obsolete entry that no longer has a text: both are left out when reading.
//
// The reader takes UTF-8 (and the 8-bit charsets leggiPo names), and
// reports every problem with its place instead of stopping at the first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "piattaforma/memoria.h"

namespace vl2dump {

// A place in a PO file: line and column from 1. Columns count characters
// (UTF-8 code points; an invalid byte counts as one), as the rest of the tool
// counts them; a BOM takes no column.
struct LuogoPo {
  size_t riga = 0, colonna = 0;
  bool operator==(const LuogoPo&) const = default;
};

// A stop of the places of a string's text (see StringaPo::luogo): from byte
// `byte` on, the text came from the file at `luogo`. A stop `fermo` is one
// escape's byte; from any other stop on, each character of the text (one
// UTF-8 character, or one byte that is none) is one column further along the
// same line, as the reader counts columns.
struct TappaPo {
  size_t byte;
  LuogoPo luogo;
  bool fermo;
};

// The import of a PO file (see leggiPoPerImporto) keeps places and counts in
// 32 bits: a game's file has tens of thousands of entries, each a record,
// and none of those numbers (a line, a column, a byte of its texts, a stop,
// a reference) is past the bytes read, which that reading refuses beyond
// LIMITE_PO_LETTO.
constexpr size_t LIMITE_PO_LETTO = UINT32_MAX - 2;

// A place (see LuogoPo) in a file read for the import.
struct LuogoLetto {
  uint32_t riga = 0, colonna = 0;
  LuogoLetto() = default;
  LuogoLetto(size_t r, size_t c) : riga(static_cast<uint32_t>(r)), colonna(static_cast<uint32_t>(c)) {}
  LuogoLetto(LuogoPo l) : LuogoLetto(l.riga, l.colonna) {}
  operator LuogoPo() const { return {riga, colonna}; }
};

// A stop (see TappaPo) of a msgstr read for the import.
struct TappaLetta {
  uint32_t byte = 0;
  LuogoLetto luogo;
  bool fermo = false;
  TappaLetta() = default;
  TappaLetta(size_t b, LuogoLetto l, bool f) : byte(static_cast<uint32_t>(b)), luogo(l), fermo(f) {}
  TappaLetta(const TappaPo& t) : TappaLetta(t.byte, t.luogo, t.fermo) {}
};

// The last place counted inside a stop's run of characters: a question at
// or after it goes on from there, so asking for the places of many
// characters of one long line in order costs one walk over it, not one for
// each.
struct ContatoPo {
  size_t tappa = SIZE_MAX, byte = 0;
  LuogoPo luogo;
};

// The place of byte i of the text `testo` of a string read from a file: its
// first stop `prima` (at byte 0), the stops after it `altre`, in order of
// their bytes, the `segnati` bytes they cover (all of `testo`) and the place
// `fine` just after the string's last quote (for i from `segnati` on).
// `contato` is the count the last question left, for the same stops.
LuogoPo luogoNelTesto(std::string_view testo, const TappaPo& prima, std::span<const TappaPo> altre, size_t segnati,
                      LuogoPo fine, size_t i, ContatoPo& contato);

// One string of an entry (msgctxt, msgid, msgid_plural, msgstr, msgstr[n]).
class StringaPo {
 public:
  bool presente = false;  // the entry has this keyword

 private:
  // Whether the first stop (see below) is an escape's byte: beside
  // `presente`, where it takes no room of its own.
  bool primaFermo_ = false;

 public:
  std::string testo;  // the text, escapes resolved (UTF-8), the pieces joined
  LuogoPo parola;     // where its keyword stands

  // The place of the character of the file that byte i of `testo` came from:
  // for an escape sequence, the place of its backslash; every byte of a
  // character of two or more bytes has the place of that character. For i
  // equal to the size of `testo`, the place just after the string's last
  // quote. A string built to be written has no places (all {0, 0}).
  LuogoPo luogo(size_t i) const;

  // Used by the reader: the next `n` bytes of `testo` came from the escape
  // at `l` (segna), or are characters written as themselves, one column
  // each from `l` on (segnaSeguiti); the string ends at `l` (finisce).
  void segna(LuogoPo l, size_t n);
  void segnaSeguiti(LuogoPo l, size_t n);
  void finisce(LuogoPo l) { fine_ = l; }
  // Used by the reader: back to a string the entry does not have, keeping
  // the memory of its text and of its stops for the next entry's.
  void svuota();
  // Used by the reader: its stops, the first included, added to `tappe`
  // (they cover the whole text), and the place after its last quote.
  void aggiungiTappe(Lista<TappaLetta>& tappe) const;
  LuogoPo fine() const { return fine_; }

  StringaPo() = default;
  StringaPo(const StringaPo& s);
  StringaPo& operator=(const StringaPo& s);
  StringaPo(StringaPo&&) noexcept = default;
  StringaPo& operator=(StringaPo&&) noexcept = default;
  ~StringaPo() = default;

 private:
  // The places are kept as stops (TappaPo) rather than one per byte (a PO
  // file of a whole game would need sixteen bytes of places for each byte
  // of text); the next `n` bytes start at `l`: a stop, `fermo` or not.
  void tappa(LuogoPo l, size_t n, bool fermo);
  void altraTappa(LuogoPo l, bool fermo);  // a stop after the first
  // What only some strings need, kept apart so that a string costs little
  // more than its text: the stops after the first (a string of more lines,
  // or with escapes), and the last place counted (a string asked for places).
  struct Altro {
    std::vector<TappaPo> tappe;
    ContatoPo contato;
  };
  // The first stop, at byte 0, held in place: most strings are one run of
  // text on one line.
  LuogoPo prima_;
  size_t segnati_ = 0;
  LuogoPo fine_;
  mutable std::unique_ptr<Altro> altro_;
};
// A string to write: present, with `testo`.
StringaPo stringaPo(std::string_view testo);

struct VocePo {
  size_t riga = 0;                       // line of the entry's first line (comments included)
  std::vector<std::string> commenti;     // "# " translator comments, without the "#" and one space after it
  std::vector<std::string> estratti;     // "#." comments, without the "#." and one space after it
  std::vector<std::string> riferimenti;  // "#:" references, one for each word of those lines
  std::vector<std::string> flag;         // "#," flags, split at the commas and trimmed (fuzzy, no-wrap, c-format...)
  StringaPo msgctxt, msgid, msgidPlurale, msgstr;
  std::vector<StringaPo> msgstrPlurali;  // msgstr[0], msgstr[1], ...
  bool haFlag(std::string_view f) const;
  // The header: an empty msgid without msgctxt.
  bool intestazione() const;
};

struct ErrorePo {
  LuogoPo luogo;
  std::string messaggio;  // in Italian, UTF-8
  // The msgctxt of the entry the problem is in, when the entry has one and
  // it was read before the problem; otherwise empty.
  std::string voce;
};

struct FilePo {
  // In file order, header included (normally the first), obsolete entries
  // left out. A whole game's file holds tens of thousands: the list goes to
  // large pages as the run's other large lists do.
  Lista<VocePo> voci;
  // In the order found: a line's problems as the line is read, what an entry
  // lacks (and escapes of it that make no UTF-8) where the entry ends, a
  // charset other than UTF-8 last.
  std::vector<ErrorePo> errori;
  // Just after the file's last line end: the place of what has none in it.
  LuogoPo fine{1, 1};
  // The header declares a charset the reader does not read: its one error
  // is the only one, and the entries' text is not what the file means.
  bool charsetIlleggibile = false;
};

// Reads the bytes of a PO file: UTF-8 with or without a BOM, lines ending in
// LF, CR LF or a CR alone. Never throws and never stops at a problem: each
// one goes into `errori` with its place, and reading goes on at the next
// line. An entry whose msgid was read is kept even when it has problems, so
// the caller can tell more about it; every entry is kept, repeated ones too.
// A file whose header declares Windows-1252 (CP1252) or ISO-8859-1 or -15
// is read in that charset, as gettext reads it (each byte one character, so
// the places are the file's); a header that declares any other charset is
// one problem, the file's only one. The text is composed (see composizione.h)
// before it is read: an accent written as a combining mark is one character,
// and takes one column.
// Without `commenti` the "# " and "#." comments are left out (a reader
// that only needs the strings, the references and the flags), but for the
// "# " comments of the first entry (the header's).
FilePo leggiPo(std::string_view byte, bool commenti = true);

// A PO file as the import of its translation (-c and -v) reads it: see
// leggiPoPerImporto. A text of an entry:
struct TestoLetto {
  uint32_t inizio = 0, dim = 0;  // its bytes in FilePoLetto::testi
  TestoLetto() = default;
  TestoLetto(size_t i, size_t d) : inizio(static_cast<uint32_t>(i)), dim(static_cast<uint32_t>(d)) {}
};

// A msgstr read for the import: its text and the places of its characters
// (see StringaPo::luogo): its stops in FilePoLetto::tappe from `primaTappa`,
// `tappe` of them (none for an empty msgstr), which cover the whole text,
// and the place after its last quote.
struct MsgstrLetto {
  TestoLetto testo;
  uint32_t primaTappa = 0, tappe = 0;
  LuogoLetto fine;
};

struct VoceLetta {
  uint32_t riga = 0;                       // as VocePo::riga
  bool contesto = false, plurale = false;  // it has a msgctxt, a msgid_plural
  bool fuzzy = false;                      // flagged fuzzy
  bool intestazione = false;               // as VocePo::intestazione
  // Where the keywords stand.
  LuogoLetto parolaContesto, parolaId, parolaPlurale, parolaStr;
  TestoLetto msgctxt, msgid;
  MsgstrLetto msgstr;
  // Its references (the "#:" words), in FilePoLetto::riferimenti: kept only
  // for an entry without msgctxt, the only one found by them.
  uint32_t primoRiferimento = 0, riferimenti = 0;
};

struct FilePoLetto {
  // The problems, the end and the charset as leggiPo gives them; `voci`
  // holds the first header alone, with its comments and fields (not its
  // references and flags).
  FilePo file;
  // The memory of the entries, the stops and the texts below: for a file of
  // a few MiB one block for the three, whose large pages they share (each
  // page a fault and 2 MiB zeroed); for a larger one a block of its own for
  // each, the entries' given back as soon as the import is done with them.
  // Room a list or the texts do not fill costs nothing.
  Memoria blocco, bloccoTesti;
  Lista<VoceLetta> voci;  // every entry leggiPo keeps, in file order
  // The texts go one after the other into room made once for the whole
  // file (no text is longer than its bytes).
  uint8_t* testi = nullptr;
  size_t dimTesti = 0;
  Lista<TappaLetta> tappe;
  std::vector<std::string> riferimenti;

  std::string_view tuttiITesti() const { return {reinterpret_cast<const char*>(testi), dimTesti}; }
  std::string_view testo(TestoLetto t) const { return tuttiITesti().substr(t.inizio, t.dim); }
};

// The place of byte i of a msgstr `s` read into `testi` and `tappe` (those
// of a FilePoLetto, or kept from one), as StringaPo::luogo gives it, with
// the count the last question about the same msgstr left.
LuogoPo luogoMsgstr(std::string_view testi, std::span<const TappaLetta> tappe, const MsgstrLetto& s, size_t i,
                    ContatoPo& contato);

// Reads a PO file as leggiPo(byte, false) does, with the same problems, for
// the import of its translation: of every entry only what the import asks
// (its keys, texts and flags, the places of its keywords and of its msgstr's
// characters), the texts of all the entries in one block and the places of
// all the msgstr in one list. A whole game's file holds tens of thousands of
// entries: a VocePo each, with its strings and lists on the heap, costs more
// than the reading itself.
// `vociAttese`, when not 0, is about how many entries the file holds (a
// translation of a data file: one for each of its units and the header):
// room for them is made at once, with no first pass over the bytes to
// count them (see LettorePo); more go in all the same.
FilePoLetto leggiPoPerImporto(std::string_view byte, size_t vociAttese = 0);

// Whether the bytes look like a PO file: after an optional BOM, blank lines
// and comment lines, the first word is msgid or msgctxt. `decisa` tells
// whether a line that ends inside `byte` gave the answer: then any longer
// start of the same file gives it too.
bool pareFilePo(std::string_view byte, bool& decisa);
bool pareFilePo(std::string_view byte);

// The value of a header field (the first entry that is a header), without
// the spaces around it; empty when there is no header or no such field. The
// field's name is compared without regard to case, as in e-mail headers.
std::string campoIntestazionePo(const FilePo& file, std::string_view nome);

// Writes one entry as the gettext tools write an entry flagged no-wrap
// (msgcat --no-wrap writes it back byte for byte), with LF line ends:
//  - the comments "# ", "#.", "#:" (all the references on one line, joined
//    with a space), "#," (the flags joined with ", ", in gettext's order:
//    fuzzy, the format flags, range, no-wrap; flags gettext does not know,
//    "wrap" among them, as given before range: gettext itself drops them;
//    no fuzzy on an entry without a translation, as gettext drops it there);
//  - msgctxt when present, msgid, then msgid_plural and msgstr[n] (at least
//    msgstr[0]) when msgid_plural is present, otherwise msgstr;
//  - each string on one line, or, when it holds a line feed before its last
//    character, as msgid "" followed by one quoted line for each piece ending
//    in a line feed and the rest. No line is split at a width.
// Text goes as it is (UTF-8, not checked), with \\ and \" for a backslash and
// a quotation mark, \a \b \f \n \r \t \v for those controls and three octal
// digits for the other controls below 0x20 (gettext tools write those raw,
// but a raw control is no valid character of a string here, so msgcat turns
// \001 into a byte this reader refuses). The flags are those given: an entry
// meant to stay unwrapped through msgmerge or an editor should carry
// "no-wrap". References are written as given; gettext reads them as words,
// the line of a file:line as a number (a:007 comes back as a:7).
std::string scriviVocePo(const VocePo& v);
// The same, appended to `out` (a whole file is written into one string).
void aggiungiVocePo(std::string& out, const VocePo& v);

// An entry to write whose texts are seen where they lie, nothing copied into
// a VocePo first: what an export of tens of thousands of entries fills for
// each. It is written with the bytes of the VocePo with these "#." comments,
// one reference and one flag (none where empty), msgctxt when `conMsgctxt`,
// msgid and msgstr.
struct VoceVistaPo {
  std::span<const std::string_view> estratti;
  std::string_view riferimento, flag;
  bool conMsgctxt = false;
  std::string_view msgctxt, msgid, msgstr;
};
// The most bytes scriviVoceVistaPo writes for `v`.
size_t misuraVoceVistaPo(const VoceVistaPo& v);
// Writes `v` at `w`, into room for misuraVoceVistaPo(v) bytes; returns
// where it stopped.
char* scriviVoceVistaPo(char* w, const VoceVistaPo& v);

// A keyword's string as scriviVoceVistaPo writes it after the keyword: on
// one line, or "" and a line for each piece that ends in a line feed; at
// most massimoTestoStringaPo(t.size()) bytes. For a writer that composes the
// rest of an entry itself (the export, whose comments and keys need no
// escape).
constexpr size_t massimoTestoStringaPo(size_t n) { return 8 + n * 5; }
char* scriviTestoStringaPo(char* w, std::string_view t);

// Writes the entries one after another, a blank line between two, as the
// gettext tools do.
std::string scriviFilePo(std::span<const VocePo> voci);

// The header entry with these fields, in this order ("Field: value\n" lines
// of its msgstr) and these translator comments. Written with scriviVocePo, a
// header with Project-Id-Version, PO-Revision-Date, Last-Translator,
// Language-Team, Language (not empty), MIME-Version 1.0, Content-Type
// "text/plain; charset=UTF-8" and Content-Transfer-Encoding 8bit leaves
// msgfmt -c silent; a file with plural forms also needs Plural-Forms.
VocePo intestazionePo(const std::vector<std::pair<std::string, std::string>>& campi,
                      const std::vector<std::string>& commenti = {});

}  // namespace vl2dump
