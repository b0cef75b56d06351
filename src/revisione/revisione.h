#pragma once
// The checks of a translation before it ships, made by -v and -c on top of
// those that decide whether a document inserts: text that does not fit the
// game's box, one original sentence translated two ways, the {XX} codes of
// the original kept, and how far the translation has come. All of them are
// warnings: none stops an insert.
//
// They compare the units (po/unita.h: the runs of text between two elements)
// of the data file's own dump with the same runs of the document the run
// checks (a document as edited, or the one a PO file's translation makes).
// The check of that document has already paired its elements with the data
// file's, stanza by stanza, each with its place in the document and the
// bytes it stands for: the run between two elements of the data file's
// stanza is the original text, the run between the same two elements of the
// document its translation. A run over one file or a folder gathers every
// file's units first (IngressoRevisione), then learns the box from the
// original text of all of them and checks every file (Revisione): the
// results stay data, per file, for whatever shows them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vl2dump {

// The kind of text a box holds: what follows <text> and what follows an
// <item .../> (a choice), which the game may draw in boxes of other sizes.
enum class Genere : uint8_t { Testo, Scelta };
inline constexpr size_t GENERI = 2;

// The box of one kind: the longest line, in characters, and the most lines
// between two <new/>. 0: nothing to learn it from (and no check).
struct LimitiGenere {
  size_t larghezza = 0, righe = 0;
  bool larghezzaAMano = false, righeAMano = false;  // set by --larghezza, --righe
};

// What the command line sets by hand (0: learnt from the original text).
struct OpzioniRevisione {
  size_t larghezza = 0, righe = 0;
};

enum class TipoAvvisoRevisione : uint8_t { RigaLunga, RiquadroPieno, DueTraduzioni, CodiciDiversi };

// One warning of these checks, at its place: `pos` in the document the run
// checks (for the problem list of that run), and the line and column in the
// file given (a PO file's own, for a PO file).
struct AvvisoRevisione {
  TipoAvvisoRevisione tipo;
  size_t pos = 0;
  size_t riga = 0, colonna = 0;
  std::string messaggio;  // without "avviso: "
  std::string chiave;     // a PO file's: the key of the entry it is in (empty for a document)
};

// A text that does not fit the game's box, as the game would lay it out:
// its lines, each a list of cells, one cell per character as the game
// stores it (formato/caratteri.h), written as the document writes it, in
// UTF-8 ("a", "è", a code "{1F}", "{{"). The page for the team draws
// it (rapporto/): a cell of one character as it is, "{{" as "{", any other
// (a code) as one mark that names it.
struct TestoFuori {
  std::string file;
  unsigned long riga = 0, colonna = 0;  // where the box's first line starts in the file
  std::string tipo;                     // which box: "testo", "scelta"
  unsigned larghezza = 0, altezza = 0;  // the limits it is measured against: characters a line, lines a box (0: none)
  std::vector<std::vector<std::string>> righe;
};

// The figures of one file, or of a whole run.
struct ContiRevisione {
  unsigned long tradotti = 0;       // texts whose translation differs from the original
  unsigned long comeOriginale = 0;  // texts still as the original has them (PO: entries not translated)
  unsigned long fuzzy = 0;          // PO: entries marked fuzzy (their original goes in)
  unsigned long righeLunghe = 0, riquadriPieni = 0, dueTraduzioni = 0, codiciDiversi = 0;
  bool po = false;

  unsigned long avvisi() const { return righeLunghe + riquadriPieni + dueTraduzioni + codiciDiversi; }
  void aggiungi(const ContiRevisione& altri);
};

// The result of one file: its figures, its warnings in the order of their
// places, and its texts that do not fit.
struct RevisioneFile {
  std::string nome;  // the file as given (a document or a PO file)
  ContiRevisione conti;
  std::vector<AvvisoRevisione> avvisi;
  std::vector<TestoFuori> fuori;
};

// Where a position of the checked document lies in the file given.
struct LuogoRevisione {
  size_t riga = 0, colonna = 0;
};
// The place of `pos`, and, when `chiave` is given, the key of the PO entry it
// lies in (left empty for a document).
using LuogoDi = std::function<LuogoRevisione(size_t pos, std::string* chiave)>;

// What one file gives the run: the units of the data file's text, each with
// its translation in the document checked (Windows-1252, single line
// feeds), with `luogo` for the places of the file given.
struct IngressoRevisione {
  struct Riga {
    size_t pos;             // its first character in the checked document
    size_t caratteri;
    LuogoRevisione luogo;   // in the file given
    uint32_t byte;          // its first byte in its unit's translation
  };
  struct Riquadro {
    uint32_t primaRiga, fineRighe;  // in `righe`
  };
  struct Unita {
    Genere genere;
    // Its two texts one after the other in `testi`, as bytes (one a
    // character as the game stores it; the document's notation stands for
    // them one for one, so the same bytes are the same text): the
    // original's, as the data file has them, then the translation's, as
    // the document encodes to.
    uint32_t testo, nOriginale, nTradotto;
    uint32_t chiave;                          // a PO file's: the key of its entry, in `chiavi`
    uint32_t primoRiquadro, fineRiquadri;     // in `riquadri`
    uint32_t rigaOriginale, riquadroOriginale;  // the original's longest line and tallest box
    size_t pos;                               // start in the checked document
    LuogoRevisione luogo;
  };
  std::string nome;
  std::vector<Unita> tradotte;           // only those whose translation differs
  // A PO file's keys of the entries of those units (the first, "", for a
  // document's).
  std::vector<std::string> chiavi;
  // The texts of those units, each original and its translation one after
  // the other: one block for the file rather than two strings a unit.
  std::string testi;
  // The boxes of those units that may break a limit of the run, with their
  // lines: those with a line longer, or more lines, than their original has
  // (or than --larghezza, --righe). No other box can: a learnt limit is never
  // below the original's own box.
  std::vector<Riga> righe;
  std::vector<Riquadro> riquadri;
  std::vector<AvvisoRevisione> codici;   // codes lost or doubled: need nothing of the other files
  // The original's lines and boxes, by length and height, for the limits.
  std::vector<uint32_t> lunghezze[GENERI], altezze[GENERI];
  ContiRevisione conti;

  std::string_view originaleDi(const Unita& u) const { return std::string_view(testi).substr(u.testo, u.nOriginale); }
  std::string_view tradottoDi(const Unita& u) const {
    return std::string_view(testi).substr(u.testo + u.nOriginale, u.nTradotto);
  }
  const std::string& chiaveDi(const Unita& u) const { return chiavi[u.chiave]; }
};

struct Esame;

// One file's input, from the check `v` of its document against its data file:
// a dump of that data file with no error, whose elements the check paired
// with the data file's. The units of a stanza
// whose elements are not the data file's, one for one (a command added or
// taken out), are left out: the other checks tell what is wrong there.
// `opzioni` are those of the run's Revisione: they tell which lines may
// break a limit (whose places are looked up).
// Without `traduzione` only the original text is measured (for the limits a
// folder run learns from every data file it reads): no unit is paired.
// Without `limitiSempre` (a run of one file that shows neither its figures
// nor the limits, but only the warnings, with the limits beside them) the
// stanzas as the original are counted and measured only when a unit of the
// file is translated: only such a unit can give a warning. With none, their
// units are left out of `conti.comeOriginale` and of the limits (nothing of
// them is shown).
IngressoRevisione ingressoRevisione(std::string nome, const Esame& v, const LuogoDi& luogo,
                                    const OpzioniRevisione& opzioni, bool traduzione = true,
                                    bool limitiSempre = true);

// A run's checks: every file's input, then the results.
class Revisione {
 public:
  explicit Revisione(OpzioniRevisione opzioni = {}) : opzioni_(opzioni) {}
  // A file's input; its result will be file()[the number returned].
  size_t aggiungi(IngressoRevisione ingresso) {
    ingressi_.push_back(std::move(ingresso));
    return ingressi_.size() - 1;
  }
  // The limits learnt from every file's original, and each file checked;
  // the inputs are let go.
  void chiudi();

  const LimitiGenere& limiti(Genere g) const { return limiti_[static_cast<size_t>(g)]; }
  const std::vector<RevisioneFile>& file() const { return file_; }
  ContiRevisione totali() const;

 private:
  OpzioniRevisione opzioni_;
  std::vector<IngressoRevisione> ingressi_;
  LimitiGenere limiti_[GENERI];
  std::vector<RevisioneFile> file_;
};

// The fewest lines (or boxes) of a kind a limit is learnt from.
inline constexpr uint64_t MINIMO_PER_IMPARARE = 20;

// The limit one kind's lines (or boxes) keep, from how many there are of
// each length: see revisione.cpp.
size_t limiteImparato(const std::vector<uint32_t>& perLunghezza);

// The summary lines: the limits ("Riquadri dal testo originale: ...") and
// the figures of `conti` for `nome` ("Testi di scena01.po: ...").
std::string rigaLimiti(const Revisione& r);
std::string rigaConti(const std::string& intestazione, const ContiRevisione& c);

}  // namespace vl2dump
