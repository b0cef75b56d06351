#pragma once
// The pieces of a dump document a translation tool gets to see.
//
// A stanza of the document is a row of elements (the commands of the script,
// ptr and ref) and of characters (the game's text, with its line breaks, its
// <new/> and <wait/>, its {XX} codes). A unit is one run of characters
// between two elements: the text a translator may rewrite freely. Elements
// are never part of a unit, so a translation cannot lose, move or add a
// command, and a ref (the place a jump lands) always lies between two units,
// never inside one. Runs with nothing to translate (only {XX} codes, line
// breaks, spaces, <new/> and <wait/>, like the padding after </text>) are
// not units: they stay as the data file has them.
//
// In a PO file a unit's text is written in the document's notation, with two
// changes that let a translation tool treat <new/> and <wait/> as the inline
// marks they are: they are written without the line break that comes before
// them in the document, and the document's text is in UTF-8.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filedati/blocco_testo.h"
#include "formato/indice_riferimenti.h"
#include "verifica/impronta.h"

namespace vl2dump {

struct UnitaPo {
  // The key of the unit, as the msgctxt of its entry: the stanza label and
  // the unit's number in the stanza ("0001:2"). A stanza whose label an
  // earlier stanza already has gets ".2", ".3" after its label.
  std::string chiave;
  size_t inizio = 0, fine = 0;  // its characters in the document text
  size_t riga = 0;              // the line of the document where it starts
  std::string testo;            // in PO notation (see above), UTF-8
  uint32_t byte = 0;            // the bytes it takes in the data file
  std::string ritratto;         // the last portrait of the stanza before it ("0003"), if any
  std::string elementoPrima;    // the last element before it other than a ref, as the document writes it
  std::vector<std::string> salti;  // the ref elements right before it: jumps land here
};

// A jump that lands at a unit: the type and number of its ref element.
struct SaltoPo {
  uint8_t tipo;
  uint32_t numero;
};

// A unit as the walk cuts it, seen where the walk keeps it (only during the
// call that tells it): for a caller that writes each unit at once, the
// export, rather than keeping them all. The fields are UnitaPo's; the
// context comes as the data file has it, to be written out by the caller.
struct UnitaVista {
  std::string_view chiave;
  size_t inizio = 0, fine = 0;  // 0 when the walk makes no document
  size_t riga = 0;
  std::string_view testo;
  bool senzaEscape = false;  // no byte of `testo` is one a PO string escapes (a control, a quote, a backslash)
  uint32_t byte = 0;
  // The operand bytes of the stanza's last portrait before it (nullptr for
  // none), the last element before it other than a ref (-1 for none) with
  // its operand bytes and, for a ptr, its number, and the refs right before it.
  const uint8_t* ritratto = nullptr;
  int prima = -1;
  const uint8_t* operandiPrima = nullptr;
  uint32_t numeroPrima = 0;
  std::span<const SaltoPo> salti;
};
// Where the walk tells each unit as it cuts it: the list of UnitaPo, or the
// export, which writes the unit's entry at once.
class DestinazioneUnita {
 public:
  virtual ~DestinazioneUnita() = default;
  virtual void unita(const UnitaVista& u) = 0;
};

// The walk of a text block's dump that tells each unit, with its context, to
// `destinazione` as it is cut, and writes no document; the dump's log and the
// opcodes the game does not know go to `log` and `sconosciuti`.
void percorriUnita(const BloccoTesto& blocco, DestinazioneUnita& destinazione, std::string& log,
                   std::vector<uint8_t>* sconosciuti);

// The data file's dump as the PO files use it: its units, found by the
// walk that writes the document, and what the dump makes besides.
struct DumpPo {
  // The document (Windows-1252, line ends as single line feeds), when asked
  // for: the PO import builds the translation's document from it.
  std::string documento;
  std::string log;                   // the dump's log, line ends as stored
  std::vector<uint8_t> sconosciuti;  // the opcodes the game does not know, in the order met
  std::vector<UnitaPo> unita;        // in document order
};

// The units of a text block's dump. With `documento` the document is made
// and kept too (the units' `inizio` and `fine` are its positions), otherwise
// the walk writes nothing. Without `contesto` the portrait, the element
// before and the jumps are left out (they are the export's comments).
// `unitaAlPiu`, when the caller knows it, is at most how many units there
// can be: room for them is made once (a list grown by doubling leaves the
// room it outgrew behind, in a heap that gives nothing back).
DumpPo dumpPerPo(const BloccoTesto& blocco, bool documento, bool contesto, size_t unitaAlPiu = 0);

// The text block's FNV-1a hash (see legameBlocco), made a few bytes at a
// time beside a walk's own work (the export's, the import's dump) or at
// once: the hash is one chain of multiplications, byte after byte, which
// alone keeps the processor waiting. A walk moves it PASSO_HASH bytes on
// with each of its steps.
constexpr size_t PASSO_HASH = 64;
class HashBlocco {
 public:
  explicit HashBlocco(const BloccoTesto& blocco) : b_(blocco.inizio()), fine_(b_ + blocco.dim()) {}
  // n more bytes, or what is left.
  void avanza(size_t n) {
    const uint8_t* const fine = static_cast<size_t>(fine_ - b_) > n ? b_ + n : fine_;
    const uint8_t* b = b_;
    uint64_t h = h_;
    // Eight bytes a turn of the loop: each byte still goes into the hash on
    // its own and in order, only the loop's own count is paid once for eight.
    for (; fine - b >= 8; b += 8) {
      h = (h ^ b[0]) * PRIMO;
      h = (h ^ b[1]) * PRIMO;
      h = (h ^ b[2]) * PRIMO;
      h = (h ^ b[3]) * PRIMO;
      h = (h ^ b[4]) * PRIMO;
      h = (h ^ b[5]) * PRIMO;
      h = (h ^ b[6]) * PRIMO;
      h = (h ^ b[7]) * PRIMO;
    }
    for (; b != fine; ++b) h = (h ^ *b) * PRIMO;
    b_ = b;
    h_ = h;
  }
  uint64_t valore() {
    avanza(SIZE_MAX);
    return h_;
  }

 private:
  static constexpr uint64_t PRIMO = 0x100000001b3u;
  const uint8_t* b_;
  const uint8_t* const fine_;
  uint64_t h_ = 0xcbf29ce484222325u;
};

// The tie's text (see legameBlocco) for a block of `dim` bytes whose hash is h.
std::string testoLegame(uint32_t dim, uint64_t h);

// How many units a dump of `blocco` can have at most, from its analysis
// pass: a unit is a run of characters between two elements (a command, a
// ptr, a ref) or a stanza's start or end, so at most one a command
// (pointers included), a pointer's ref (unless stanzas share bytes) and a
// stanza.
inline size_t unitaAlPiuDi(const BloccoTesto& blocco, const ListaPuntatori& analisi) {
  return analisi.comandi + analisi.bersagli.size() + blocco.stanze.size();
}

// A unit as the import of a PO file keeps it (-c and -v): what UnitaPo holds
// less the context (the export's comments), its key and text in the blocks
// of DumpImporto. A data file's dump has tens of thousands of units, and a
// record of four strings and a list each costs more than their bytes. Its
// places are 32 bits: a text block's data area is at most 524,280 bytes,
// and its dump, its keys and its texts at most some tens of times that.
struct UnitaImporto {
  uint32_t inizio = 0, fine = 0;  // its characters in the document
  uint32_t riga = 0;              // the line of the document where it starts
  // Where its key and its text end in DumpImporto::chiavi and ::testi (each
  // starts where the unit before it ends).
  uint32_t fineChiave = 0, fineTesto = 0;
};

// The data file's dump as the import of a PO file uses it: the document
// (Windows-1252, single line feeds) and the units, their keys and texts one
// after the other.
struct DumpImporto {
  std::string documento;
  std::vector<UnitaImporto> unita;  // in document order
  std::string chiavi;
  // The texts in PO notation.
  std::string testi;
  // The text block's tie (see legameBlocco), when the dump's walk made it.
  std::string legame;

  std::string_view chiave(size_t k) const {
    const size_t da = k == 0 ? 0 : unita[k - 1].fineChiave;
    return {chiavi.data() + da, unita[k].fineChiave - da};
  }
  std::string_view testo(size_t k) const {
    const size_t da = k == 0 ? 0 : unita[k - 1].fineTesto;
    return {testi.data() + da, unita[k].fineTesto - da};
  }
};

// The units of a text block's dump and its document, as dumpPerPo(blocco,
// true, false) gives them, for the import; `unitaAlPiu` as there. The
// document is written with single line feeds (no fold after it).
DumpImporto dumpPerImporto(const BloccoTesto& blocco, size_t unitaAlPiu = 0);
// The same, with the data file's own Impronta (improntaDi's) noted into
// `impronta` by the same walk: -c and -v of a PO file check the document
// against it, and the data area is walked once for both. Room for the units
// is made from the counts of the dump's analysis pass. The walk also makes
// the block's tie (DumpImporto::legame). `analisi`, when given, is the
// block's analysis pass (puntatoriDi's), which the walk then takes rather
// than making it again.
DumpImporto dumpPerImporto(const BloccoTesto& blocco, Impronta& impronta, const ListaPuntatori* analisi = nullptr);
// The same from the units of dumpPerPo (with its document).
DumpImporto dumpPerImporto(const DumpPo& dump);

// The marks of the PO notation that stand for a character of the document
// ("<new/>" and "<wait/>": their table entries less the line feed); -1 when
// `t` does not start with one, otherwise its byte.
int segnoPo(std::string_view t);

}  // namespace vl2dump
