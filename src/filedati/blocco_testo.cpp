#include "filedati/blocco_testo.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <cstdint>
#include <string>

#include "filedati/byte.h"
#include "filedati/disposizione.h"
#include "piattaforma/file.h"

namespace vl2dump {

namespace {

// Whether the `dim` bytes at `b` can be laid out as a text block: a header
// size word of at least 8 (the word and the terminator) that the block
// holds. The one check of it.
bool disponibile(const uint8_t* b, uint32_t dim) {
  if (dim < 4) return false;
  const uint32_t H = leggi32(b);
  return H >= H_MINIMO && H <= dim;
}

// Takes the `dim` bytes of `byte` as the text block of `blocco` (which
// disponibile() accepts) and lays them out.
Esito disponi(Memoria byte, uint32_t dim, BloccoTesto& blocco) {
  blocco.byte = std::move(byte);
  blocco.dimByte = dim;
  blocco.dimRiserva = 0;
  const uint8_t* b = blocco.inizio();
  const uint32_t dimBlocco = dim;
  const uint32_t H = leggi32(b);
  blocco.H = H;
  blocco.stanze.clear();
  const uint32_t dimArea = dimBlocco - H;

  // Entries at 4, 8, ... while the entry lies before the terminator. A stanza
  // ends where the next entry (or, for the last one, the upper half of the
  // terminator, 0xFFFF) says it starts; an end past the data area is the data
  // area's end.
  blocco.stanze.reserve((H - H_MINIMO) / DIM_VOCE);
  for (uint32_t p = DIM_VOCE; p + DIM_VOCE < H; p += DIM_VOCE) {
    Stanza s{};
    s.etichetta[0] = b[p];
    s.etichetta[1] = b[p + 1];
    s.inizio = leggi16(b + p + 2) * UNITA_INIZIO;
    const uint32_t pFine = p + DIM_VOCE + 2;
    s.fine = pFine + 2 <= dimBlocco ? leggi16(b + pFine) * UNITA_INIZIO : dimArea;
    if (s.fine > dimArea) s.fine = dimArea;
    blocco.stanze.push_back(s);
  }
  return Esito::Ok;
}

}  // namespace

Esito analizzaBloccoTesto(const std::vector<uint8_t>& byte, BloccoTesto& blocco) {
  // A block too short or with a bad header size leaves `blocco` as it was.
  if (byte.size() > UINT32_MAX || !disponibile(byte.data(), static_cast<uint32_t>(byte.size())))
    return Esito::Lettura;
  Memoria copia = memoria(byte.size());
  if (!byte.empty()) std::memcpy(copia.get(), byte.data(), byte.size());
  return disponi(std::move(copia), static_cast<uint32_t>(byte.size()), blocco);
}

namespace {

// The start of every reason a header or a text block gives.
constexpr const char* NON_DATI = "non sembra un file dati del gioco (o è rovinato): ";

Causa rotto(std::string dettaglio) { return {Motivo::DatiRotti, NON_DATI + std::move(dettaglio)}; }

std::string numero(uint64_t n) { return std::to_string(n); }

}  // namespace

Causa controllaIntestazione(FILE* dat, IntestazioneDati& intestazione, bool riscrittura) {
  errno = 0;
  if (!leggiIntestazione(dat, intestazione)) return causaPosix(errno, false);
  const uint64_t minimo = riscrittura ? FINE_INTESTAZIONE : OFF_POS_BLOCCO + 4;
  if (intestazione.dimFile < minimo)
    return rotto("ha solo " + numero(intestazione.dimFile) + " byte, meno dei " + numero(minimo) +
                 " della sua intestazione");
  if (riscrittura && intestazione.bloccoNellIntestazione())
    return rotto("il suo blocco di testo comincerebbe al byte " + numero(intestazione.posBlocco) +
                 ", dentro l'intestazione (che finisce al byte " + numero(FINE_INTESTAZIONE) + ")");
  if (uint64_t{intestazione.posBlocco} + intestazione.dimBlocco > intestazione.dimFile)
    return rotto("il suo blocco di testo (" + numero(intestazione.dimBlocco) + " byte dal byte " +
                 numero(intestazione.posBlocco) + ") uscirebbe dal file, che ha " + numero(intestazione.dimFile) +
                 " byte");
  return {};
}

Esito caricaBloccoTesto(FILE* dat, BloccoTesto& blocco, Causa& perche, size_t (*riserva)(uint32_t dim)) {
  IntestazioneDati intestazione;
  if ((perche = controllaIntestazione(dat, intestazione, false))) return Esito::Lettura;
  const uint32_t pos = intestazione.posBlocco, dim = intestazione.dimBlocco;
  // Room only for a block that is a large buffer anyway: a smaller one
  // stays on the heap with its tables (the room would make it a large
  // buffer, a page of its own for each data file of a folder run). And only
  // for the blocks a game's data file can have: a larger one (a damaged
  // file's header) gets no more memory than it needs.
  constexpr uint32_t BLOCCO_DI_GIOCO = uint32_t{1} << 20;
  const size_t dimRiserva =
      riserva && dim >= SOGLIA_BUFFER_GRANDE && dim <= BLOCCO_DI_GIOCO ? riserva(dim) : 0;
  Memoria letto = memoria(dimRiserva ? somma(BloccoTesto::inizioRiserva(dim), dimRiserva) : dim);
  errno = 0;
  if (!leggiA(dat, pos, letto.get(), dim)) {
    perche = causaPosix(errno, false);
    return Esito::Lettura;
  }
  // As analizzaBloccoTesto: a block that cannot be laid out leaves `blocco`
  // as it was.
  if (!disponibile(letto.get(), dim)) {
    perche = rotto(dim < 4 ? "il suo blocco di testo ha solo " + numero(dim) + " byte"
                           : "la tabella delle stanze del suo blocco di testo non va (dice di avere " +
                                 numero(leggi32(letto.get())) + " byte, in un blocco di " + numero(dim) + ")");
    return Esito::Lettura;
  }
  const Esito r = disponi(std::move(letto), dim, blocco);
  blocco.dimRiserva = dimRiserva;
  return r;
}

size_t dopoIlBlocco(const IntestazioneDati& intestazione) {
  const uint64_t coda = intestazione.dimFile - intestazione.posBlocco - intestazione.dimBlocco;
  if (coda > static_cast<uint64_t>(PTRDIFF_MAX)) throw std::bad_alloc();
  return static_cast<size_t>(coda);
}

bool IntestazioneDati::troppoCorto() const { return dimFile < FINE_INTESTAZIONE; }
bool IntestazioneDati::bloccoNellIntestazione() const { return !troppoCorto() && posBlocco < FINE_INTESTAZIONE; }
bool IntestazioneDati::bloccoFuoriFile() const { return !troppoCorto() && uint64_t{posBlocco} + dimBlocco > dimFile; }

bool leggiDimTabella(FILE* dat, const IntestazioneDati& intestazione, uint32_t& H) {
  uint8_t parola[4];
  if (!leggiA(dat, intestazione.posBlocco, parola, 4)) return false;
  H = leggi32(parola);
  return true;
}

bool leggiIntestazione(FILE* dat, IntestazioneDati& intestazione) {
  if (!dimensioneAperto(dat, intestazione.dimFile)) return false;
  // The dump reads the two words from a file that holds them; the rewrite
  // needs the whole header (troppoCorto()).
  if (intestazione.dimFile < OFF_POS_BLOCCO + 4) return true;
  // The two words lie side by side: one read.
  static_assert(OFF_POS_BLOCCO == OFF_DIM_BLOCCO + 4);
  uint8_t parole[8];
  if (!leggiA(dat, OFF_DIM_BLOCCO, parole, 8)) return false;
  intestazione.dimBlocco = leggi32(parole);
  intestazione.posBlocco = leggi32(parole + 4);
  return true;
}

Esito completaImmagine(FILE* dat, const IntestazioneDati& intestazione, uint8_t* h, size_t nuovaDim) {
  const uint32_t vecchiaDim = intestazione.dimBlocco;
  const uint32_t pos = intestazione.posBlocco;
  const size_t coda = dopoIlBlocco(intestazione);
  if (!leggiA(dat, 0, h, pos)) return Esito::Lettura;
  if (!leggiA(dat, uint64_t{pos} + vecchiaDim, h + pos + nuovaDim, coda)) return Esito::Lettura;

  // Sections after the text block move by the change in size (wrapping in 32
  // bits); a zero word marks an absent section and stays zero, except the one
  // at 232, which always moves.
  const uint32_t delta = static_cast<uint32_t>(nuovaDim) - vecchiaDim;
  for (uint32_t i = 0; i < NUM_SEZIONI; ++i) {
    uint8_t* w = h + OFF_SEZIONI + PASSO_SEZIONI * i;
    if (leggi32(w) != 0) scrivi32(w, leggi32(w) + delta);
  }
  scrivi32(h + OFF_SEZIONE_EXTRA, leggi32(h + OFF_SEZIONE_EXTRA) + delta);
  scrivi32(h + OFF_DIM_BLOCCO, static_cast<uint32_t>(nuovaDim));
  return Esito::Ok;
}

}  // namespace vl2dump
