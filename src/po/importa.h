#pragma once
// A PO file read back (-c and -v): the dump document its translation makes,
// and the way back from every place of that document to the PO file.
//
// The document is the data file's own dump with the text of each translated
// unit replaced by its msgstr; everything else (the elements, the runs with
// nothing to translate, the units without a translation) is the data file's.
// It then goes through the same checks and the same insert as a document a
// translator edited, so the data file a PO file gives is the one the same
// translation made in the document gives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formato/codifica.h"
#include "formato/sintassi_po.h"
#include "po/unita.h"
#include "verifica/raccolta.h"

namespace vl2dump {

// A problem of the PO file itself, at its place there.
struct ProblemaPo {
  LuogoPo luogo;
  Gravita gravita;
  std::string messaggio;  // with "voce <msgctxt>: " when it concerns an entry
  uint64_t ordine = 0;    // the order it was found in
};

// The problems of a PO file itself. Every one is counted, but only the
// first RaccoltaProblemi::MOSTRATI by place are kept, the most -c and -v
// print: a msgstr of a million "<" gives a screen to read, not a million
// messages in memory.
class ProblemiPo {
 public:
  void aggiungi(LuogoPo luogo, Gravita g, std::string messaggio);
  // A problem at `luogo` found now would be kept: its message is worth making.
  bool daTenere(LuogoPo luogo) const;
  // A problem that daTenere says is not kept: only counted.
  void conta(Gravita g) { ++(g == Gravita::Errore ? errori_ : avvisi_); }
  // Those of `altri`, as if found now, one after the other.
  void unisci(ProblemiPo&& altri);
  // Done adding: the problems kept go back to the order they were found in.
  void chiudi();

  // The problems kept, in the order they were found in once chiudi() is done.
  const std::vector<ProblemaPo>& tenuti() const { return tenuti_; }
  size_t size() const { return tenuti_.size(); }
  bool empty() const { return tenuti_.empty(); }
  const ProblemaPo& operator[](size_t i) const { return tenuti_[i]; }
  std::vector<ProblemaPo>::const_iterator begin() const { return tenuti_.begin(); }
  std::vector<ProblemaPo>::const_iterator end() const { return tenuti_.end(); }
  // All of them, kept or not.
  size_t errori() const { return errori_; }
  size_t avvisi() const { return avvisi_; }

 private:
  std::vector<ProblemaPo> tenuti_;  // a heap while adding, the last by place on top
  size_t errori_ = 0, avvisi_ = 0;
  uint64_t ordine_ = 0;
};

struct ConteggioVoci {
  size_t tradotte = 0;     // a msgstr, not fuzzy
  size_t daRivedere = 0;   // a msgstr flagged fuzzy: the original text goes in
  size_t daTradurre = 0;   // no msgstr, or no entry at all: the original text goes in
};

class TraduzionePo {
 public:
  // The document the translation makes, as the encoder reads it
  // (Windows-1252, single line feeds), with each character of a msgstr
  // that Windows-1252 lacks left as SOSTITUTO and told in its problems.
  Conversione documento;
  ProblemiPo problemi;
  ConteggioVoci voci;

  // The place in the PO file of position `pos` of documento.testo, and the
  // key of the unit it belongs to (or the nearest unit that has an entry).
  // A character of a msgstr is at its own place; a character the data file
  // gave is at its entry (for text outside every unit, the next entry).
  LuogoPo luogo(size_t pos, std::string& chiave) const;

  // A run of documento.testo from one source (kept by the reader, for luogo).
  // In 32 bits, as the reading's records (see LuogoLetto): the document is
  // never made past 4 GiB, nor is a msgstr.
  struct Pezzo {
    uint32_t inizio;    // its first position in documento.testo
    uint32_t unita;     // the unit it belongs to (or the nearest one)
    uint32_t voce;      // the msgstr it comes from (in msgstr_), or NESSUNA: from the data file
    uint32_t byte;      // the msgstr byte of its first character
    bool seguito;       // its characters are the msgstr's, one after the other; otherwise all at `byte`
    bool minori = false;  // a run of "<" of the msgstr, each written "<;": two characters for each byte
    Pezzo(size_t i, uint32_t u, uint32_t v, size_t b, bool s, bool m = false)
        : inizio(static_cast<uint32_t>(i)), unita(u), voce(v), byte(static_cast<uint32_t>(b)), seguito(s), minori(m) {}
  };
  static constexpr uint32_t NESSUNA = UINT32_MAX;

 private:
  friend TraduzionePo traduzioneDaPo(std::string_view, size_t, const std::function<DumpImporto()>&, std::string_view,
                                     const std::function<void()>&);

  // The msgstr of every entry whose translation went in, for the places of
  // its characters: their texts are in the block of the file's texts, their
  // stops in its list (the rest of the file is not kept once read).
  std::vector<MsgstrLetto> msgstr_;
  std::string testi_;
  std::vector<TappaLetta> tappe_;
  // The count of the last question about a place (see luogoMsgstr), and the
  // msgstr it was about: the checks ask in order.
  mutable ContatoPo contato_;
  mutable uint32_t contatoDi_ = NESSUNA;
  // The key of each unit, one after the other: unit k's from
  // inizioChiavi_[k] to inizioChiavi_[k + 1].
  std::string chiavi_;
  std::vector<size_t> inizioChiavi_;
  std::vector<LuogoLetto> luogoUnita_;  // where a problem of each unit's text from the data file is told
  std::vector<Pezzo> pezzi_;
};

// The translation in the PO file `po` (its bytes, as read) of the data file
// whose dump, document and units, is `sorgente` (see dumpPerImporto) and whose text block has the tie `legame`
// (see legameBlocco). The file's tie (its header
// field, or the copy in the header's comment) is checked against it: another
// tie, or none, is a warning. An empty `legame` checks nothing (a caller
// without a data file).
TraduzionePo traduzioneDaPo(std::string_view po, DumpImporto sorgente, std::string_view legame);
// The same with the dump made by `sorgente` once the file is read, and
// `unitaAlPiu` at most how many units it has (room for that many entries is
// made for the reading): the PO file's bytes and the dump, each a few times
// the data file's text, are never in memory at once. `letto`, when given,
// is called once the file is read, before the dump is made: the bytes of
// `po` are not looked at again, and the caller may let them go (a PO file
// is three to four times that document).
// A dump that holds its block's tie (DumpImporto::legame) is checked
// against that one rather than `legame`.
TraduzionePo traduzioneDaPo(std::string_view po, size_t unitaAlPiu, const std::function<DumpImporto()>& sorgente,
                            std::string_view legame, const std::function<void()>& letto = {});
// The same with the units of dumpPerPo (its document made).
TraduzionePo traduzioneDaPo(std::string_view po, const DumpPo& sorgente, std::string_view legame);

}  // namespace vl2dump
