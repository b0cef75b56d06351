#include "inserimento/codificatore.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "filedati/disposizione.h"
#include "formato/elementi.h"
#include "formato/modelli.h"
#include "formato/tabella.h"
#include "inserimento/candidati.h"
#include "inserimento/osservatore.h"
#include "inserimento/puntatori.h"

namespace vl2dump {

namespace {

// The eight text bytes at pos, zeros past the end of the text (as the
// matcher reads them).
uint64_t ottoByteDa(std::string_view testo, size_t pos) {
  uint64_t v;
  if (testo.size() - pos >= 8) {
    std::memcpy(&v, testo.data() + pos, 8);
    return v;
  }
  unsigned char b[8] = {};
  std::memcpy(b, testo.data() + pos, testo.size() - pos);
  std::memcpy(&v, b, 8);
  return v;
}

// Appends the bytes of the characters from pos on while each is a direct
// one (see Candidati::diretto), at least the first; leaves pos after them.
void copiaDiretti(const Candidati& d, std::string_view testo, size_t& pos, AreaDati& area, uint32_t& dimDati) {
  area.garantisci(dimDati + 1);
  // Locals throughout: a store through a byte pointer could otherwise be
  // taken to change the area or the counters, and force their reload.
  uint8_t* const out = area.byte() + dimDati;
  const char* const t = testo.data() + pos;
  // As far as the text and the room go (at least one each: the character at
  // pos is a direct one, and the room was just made): one bound to test.
  const size_t limite = std::min(testo.size() - pos, area.capacita() - dimDati);
  out[0] = static_cast<uint8_t>(d.diretto(static_cast<unsigned char>(t[0])));
  size_t k = 1;
  for (; k < limite; ++k) {
    const int b = d.diretto(static_cast<unsigned char>(t[k]));
    if (b < 0) break;
    out[k] = static_cast<uint8_t>(b);
  }
  dimDati += static_cast<uint32_t>(k);
  pos += k;
}

// At most eight bytes (a command, or one table byte), a few for every
// element of a document: copied byte by byte rather than through a call.
void aggiungi(AreaDati& area, uint32_t& dimDati, const uint8_t* byte, size_t n) {
  area.garantisci(dimDati + n);
  uint8_t* const a = area.byte() + dimDati;
  for (size_t i = 0; i < n; ++i) a[i] = byte[i];
  dimDati += static_cast<uint32_t>(n);
}

// A stanza whose end element was deleted runs into the next stanza start or
// the root end: its line feed went in as the table's line break and its "<"
// matches nothing. When that is the case at `pos`, takes the line break back
// out and leaves `pos` on that line feed, where the next stanza begins.
bool finisceQui(std::string_view testo, size_t& pos, AreaDati& area, uint32_t& dimDati) {
  if (pos == 0 || testo[pos] != '<' || testo[pos - 1] != '\n' || dimDati == 0 || area.byte()[dimDati - 1] != 0x1F)
    return false;
  uint8_t etichetta[2];
  if (VLM2_strCompare(STANZA_INIZIO, testo, pos - 1, etichetta) < 0 &&
      testo.compare(pos - 1, std::string_view(RADICE_FINE).size(), RADICE_FINE) != 0)
    return false;
  area.byte()[--dimDati] = 0;
  --pos;
  return true;
}

// The element, stanza end or table entry starting with a line feed whose
// text, less that line feed, is at `pos` (the first in trying order): the
// characters it takes, and the candidate in `c`; 0 when there is none. Only
// the candidates that start with a line feed and the character at `pos` are
// tried: a line of many "<" costs a few comparisons for each, not one for
// every candidate.
int senzaACapo(const Candidati& d, std::string_view testo, size_t pos, uint8_t* op, uint16_t& c) {
  const auto [primo, ultimo] = d.per('\n', static_cast<unsigned char>(testo[pos]));
  // The eight characters a candidate's first eight are checked against: the
  // line feed, then the text.
  unsigned char b[8] = {'\n'};
  std::memcpy(b + 1, testo.data() + pos, std::min<size_t>(7, testo.size() - pos));
  uint64_t testo8;
  std::memcpy(&testo8, b, 8);
  for (const uint16_t* k = primo; k != ultimo; ++k) {
    c = *k;
    if (!d.prefissoUguale(c, testo8)) continue;
    const std::string_view t = testoCandidato(c);
    if (t.size() < 2 || t[0] != '\n') continue;
    if (c >= CANDIDATO_TABELLA) {
      if (testo.compare(pos, t.size() - 1, t.substr(1)) == 0) return static_cast<int>(t.size() - 1);
      continue;
    }
    const int r = VLM2_strCompare(t.data() + 1, testo, pos, op);
    if (r > 0) return r;
  }
  return 0;
}

// A start element that does not start its line (indented, or joined to the
// end of the stanza before), at `pos`, where the observer lets it count: it
// counts, told where it belongs, as any other element. Gives the characters
// from `pos` to its end and its "<" in `posInizio`; -1 when there is none.
int inizioFuoriRiga(std::string_view testo, size_t pos, uint8_t* op, size_t& posInizio, Osservatore& osservatore) {
  size_t q = pos < testo.size() && testo[pos] == '\n' ? pos + 1 : pos;
  while (q < testo.size() && (testo[q] == ' ' || testo[q] == '\t')) ++q;
  int r = VLM2_strCompare(STANZA_INIZIO + 1, testo, q, op);
  // Other text before it on its line: that text is outside the stanzas
  // (told), the start still counts.
  bool testoPrima = false;
  if (r <= 0) {
    // Searched on this line only: a search to the end of the text at each
    // stanza start that fails would cost time with the square of the text.
    const size_t fineRiga = std::min(testo.find('\n', q), testo.size());
    const std::string_view elemento(STANZA_INIZIO + 1);
    const size_t f = testo.substr(q, fineRiga - q).find(elemento.substr(0, elemento.find(SEGNAPOSTO)));
    const size_t s = f == std::string_view::npos ? f : q + f;
    if (s < fineRiga && (r = VLM2_strCompare(STANZA_INIZIO + 1, testo, s, op)) > 0) {
      q = s;
      testoPrima = true;
    }
  }
  if (r <= 0 || !osservatore.elementoFuoriRiga(q, static_cast<size_t>(r))) {
    osservatore.inizioStanzaNonValido(pos);
    return -1;
  }
  if (testoPrima) osservatore.inizioStanzaNonValido(pos);
  posInizio = q;
  return static_cast<int>(q + static_cast<size_t>(r) - pos);
}

// The first candidate, in trying order, that matches at `pos` where its text
// starts there: in `c`, with the characters it takes and its place (the "<"
// of an element) in `consumati` and `luogo`, its operands in `op`.
bool candidatoQui(const Candidati& d, std::string_view testo, size_t pos, uint8_t* op, uint16_t& c,
                  size_t& consumati, size_t& luogo) {
  const size_t n = testo.size();
  const unsigned char c1 = pos + 1 < n ? static_cast<unsigned char>(testo[pos + 1]) : 0;
  const auto [primo, ultimo] = d.per(static_cast<unsigned char>(testo[pos]), c1);
  const uint64_t testo8 = ottoByteDa(testo, pos);
  for (const uint16_t* k = primo; k != ultimo; ++k) {
    if (!d.prefissoUguale(*k, testo8)) continue;
    if (*k >= CANDIDATO_TABELLA) {
      const std::string_view voceTbl = tbl[*k - CANDIDATO_TABELLA];
      if (!d.completo(*k) && testo.compare(pos, voceTbl.size(), voceTbl) != 0) continue;
      c = *k;
      consumati = voceTbl.size();
      luogo = pos;
      return true;
    }
    const int r = d.confronta(*k, testo, pos, op);
    if (r < 0) continue;
    c = *k;
    consumati = static_cast<size_t>(r);
    luogo = pos + 1;
    return true;
  }
  return false;
}

// The candidate `k` that aColpo found at `pos` (NUM_CANDIDATI: none), as
// candidatoQui gives a match: a ptr or ref element matched by its own
// template's unrolled words.
bool candidatoAColpo(const Candidati& d, uint16_t k, std::string_view testo, size_t pos, uint8_t* op, uint16_t& c,
                     size_t& consumati, size_t& luogo) {
  if (k >= NUM_CANDIDATI) return false;
  int r;
  if (k >= CANDIDATO_TABELLA) {
    const std::string_view voceTbl = tbl[k - CANDIDATO_TABELLA];
    if (!d.completo(k) && testo.compare(pos, voceTbl.size(), voceTbl) != 0) return false;
    r = static_cast<int>(voceTbl.size());
    luogo = pos;
  } else {
    const bool corto = k == CANDIDATO_ELEMENTO + el::PTR || k == CANDIDATO_ELEMENTO + el::REF;
    if ((r = corto ? d.confrontaCorto(k, testo, pos, op) : d.confronta(k, testo, pos, op)) < 0) return false;
    luogo = pos + 1;
  }
  c = k;
  consumati = static_cast<size_t>(r);
  return true;
}

// A template known when the program is built (the ptr and ref elements),
// cut as Modello cuts one at run time: its eight-byte words of text, each
// with the mask of its literal bytes (the last one ending where the
// template ends), and the places of its operands' two characters. Its
// match then reads every piece at a place the compiler knows.
struct ModelloFisso {
  size_t lunghezza = 0;
  size_t nParole = 0, nOperandi = 0;
  size_t posParole[8] = {}, posOperandi[8] = {};
  uint64_t parole[8] = {}, maschere[8] = {};
};
constexpr ModelloFisso modelloFisso(const char* m) {
  ModelloFisso f;
  unsigned char testo[64] = {};
  bool letterale[64] = {};
  size_t n = 0;
  for (const char* c = m; *c != '\0' && n + 2 <= 64; ++c) {
    if (*c == SEGNAPOSTO) {
      if (f.nOperandi < 8) f.posOperandi[f.nOperandi] = n;
      ++f.nOperandi;
      n += 2;
    } else {
      testo[n] = static_cast<unsigned char>(*c);
      letterale[n++] = true;
    }
  }
  f.lunghezza = n;
  for (size_t da = 0; n >= 8 && da < n && f.nParole < 8; da += 8) {
    const size_t p = da + 8 <= n ? da : n - 8;
    uint64_t w = 0, k = 0;
    for (size_t i = 0; i < 8; ++i)
      if (letterale[p + i]) {
        w |= uint64_t{testo[p + i]} << (8 * i);
        k |= uint64_t{0xFF} << (8 * i);
      }
    f.posParole[f.nParole] = p;
    f.parole[f.nParole] = w;
    f.maschere[f.nParole++] = k;
  }
  return f;
}
inline constexpr ModelloFisso PTR_FISSO = modelloFisso(elementi[el::PTR].modello);
inline constexpr ModelloFisso REF_FISSO = modelloFisso(elementi[el::REF].modello);
// Both start with eight literal characters (those aColpo found), and have a
// type and a two-byte number.
static_assert(PTR_FISSO.maschere[0] == ~uint64_t{0} && REF_FISSO.maschere[0] == ~uint64_t{0});
static_assert(PTR_FISSO.nOperandi == 3 && REF_FISSO.nOperandi == 3 && PTR_FISSO.nParole <= 8 && REF_FISSO.nParole <= 8);

// The ptr or ref element F at `t`, whose first eight characters aColpo has
// already found to be F's and which has its whole length to read: its
// other words, and its operands when each is two hexadecimal digits (the
// case of every dump). False for anything else, which confrontaCorto then
// decides (another character, or operands read as "%x" reads them).
template <const ModelloFisso& F>
[[gnu::always_inline]] inline bool elementoFisso(const char* t, uint8_t (&op)[8]) {
  if constexpr (std::endian::native != std::endian::little) {
    return false;
  } else {
    uint64_t diverse = 0;
    for (size_t i = 1; i < F.nParole; ++i) {
      uint64_t x;
      std::memcpy(&x, t + F.posParole[i], 8);
      diverse |= (x & F.maschere[i]) ^ F.parole[i];
    }
    // The operands go into `op` in one store of all eight bytes: the caller
    // reads them back at once (a pointer's number is two of them, one
    // load), which the processor forwards only from a store that holds
    // them all, not from a store of each byte.
    int cifre = 0;
    uint64_t valori = 0;
    for (size_t i = 0; i < F.nOperandi; ++i) {
      const int h = CIFRE_ESADECIMALI[static_cast<unsigned char>(t[F.posOperandi[i]])];
      const int l = CIFRE_ESADECIMALI[static_cast<unsigned char>(t[F.posOperandi[i] + 1])];
      cifre |= h | l;
      valori |= uint64_t{static_cast<uint8_t>(h << 4 | l)} << (8 * i);
    }
    std::memcpy(op, &valori, 8);
    return diverse == 0 && cifre >= 0;
  }
}

enum class Dopo { Avanti, Fine, Fermato };

// A ptr element matched (its type and number in `op`): its command with the
// slot left zero until every ref is known.
[[gnu::always_inline]] inline void applicaPuntatore(size_t luogo, const uint8_t* op, AreaDati& area, uint32_t& dimDati,
                                                    TabellePuntatori& puntatori, Osservatore& osservatore) {
  const uint16_t numero = static_cast<uint16_t>(op[1] << 8 | op[2]);
  const uint8_t byte[4] = {OP_PUNTATORE, op[0], 0, 0};
  puntatori.ptr.push_back({numero, dimDati + 2});
  ++puntatori.numPtr;
  osservatore.puntatore(luogo, op[0], numero, dimDati + 2);
  aggiungi(area, dimDati, byte, 4);
}

// A ref element matched: the position it marks. Fermato where the observer
// stops at a position past what a pointer can hold.
[[gnu::always_inline]] inline Dopo applicaRiferimento(size_t luogo, const uint8_t* op, uint32_t dimDati,
                                                      TabellePuntatori& puntatori, Osservatore& osservatore) {
  const uint16_t numero = static_cast<uint16_t>(op[1] << 8 | op[2]);
  if (dimDati >= LIMITE_BERSAGLIO && osservatore.riferimentoOltreLimite(luogo, op[0], numero, dimDati))
    return Dopo::Fermato;
  puntatori.segnaRiferimento(numero, dimDati);
  osservatore.riferimento(luogo, op[0], numero, dimDati);
  return Dopo::Avanti;
}

// The effect of a matched candidate `c` (its operands in `op`, its place
// `luogo`): its bytes in the area, the pointer tables, what the observer is
// told. Fine after the stanza end; Fermato where the observer stops.
Dopo applica(uint16_t c, size_t luogo, const uint8_t* op, AreaDati& area, uint32_t& dimDati,
             TabellePuntatori& puntatori, Osservatore& osservatore) {
  if (c >= CANDIDATO_TABELLA) {
    const uint8_t b = static_cast<uint8_t>(c - CANDIDATO_TABELLA);
    aggiungi(area, dimDati, &b, 1);
    return Dopo::Avanti;
  }
  if (c == CANDIDATO_FINE_STANZA) {
    osservatore.fineStanza(luogo, dimDati);
    allineaConZeri(area, dimDati);
    return Dopo::Fine;
  }
  const Elemento& e = elementi[c - CANDIDATO_ELEMENTO];
  switch (e.tipo) {
    case Tipo::Puntatore:
      applicaPuntatore(luogo, op, area, dimDati, puntatori, osservatore);
      break;
    case Tipo::Riferimento:
      return applicaRiferimento(luogo, op, dimDati, puntatori, osservatore);
    case Tipo::Comando:
      osservatore.comando(luogo, static_cast<uint8_t>(c - CANDIDATO_ELEMENTO), op, dimDati);
      aggiungi(area, dimDati, e.codice, e.nCodice);
      aggiungi(area, dimDati, op, e.nOperandi);
      break;
  }
  return Dopo::Avanti;
}

}  // namespace

Esito VLM2_inserisciStanza(std::string_view testo, size_t& pos, AreaDati& area, uint32_t& dimDati,
                           uint8_t* voce, TabellePuntatori& puntatori, Osservatore& osservatore) {
  uint8_t op[8];
  // The stanza's place: the "<" of its start element.
  size_t posInizio = pos + 1;
  int inizio = VLM2_strCompare(STANZA_INIZIO, testo, pos, op);
  if (inizio < 0 && (inizio = inizioFuoriRiga(testo, pos, op, posInizio, osservatore)) < 0) return Esito::Fermato;
  voce[0] = op[0];
  voce[1] = op[1];
  pos += static_cast<size_t>(inizio);
  return VLM2_inserisciCorpoStanza(testo, pos, posInizio, op, area, dimDati, puntatori, osservatore);
}

Esito VLM2_inserisciCorpoStanza(std::string_view testo, size_t& posFuori, size_t posInizio,
                                const uint8_t* etichettaStanza, AreaDati& area, uint32_t& dimFuori,
                                TabellePuntatori& puntatori, Osservatore& osservatore) {
  uint8_t op[8];
  // The label as the observer is told it: the entry may lie in front of the
  // area, which moves if it has to grow.
  const uint8_t etichetta[2] = {etichettaStanza[0], etichettaStanza[1]};
  // The place and the length as locals, given back on the way out: a store
  // of a byte into the area could otherwise be taken to change them, and
  // force their reload at every step.
  size_t pos = posFuori;
  uint32_t dimDati = dimFuori;
  const auto esci = [&](Esito e) {
    posFuori = pos;
    dimFuori = dimDati;
    return e;
  };
  // The stanza table stores start / 8 in 16 bits.
  if (dimDati >= LIMITE_INIZIO && osservatore.stanzaOltreLimite(posInizio, etichetta, dimDati))
    return esci(Esito::Fermato);
  osservatore.stanza(posInizio, etichetta, dimDati);

  const Candidati& d = tuttiICandidati();
  const size_t n = testo.size();
  while (pos < n) {
    const unsigned char c0 = static_cast<unsigned char>(testo[pos]);
    if (d.diretto(c0) >= 0) {
      copiaDiretti(d, testo, pos, area, dimDati);
      continue;
    }
    // An element that starts its line and that its first eight characters
    // single out (a ptr or ref element, most lines of a document with many
    // pointers, </text>, <wait/>): matched by its own template straight
    // away. Anything else, and such a line that its template does not
    // match, goes through the full search.
    uint16_t c = 0;
    size_t consumati = 0, luogo = pos;
    bool preso = false;
    if (c0 == '\n' && n - pos >= 8 && testo[pos + 1] == '<') {
      uint64_t testo8;
      std::memcpy(&testo8, testo.data() + pos, 8);
      const uint16_t k = d.aColpo(testo8);
      // A ptr or ref element (nearly every line of a document with many
      // pointers) applied here, with nothing else to tell it from.
      if (k == CANDIDATO_ELEMENTO + el::REF || k == CANDIDATO_ELEMENTO + el::PTR) {
        const bool ptr = k == CANDIDATO_ELEMENTO + el::PTR;
        const char* const t = testo.data() + pos;
        int r;
        if (ptr && n - pos >= PTR_FISSO.lunghezza && elementoFisso<PTR_FISSO>(t, op))
          r = static_cast<int>(PTR_FISSO.lunghezza);
        else if (!ptr && n - pos >= REF_FISSO.lunghezza && elementoFisso<REF_FISSO>(t, op))
          r = static_cast<int>(REF_FISSO.lunghezza);
        else
          r = d.confrontaCorto(k, testo, pos, op);
        if (r >= 0) {
          if (ptr) {
            applicaPuntatore(pos + 1, op, area, dimDati, puntatori, osservatore);
          } else if (applicaRiferimento(pos + 1, op, dimDati, puntatori, osservatore) == Dopo::Fermato) {
            return esci(Esito::Fermato);
          }
          pos += static_cast<size_t>(r);
          continue;
        }
      } else {
        preso = candidatoAColpo(d, k, testo, pos, op, c, consumati, luogo);
      }
    }
    if (!preso) preso = candidatoQui(d, testo, pos, op, c, consumati, luogo);
    // An element that does not start its line (joined to the text before
    // it, or indented): where the observer lets it, it counts as the
    // element it is, and the observer tells where it belongs.
    if (!preso && c0 == '<') {
      const int r = senzaACapo(d, testo, pos, op, c);
      if (r > 0 && osservatore.elementoFuoriRiga(pos, static_cast<size_t>(r))) {
        preso = true;
        consumati = static_cast<size_t>(r);
        luogo = pos;
      }
    }
    if (preso) {
      const Dopo dopo = applica(c, luogo, op, area, dimDati, puntatori, osservatore);
      if (dopo == Dopo::Fermato) return esci(Esito::Fermato);
      pos += consumati;
      if (dopo == Dopo::Fine) return esci(Esito::Ok);
      continue;
    }
    if (osservatore.chiudeStanzeInterrotte()) {
      // (Through copies: the locals stay out of memory in the loop.)
      size_t p = pos;
      uint32_t dd = dimDati;
      const bool qui = finisceQui(testo, p, area, dd);
      pos = p;
      dimDati = dd;
      if (qui) {
        osservatore.stanzaSenzaFine(posInizio, etichetta, pos);
        allineaConZeri(area, dimDati);
        return esci(Esito::Fermato);
      }
    }
    osservatore.carattereNonValido(pos, c0);
    ++pos;
  }
  osservatore.stanzaSenzaFine(posInizio, etichetta, pos);
  return esci(Esito::Fermato);
}

}  // namespace vl2dump
