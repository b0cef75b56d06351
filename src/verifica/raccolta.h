#pragma once
// The check of a document (-v) watching the encoder: everything it reports
// becomes a problem with its place, and the checks across the document (ptr
// and ref elements without their partner or used twice, a document saved as
// UTF-8) are made once the encoder is done.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "piattaforma/memoria.h"
#include "verifica/mappa_righe.h"
#include "formato/codifica.h"
#include "formato/elementi.h"
#include "inserimento/osservatore.h"
#include "inserimento/puntatori.h"
#include "verifica/impronta.h"

namespace vl2dump {

// An error stops -c (and makes -v exit 1); a warning is printed with the word
// "avviso" and the insert goes on.
enum class Gravita : uint8_t { Errore, Avviso };

struct Problema {
  size_t pos;
  Gravita gravita;
  std::string messaggio;
  uint64_t ordine = 0;  // the order it was found in, among problems at one place
};

// A ptr or ref element of the document: its place, type, number and stanza
// (index among the document's stanzas).
struct Marca {
  size_t pos;
  uint8_t tipo;
  uint16_t num;
  uint32_t stanza;
  uint32_t dati;  // ptr: the data-area offset of its command; ref: the position it marks
};

// A command element of the document.
struct ComandoDoc {
  size_t pos;
  ComandoScritto comando;
  uint32_t inizio;  // data-area offset of its bytes
};

// A stanza element of the document, as far as it was encoded.
struct StanzaDoc {
  size_t pos;                                  // its start element's "<"
  size_t posFine = std::string_view::npos;     // its end element's "<", when it has one
  uint8_t etichetta[2] = {};
  bool etichettaNota = true;                   // false for a start element too broken to read
  uint32_t inizioDati = 0, fineDati = 0;       // its bytes in the new data area
  uint32_t primoComando = 0, fineComandi = 0;  // its command elements in comandi()
  uint32_t primoPuntatore = 0, finePuntatori = 0;  // its ptr elements in puntatori()
  // Read back without a walk (rilettura): the data file's stanza at the same
  // offsets and of the same extent (its padding written as text, as the dump
  // writes it), with the same bytes but for the pointers' slots, and its
  // command and ptr elements the dump's, at the same offsets, of the same
  // lengths and kinds. Its runs of text are then the data file's, byte for
  // byte.
  bool comeNelFile = false;
};

// A command or ptr element of a stanza of the document, as the encoder wrote
// it: its kind, its bytes in the new data area, its "<", and its index in
// the observer's list of commands or of ptr elements.
struct ElementoScritto {
  bool puntatore;
  uint32_t inizio, n;
  size_t pos;
  uint32_t indice;
};

// The command and ptr elements of a stanza (its ranges in the two lists),
// one after the other in the order of their bytes, which is the document's:
// what the runs of text between them, the comparison with the data file's
// commands, the read-back and the checks of a translation all walk.
class ElementiScritti {
 public:
  ElementiScritti(const Lista<ComandoDoc>& comandi, const Lista<Marca>& puntatori, const StanzaDoc& s)
      : comandi_(comandi.data()), puntatori_(puntatori.data()), c_(s.primoComando), fineC_(s.fineComandi),
        p_(s.primoPuntatore), fineP_(s.finePuntatori) {}
  bool finiti() const { return c_ == fineC_ && p_ == fineP_; }
  // The next one (there must be one).
  ElementoScritto prossimo() {
    if (p_ == fineP_ || (c_ < fineC_ && comandi_[c_].inizio < puntatori_[p_].dati)) {
      const ComandoDoc& c = comandi_[c_];
      return {false, c.inizio, c.comando.n, c.pos, c_++};
    }
    const Marca& m = puntatori_[p_];
    return {true, m.dati, elementi[el::PTR].lunghezza(), m.pos, p_++};
  }

 private:
  const ComandoDoc* comandi_;
  const Marca* puntatori_;
  uint32_t c_, fineC_, p_, fineP_;
};

// Collects what the encoder reports: every problem with its place, and the
// elements of every stanza for the checks against the data file.
class RaccoltaProblemi final : public Osservatore {
 public:
  // `conversione`, for a document saved as UTF-8, tells the characters its
  // conversion could not keep (each left as one stand-in byte in `testo`).
  explicit RaccoltaProblemi(std::string_view testo, const Conversione* conversione = nullptr);

  // Room for the document's elements, before it is encoded: as many as the
  // data file's own dump `imp` has, and a few more, when there is one; else
  // as many as the document can hold.
  void riserva(const Impronta* imp);

  void stanza(size_t pos, const uint8_t* etichetta, uint32_t inizio) override;
  void puntatore(size_t pos, uint8_t tipo, uint16_t num, uint32_t slot) override;
  void riferimento(size_t pos, uint8_t tipo, uint16_t num, uint32_t bersaglio) override;
  void comando(size_t pos, uint8_t elemento, const uint8_t* operandi, uint32_t inizio) override;
  void fineStanza(size_t pos, uint32_t fineDati) override;

  void carattereNonValido(size_t pos, uint8_t c) override;
  bool elementoFuoriRiga(size_t pos, size_t n) override;
  void inizioStanzaNonValido(size_t pos) override;
  void stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) override;
  bool stanzaOltreLimite(size_t pos, const uint8_t* etichetta, uint32_t inizio) override;
  bool riferimentoOltreLimite(size_t pos, uint8_t tipo, uint16_t num, uint32_t bersaglio) override;
  bool chiudeStanzeInterrotte() const override { return true; }

  // A stanza or a ref lay past what the format can hold.
  bool oltreLimite() const { return oltreLimite_; }
  // The document's stanzas are not the data file's (one missing, added or
  // twice, or another data file's dump): the refs past the pointers' limit
  // follow from that, and are not told (they are, at chiudi(), otherwise).
  void scartaRiferimentiOltreLimite() { scartaOltreLimite_ = true; }

  // The room riserva() laid out, beside the lists of the elements, for the
  // encoder's ptr and ref tables, handed to `t` (whose lists are empty): for
  // as many ptr elements as there is room for here, and numbers up to
  // 65,536. Nothing when riserva() was not called.
  void cediTabellePuntatori(TabellePuntatori& t) {
    t.ptr = std::move(ptrDelCodificatore_);
    t.ref = std::move(refDelCodificatore_);
  }

  // The next stanza's start element could not be read: its label is unknown.
  void etichettaIgnota() { etichettaIgnota_ = true; }
  // The read-back found stanza `i` to be the data file's (StanzaDoc::comeNelFile).
  void stanzaComeNelFile(uint32_t i) { stanze_[i].comeNelFile = true; }
  // The last stanza's encoding is over: the end of its lists of elements is
  // noted. (Until then its StanzaDoc does not yet count the elements told
  // since its start.)
  void chiudiStanza();
  // Where the text bytes of stanza `i` (a closed one) lie in the new data
  // area, in order, in `tratti`: its bytes less those of its command and ptr
  // elements; none for a stanza cut short. Made when asked (the comparison
  // asks only for a stanza the read-back did not find to be the data
  // file's).
  void trattiDi(uint32_t i, std::vector<Tratto>& tratti) const;

  void errore(size_t pos, std::string m) { aggiungi(pos, Gravita::Errore, std::move(m)); }
  void avviso(size_t pos, std::string m) { aggiungi(pos, Gravita::Avviso, "avviso: " + std::move(m)); }

  // The checks across the whole document that need no data file, once the
  // encoder is done, and the problems in the order of their places.
  void chiudi();

  // Every problem is counted, but only the first MOSTRATI by place are kept
  // and printed: a document with millions of broken characters gives a
  // screen to read, not millions of lines (and not the memory for them).
  static constexpr size_t MOSTRATI = 100;
  // The problems kept, in the order of their places once chiudi() is done.
  const std::vector<Problema>& problemi() const { return problemi_; }
  size_t errori() const { return errori_; }
  size_t avvisi() const { return avvisi_; }
  const MappaRighe& righe() const { return righe_; }
  std::string_view testo() const { return testo_; }
  const Lista<StanzaDoc>& stanze() const { return stanze_; }
  const Lista<ComandoDoc>& comandi() const { return comandi_; }
  const Lista<Marca>& puntatori() const { return puntatori_; }
  const Lista<Marca>& riferimenti() const { return riferimenti_; }
  // The command and ptr elements of stanza `i` (a closed one), in order.
  ElementiScritti elementiScritti(uint32_t i) const { return {comandi_, puntatori_, stanze_[i]}; }

 private:
  void aggiungi(size_t pos, Gravita g, std::string m);
  void aggiungi(size_t pos, Gravita g, std::string m, uint64_t ordine);
  // A problem at `pos` would be kept (its message is worth making).
  bool daTenere(size_t pos) const { return problemi_.size() < MOSTRATI || pos < problemi_.front().pos; }

  std::string_view testo_;
  MappaRighe righe_;
  size_t errori_ = 0, avvisi_ = 0;
  uint64_t ordine_ = 0;
  const Conversione* conversione_;
  std::vector<Problema> problemi_;
  Memoria blocco_;  // the room riserva() laid out for the lists below: goes after them
  Lista<StanzaDoc> stanze_;
  Lista<ComandoDoc> comandi_;
  Lista<Marca> puntatori_, riferimenti_;
  Lista<Puntatore> ptrDelCodificatore_;  // until cediTabellePuntatori()
  Lista<uint32_t> refDelCodificatore_;
  bool etichettaIgnota_ = false;
  bool oltreLimite_ = false;
  // The refs past the pointers' limit, told at chiudi() unless the
  // comparison found their cause first.
  struct OltreLimite {
    size_t pos;
    uint64_t ordine;
    uint32_t bersaglio;
    uint16_t num;
    uint8_t tipo;
  };
  std::vector<OltreLimite> riferimentiOltreLimite_;
  bool scartaOltreLimite_ = false;
  bool stanzaAperta_ = false;
  uint32_t stanzaCorrente_ = 0;  // the open stanza's index in stanze_, the stanza of its elements
  // The open stanza's lists of elements end where the lists end now.
  void fissaFini();
  unsigned long sequenzeUtf8_ = 0;
  size_t primaUtf8_ = 0, fineUtf8_ = 0;
  size_t silenzioFino_ = 0;
  // The first ">" or line feed at or after a place (npos: none), and the
  // place it was searched from: the same answer holds for every place in
  // between, so a line of many "<" is searched once, not once for each.
  size_t chiusuraDa(size_t pos);
  size_t chiusuraCercataDa_ = 1, chiusura_ = 0;
};

}  // namespace vl2dump
