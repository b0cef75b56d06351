#include "verifica/codifica_documento.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "comune/testo.h"
#include "filedati/blocco_testo.h"
#include "filedati/byte.h"
#include "filedati/disposizione.h"
#include "formato/elementi.h"
#include "formato/indice_riferimenti.h"
#include "formato/modelli.h"
#include "inserimento/codificatore.h"
#include "inserimento/puntatori.h"
#include "verifica/raccolta.h"

namespace vl2dump {

namespace {

// What a stanza element starts with in the document, up to its label digits.
constexpr std::string_view PREFISSO_STANZA = "\n<stanza label=\"";

// Encodes the content of a stanza whose start element is there but broken
// (`riga` is its "<"), so that its problems and its ptr and ref elements are
// not lost: the stanza goes on from the end of that line, as if it had a
// well-formed start there. Leaves `pos` where the stanza stopped.
void codificaDopoInizioRotto(std::string_view testo, size_t riga, size_t& pos, AreaDati& area,
                             uint32_t& dimDati, TabellePuntatori& puntatori, Osservatore& d) {
  pos = std::min(testo.find('\n', riga), testo.size());
  constexpr uint8_t etichetta[2] = {0, 0};
  (void)VLM2_inserisciCorpoStanza(testo, pos, riga, etichetta, area, dimDati, puntatori, d);
}

// Nothing but blank space, then the root end or the end of the text.
bool soloFine(std::string_view t, size_t pos) {
  while (pos < t.size() && (t[pos] == '\n' || t[pos] == '\r' || t[pos] == ' ' || t[pos] == '\t')) ++pos;
  return pos == t.size() || t.compare(pos, std::string_view(RADICE_FINE).size() - 1, RADICE_FINE + 1) == 0;
}

bool vuoto(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

// The root start on a later line (spaces before it on its line allowed),
// where a document has lines before it (a blank line, an XML declaration):
// its "<", and what it matched in `r`; npos when there is none.
size_t radiceDopo(std::string_view testo, int& r, uint8_t* conteggio) {
  const std::string_view nome = std::string_view(RADICE_INIZIO).substr(0, std::string_view(RADICE_INIZIO).find(' '));
  for (size_t p = testo.find(nome); p != std::string_view::npos; p = testo.find(nome, p + 1)) {
    size_t a = p;
    while (a > 0 && (testo[a - 1] == ' ' || testo[a - 1] == '\t')) --a;
    if (a > 0 && testo[a - 1] != '\n') continue;
    if ((r = VLM2_strCompare(RADICE_INIZIO, testo, p, conteggio)) >= 0) return p;
  }
  return std::string_view::npos;
}

// Tells what stands before the root start at `p`, at the start of the
// document: the next step is to take it away.
void primaDellaRadice(std::string_view testo, size_t p, const uint8_t* conteggio, RaccoltaProblemi& v) {
  const std::string radice = formatta("<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"%.2X%.2X\">",
                                      conteggio[0], conteggio[1]);
  const size_t inizioRiga = testo.rfind('\n', p) == std::string_view::npos ? 0 : testo.rfind('\n', p) + 1;
  const unsigned long righe = static_cast<unsigned long>(std::count(testo.begin(), testo.begin() + inizioRiga, '\n'));
  std::string cosa;
  if (righe == 0) {
    cosa = "togli gli spazi prima";
  } else {
    const bool vuote = std::all_of(testo.begin(), testo.begin() + inizioRiga, vuoto);
    cosa = righe == 1 ? std::string(vuote ? "togli la riga vuota prima" : "togli la riga prima")
                      : formatta("togli le %lu righe%s prima", righe, vuote ? " vuote" : "");
  }
  v.errore(0, formatta("il documento deve cominciare con %s, che qui %s alla riga %lu: %s", radice.c_str(), "è",
                       righe + 1, cosa.c_str()));
}

}  // namespace

AreaDati areaSemplice(size_t tabella, size_t capacita, PostoLista posto) { return AreaDati(tabella, capacita, posto); }

size_t capacitaAreaNuova(const BloccoTesto& blocco) {
  return somma(somma(blocco.dimArea(), blocco.dimArea()), size_t{64} << 10);
}

size_t spazioImmagineNuova(const IntestazioneDati& intestazione, const BloccoTesto& blocco) {
  // Only for the sizes of the game's data files: room past the lists is
  // address space, but not worth laying out for a file of many MiB.
  constexpr uint64_t MASSIMO = uint64_t{64} << 20;
  const uint64_t dopo = intestazione.dimFile - intestazione.posBlocco - intestazione.dimBlocco;
  const uint64_t n = uint64_t{intestazione.posBlocco} + dimIntestazione(UINT16_MAX) + capacitaAreaNuova(blocco) + dopo;
  return intestazione.dimFile > MASSIMO || n > MASSIMO ? 0 : static_cast<size_t>(n);
}

DocumentoCodificato controllaDocumento(std::string_view testo, RaccoltaProblemi& v, const PreparaArea& prepara) {
  DocumentoCodificato esito;
  uint8_t conteggio[2];
  int r = VLM2_strCompare(RADICE_INIZIO, testo, 0, conteggio);
  size_t radice = 0;
  // A dump's root start after lines that must go: told, and the dump
  // checked from there on.
  if (r < 0 && (radice = radiceDopo(testo, r, conteggio)) != std::string_view::npos) {
    primaDellaRadice(testo, radice, conteggio, v);
    r += static_cast<int>(radice);
  }
  if (r < 0) {
    v.errore(0, formatta("il documento non inizia con <velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"XXXX\">: la prima "
                             "riga %s stata modificata, o il file non %s un documento di VL2dump",
                             "è", "è"));
    return esito;
  }
  esito.dump = true;
  const uint32_t N = static_cast<uint32_t>(conteggio[0] << 8 | conteggio[1]);

  const uint32_t H = dimIntestazione(N);
  // Every byte of the data area costs at least one character of the
  // document, and a stanza's padding less than its start element: room for
  // the whole area at once, so that it is never moved while it grows.
  size_t pos = static_cast<size_t>(r);
  AreaDati& area = esito.area;
  area = prepara(H, testo.size() - pos + 8, PostoLista{});
  esito.dimTabella = H;
  uint8_t* const tabella = area.byte() - H;
  std::memset(tabella, 0, H);
  scrivi32(tabella, H);
  scrivi32(tabella + H - 4, TERMINATORE);
  TabellePuntatori& puntatori = esito.puntatori;
  // As many ptr elements as the document can hold, or as the observer made
  // room for when it did (the data file's own dump has that many, and a few
  // more); the ref positions by number likewise, which a dump numbers from
  // 0 up.
  const size_t perDocumento = (testo.size() - pos) / (std::strlen(elementi[el::PTR].modello) + 3);
  const size_t riservati = v.puntatori().capacity();
  const size_t perPuntatori = riservati > 0 ? std::min(perDocumento, riservati) : perDocumento;
  // The room the observer laid out for them, when it is enough.
  v.cediTabellePuntatori(puntatori);
  if (puntatori.ptr.capacity() < perPuntatori) puntatori.ptr.reserve(perPuntatori);
  const size_t perNumeri = std::min(perPuntatori, size_t{UINT16_MAX} + 1);
  if (puntatori.ref.capacity() < perNumeri) puntatori.ref.reserve(perNumeri);
  uint32_t dimDati = 0;
  while (!soloFine(testo, pos)) {
    // The insert reads no further than numStanze stanzas; any more are
    // still checked, and counted, and so is anything else there.
    allineaConZeri(area, dimDati);
    // The entries of the stanzas the insert reads go to the table; a stanza
    // past numStanze is checked in a scratch entry.
    uint8_t scarto[DIM_VOCE] = {};
    uint8_t* voce = esito.stanze < N ? area.byte() - H + DIM_VOCE * (esito.stanze + 1) : scarto;
    if (dimDati < LIMITE_INIZIO) scrivi16(voce + 2, static_cast<uint16_t>(dimDati / UNITA_INIZIO));
    const size_t prima = pos;
    const Esito r = VLM2_inserisciStanza(testo, pos, area, dimDati, voce, puntatori, v);
    v.chiudiStanza();
    if (r != Esito::Ok) esito.interrotto = true;
    if (r == Esito::Ok || pos != prima) {
      ++esito.stanze;  // encoded, or stopped short of its end element
      continue;
    }
    // No stanza start here (already reported). A broken start element is
    // still a stanza, and its content is checked; anything else is skipped
    // up to the next stanza start.
    const size_t riga = prima + (testo[prima] == '\n' ? 1 : 0);
    if (testo.compare(riga, 7, "<stanza") == 0) {
      ++esito.stanze;
      v.etichettaIgnota();
      codificaDopoInizioRotto(testo, riga, pos, area, dimDati, puntatori, v);
      v.chiudiStanza();
      continue;
    }
    pos = testo.find(PREFISSO_STANZA, prima + 1);
    if (pos == std::string_view::npos) pos = std::min(testo.find(RADICE_FINE, prima + 1), testo.size());
  }
  // Nothing but blank lines after the root end: text there would never
  // reach the game.
  const std::string_view radiceFine = std::string_view(RADICE_FINE).substr(1);
  while (pos < testo.size() && vuoto(testo[pos])) ++pos;
  if (testo.compare(pos, radiceFine.size(), radiceFine) == 0) {
    pos += radiceFine.size();
    while (pos < testo.size() && vuoto(testo[pos])) ++pos;
    if (pos < testo.size())
      v.errore(pos, "testo dopo </velmoraDump>, la fine del documento: non entrerebbe nel gioco; toglilo, o "
                    "spostalo nella stanza dove va");
  }
  // The last stanza the insert reads runs up to 524,280 at most: any byte
  // of it past that would be lost.
  if (N > 0 && esito.stanze >= N && v.stanze().size() >= N) {
    const StanzaDoc& ultima = v.stanze()[N - 1];
    if (ultima.posFine != std::string_view::npos && ultima.inizioDati >= LIMITE_INIZIO &&
        ultima.fineDati > FINE_ULTIMA_STANZA)
      // Stanzas that would start past the limit are told each at its start;
      // how much must go, in all, only the last one's end tells.
      // Each stanza starts at a multiple of 8 bytes: a cut spread over
      // several stanzas may take a few bytes more than the excess.
      v.errore(ultima.pos, formatta("testo troppo lungo: accorcia di almeno %s in tutto la stanza %.2X%.2X, "
                                   "l'ultima, o quelle prima (tagliando in più stanze può servirne "
                                   "qualcuno in più: ricontrolla dopo)",
                                   quanti(ultima.fineDati - FINE_ULTIMA_STANZA, "carattere", "caratteri").c_str(),
                                   ultima.etichetta[0], ultima.etichetta[1]));
    else if (ultima.posFine != std::string_view::npos && ultima.inizioDati < LIMITE_INIZIO &&
        ultima.fineDati > FINE_ULTIMA_STANZA)
      v.errore(ultima.pos, formatta("testo troppo lungo: la fine della stanza %.2X%.2X, l'ultima, andrebbe persa; "
                                   "accorcia di almeno %s questa stanza o quelle prima",
                                   ultima.etichetta[0], ultima.etichetta[1],
                                   quanti(ultima.fineDati - FINE_ULTIMA_STANZA, "carattere", "caratteri").c_str()));
  }
  esito.numStanze = N;
  esito.posRadice = radice;
  if (esito.stanze < N || v.oltreLimite()) esito.interrotto = true;
  esito.dimBlocco = dimIntestazione(esito.stanze) + allinea8(dimDati);
  allineaConZeri(area, dimDati);
  esito.dimArea = dimDati;
  return esito;
}

namespace {

// Room after the data file's text block for the pointer index of its own
// dump (see improntaDi): the index then shares the large page the block is
// read into rather than making one of its own (with 65,536 pointers,
// 1 MiB). caricaBloccoTesto says which blocks get it.
size_t riservaIndice(uint32_t dim) { return IndiceRiferimenti::spazioMassimo(dim); }

}  // namespace

DatiControllati controllaDati(FILE* dat, bool conImpronta) {
  DatiControllati esito;
  if ((esito.causa = controllaIntestazione(dat, esito.intestazione, true))) return esito;
  esito.valido = true;
  if (caricaBloccoTesto(dat, esito.blocco, esito.causa, conImpronta ? riservaIndice : nullptr) == Esito::Ok) {
    esito.letto = true;
    if (conImpronta) esito.impronta = improntaDi(esito.blocco, spazioImmagineNuova(esito.intestazione, esito.blocco));
  }
  return esito;
}

}  // namespace vl2dump
