#include "verifica/controllo.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "comune/testo.h"
#include "filedati/byte.h"
#include "filedati/disposizione.h"
#include "filedati/blocco_testo.h"
#include "formato/elementi.h"
#include "formato/modelli.h"
#include "inserimento/codificatore.h"
#include "inserimento/puntatori.h"
#include "verifica/raccolta.h"

namespace vl2dump {

namespace {

// What a stanza element starts with in the document, up to its label digits.
constexpr std::string_view PREFISSO_STANZA = "\n<stanza label=\"";

// Hands what the encoder reports on a copy of part of the document on to
// `d`, with places turned back into places of the document: a place `p` of
// the copy past its first `n` characters is `p + spostamento` in the
// document; a place inside those `n` characters is `inizio`.
class Spostata final : public Osservatore {
 public:
  Spostata(Osservatore& d, size_t n, ptrdiff_t spostamento, size_t inizio)
      : d_(d), n_(n), spostamento_(spostamento), inizio_(inizio) {}
  size_t luogo(size_t p) const {
    return p < n_ ? inizio_ : static_cast<size_t>(static_cast<ptrdiff_t>(p) + spostamento_);
  }

  void stanza(size_t p, const uint8_t* e, uint32_t i) override { d_.stanza(luogo(p), e, i); }
  void puntatore(size_t p, uint8_t t, uint16_t n, uint32_t s) override { d_.puntatore(luogo(p), t, n, s); }
  void riferimento(size_t p, uint8_t t, uint16_t n, uint32_t b) override { d_.riferimento(luogo(p), t, n, b); }
  void comando(size_t p, uint8_t e, const uint8_t* o, uint32_t i) override { d_.comando(luogo(p), e, o, i); }
  void fineStanza(size_t p, uint32_t f) override { d_.fineStanza(luogo(p), f); }
  void carattereNonValido(size_t p, uint8_t c) override { d_.carattereNonValido(luogo(p), c); }
  bool elementoFuoriRiga(size_t p, size_t n) override { return d_.elementoFuoriRiga(luogo(p), n); }
  void inizioStanzaNonValido(size_t p) override { d_.inizioStanzaNonValido(luogo(p)); }
  void stanzaSenzaFine(size_t p, const uint8_t* e, size_t f) override { d_.stanzaSenzaFine(luogo(p), e, luogo(f)); }
  bool stanzaOltreLimite(size_t p, const uint8_t* e, uint32_t i) override { return d_.stanzaOltreLimite(luogo(p), e, i); }
  bool riferimentoOltreLimite(size_t p, uint16_t n, uint32_t b) override {
    return d_.riferimentoOltreLimite(luogo(p), n, b);
  }
  bool chiudeStanzeInterrotte() const override { return d_.chiudeStanzeInterrotte(); }

 private:
  Osservatore& d_;
  size_t n_;
  ptrdiff_t spostamento_;
  size_t inizio_;
};

// Encodes the content of a stanza whose start element is there but broken
// (`riga` is its "<"), so that its problems and its ptr and ref elements are
// not lost: the rest of the document goes behind a well-formed start, and the
// encoder runs on that copy. Leaves `pos` where the stanza stopped.
void codificaDopoInizioRotto(std::string_view testo, size_t riga, size_t& pos, AreaDati& area,
                             uint32_t& dimDati, TabellePuntatori& puntatori, Osservatore& d) {
  constexpr std::string_view inizio = "\n<stanza label=\"0000\">";
  size_t fineRiga = testo.find('\n', riga);
  if (fineRiga == std::string_view::npos) fineRiga = testo.size();
  std::string copia(inizio);
  copia.append(testo.substr(fineRiga));
  const ptrdiff_t spostamento = static_cast<ptrdiff_t>(fineRiga) - static_cast<ptrdiff_t>(inizio.size());
  Spostata s(d, inizio.size(), spostamento, riga);
  size_t p = 0;
  uint8_t voce[DIM_VOCE] = {};
  (void)VLM2_inserisciStanza(copia, p, area, dimDati, voce, puntatori, s);
  pos = s.luogo(p);
}

// Nothing but blank space, then the root end or the end of the text.
bool soloFine(std::string_view t, size_t pos) {
  while (pos < t.size() && (t[pos] == '\n' || t[pos] == '\r' || t[pos] == ' ' || t[pos] == '\t')) ++pos;
  return pos == t.size() || t.compare(pos, std::string_view(RADICE_FINE).size() - 1, RADICE_FINE + 1) == 0;
}

}  // namespace

AreaDati areaSemplice(size_t tabella, size_t capacita) { return AreaDati(tabella, capacita); }

EsitoDocumento controllaDocumento(std::string_view testo, RaccoltaProblemi& v, const PreparaArea& prepara) {
  EsitoDocumento esito;
  uint8_t conteggio[2];
  const int r = VLM2_strCompare(RADICE_INIZIO, testo, 0, conteggio);
  if (r < 0) {
    v.errore(0, formatta("il documento non inizia con <velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"XXXX\">: la prima "
                             "riga %s stata modificata, o il file non %s un documento di VL2dump",
                             E_GRAVE, E_GRAVE));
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
  area = prepara(H, testo.size() - pos + 8);
  esito.dimTabella = H;
  uint8_t* const tabella = area.byte() - H;
  std::memset(tabella, 0, H);
  scrivi32(tabella, H);
  scrivi32(tabella + H - 4, TERMINATORE);
  TabellePuntatori& puntatori = esito.puntatori;
  puntatori.ptr.reserve((testo.size() - pos) / (std::strlen(elementi[el::PTR].modello) + 3));
  uint32_t dimDati = 0;
  while (!soloFine(testo, pos)) {
    if (esito.stanze >= N) {
      // The insert reads no further than numStanze stanzas; any more are
      // still checked, and counted.
      pos = testo.find(PREFISSO_STANZA, pos);
      if (pos == std::string_view::npos) break;
    }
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
    if (pos == std::string_view::npos) break;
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
                                   "l'ultima, o quelle prima (tagliando in pi\xC3\xB9 stanze pu\xC3\xB2 servirne "
                                   "qualcuno in pi\xC3\xB9: ricontrolla dopo)",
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
  if (esito.stanze < N || v.oltreLimite()) esito.interrotto = true;
  esito.dimBlocco = dimIntestazione(esito.stanze) + allinea8(dimDati);
  allineaConZeri(area, dimDati);
  esito.dimArea = dimDati;
  return esito;
}

EsitoDati controllaDati(FILE* dat) {
  EsitoDati esito;
  if ((esito.causa = controllaIntestazione(dat, esito.intestazione, true))) return esito;
  esito.valido = true;
  if (caricaBloccoTesto(dat, esito.blocco, esito.causa) == Esito::Ok) {
    esito.letto = true;
    esito.impronta = improntaDi(esito.blocco);
  }
  return esito;
}

}  // namespace vl2dump
