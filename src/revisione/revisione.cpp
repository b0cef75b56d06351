#include "revisione/revisione.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "comune/otto_byte.h"
#include "comune/testo.h"
#include "formato/caratteri.h"
#include "formato/codifica.h"
#include "formato/elementi.h"
#include "formato/tabella.h"
#include "verifica/esame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl2dump {

namespace {

// The runs of {XX} codes of a text, in order: `f(inizio, fine)` for each.
// {00} at the very end of a text is the padding to the stanza's next 8
// bytes, which the insert writes again for the new length: not a code.
template <class F>
void perSequenza(std::string_view t, F f) {
  // Only "{" starts a code, and "{{" is the one other character that starts
  // with it: from one "{" to the next is all that needs a look.
  size_t inizio = std::string_view::npos, fine = 0;
  for (size_t i = t.find('{'); i != std::string_view::npos; i = t.find('{', i)) {
    if (lunghezzaCarattere(t, i) != 4) {
      i += 2;  // "{{"
      continue;
    }
    if (inizio != std::string_view::npos && i != fine) {
      f(inizio, fine);
      inizio = std::string_view::npos;
    }
    if (inizio == std::string_view::npos) inizio = i;
    fine = i += 4;
  }
  if (inizio == std::string_view::npos) return;
  if (fine == t.size()) {
    bool soloZeri = true;
    for (size_t i = inizio; i < fine; i += 4) soloZeri = soloZeri && t.compare(i, 4, "{00}") == 0;
    if (soloZeri) return;
  }
  f(inizio, fine);
}

// The runs of codes of a text, each with the position of its first
// occurrence and how many times it is there.
struct Sequenza {
  size_t prima;
  unsigned volte;
};
std::map<std::string, Sequenza> sequenzeDi(std::string_view t) {
  std::map<std::string, Sequenza> s;
  perSequenza(t, [&](size_t a, size_t b) {
    auto [it, nuova] = s.try_emplace(std::string(t.substr(a, b - a)), Sequenza{a, 0});
    ++it->second.volte;
  });
  return s;
}

// Document text (Windows-1252) in UTF-8, for the messages and the results.
std::string inUtf8Da1252(std::string_view t) {
  std::string s;
  s.reserve(t.size());
  for (const char c : t) {
    char u[4];
    s.append(u, inUtf8(daWindows1252(static_cast<uint8_t>(c)), u));
  }
  return s;
}

// A translation quoted in a message: on one line, and at most 40 characters.
std::string citazione(std::string_view t) {
  // As a PO file writes it: <new/> and <wait/> without their line feed.
  std::string s;
  for (size_t i = 0; i < t.size();) {
    const size_t n = lunghezzaCarattere(t, i);
    s += inUtf8Da1252(t.substr(i + (t[i] == '\n' && n > 1), n - (t[i] == '\n' && n > 1)));
    i += n;
  }
  std::replace(s.begin(), s.end(), '\n', ' ');
  size_t caratteri = 0, taglio = s.size();
  for (size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++caratteri > 40) {
      taglio = i;
      break;
    }
  return taglio < s.size() ? s.substr(0, taglio) + "..." : s;
}

std::string volte(unsigned n) { return n == 1 ? std::string("1 volta") : std::to_string(n) + " volte"; }

}  // namespace

void ContiRevisione::aggiungi(const ContiRevisione& a) {
  tradotti += a.tradotti;
  comeOriginale += a.comeOriginale;
  fuzzy += a.fuzzy;
  righeLunghe += a.righeLunghe;
  riquadriPieni += a.riquadriPieni;
  dueTraduzioni += a.dueTraduzioni;
  codiciDiversi += a.codiciDiversi;
  po = po || a.po;
}

namespace {

// What a byte of the original text is to the measure of lines and boxes,
// and whether it is a {XX} code or asks for a translation
// (formato/caratteri.h): a byte whose document text starts with a line feed
// ends a line (the line break, <wait/>), <new/> ends its box too, any other
// is one character.
enum class Rompe : uint8_t { Nessuna, Riga, Riquadro };
struct ClasseByte {
  Rompe rompe;
  bool codice;
  bool daTradurre;
};
const std::array<ClasseByte, 256>& classiByte() {
  static const std::array<ClasseByte, 256> t = [] {
    std::array<ClasseByte, 256> c{};
    for (int b = 0; b < 256; ++b) {
      c[b].rompe = b == BYTE_NEW ? Rompe::Riquadro : tbl[b].starts_with('\n') ? Rompe::Riga : Rompe::Nessuna;
      c[b].codice = lunghezzaCarattere(tbl[b], 0) == 4;
      c[b].daTradurre = caratteri()[b].daTradurre;
    }
    return c;
  }();
  return t;
}

[[gnu::noinline]] void allunga(std::vector<uint32_t>& perLunghezza, size_t n) { perLunghezza.resize(n + 1); }
[[gnu::always_inline]] inline void conta(std::vector<uint32_t>& perLunghezza, size_t n) {
  if (perLunghezza.size() <= n) allunga(perLunghezza, n);
  ++perLunghezza[n];
}

// Calls f(i) for every byte of b (n bytes) below 0x20 and, with `alti`,
// from 0x7F up, in order: sixteen bytes at a time where the build has SSE2,
// eight at a time elsewhere (most bytes of the game's text are neither).
template <class F>
void perSpeciali(const uint8_t* b, size_t n, bool alti, F f) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i basso = _mm_set1_epi8(0x1F), alto = _mm_set1_epi8('\x7F'), mai = _mm_set1_epi8(0);
  const __m128i conAlti = alti ? _mm_set1_epi8(-1) : mai;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i q = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, basso), x),
                                   _mm_and_si128(conAlti, _mm_cmpeq_epi8(_mm_max_epu8(x, alto), x)));
    for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(q)); m != 0; m &= m - 1)
      f(i + static_cast<size_t>(std::countr_zero(m)));
  }
#else
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = otto::leggi(reinterpret_cast<const char*>(b + i));
    if ((otto::sotto(w, 0x20) | (alti ? otto::alti(w) | otto::con(w, '\x7F') : 0)) == 0) continue;
    for (size_t k = i; k < i + 8; ++k)
      if (b[k] < 0x20 || (alti && b[k] >= 0x7F)) f(k);
  }
#endif
  for (; i < n; ++i)
    if (b[i] < 0x20 || (alti && b[i] >= 0x7F)) f(i);
}

// The runs of {XX} codes of a text: each code's byte, with PRIMO on the
// first of a run. Two texts have the same runs in the same order when the
// two lists are equal.
constexpr uint16_t PRIMO = 0x100;

// The lines and boxes of a text as its bytes are crossed (misura and
// misuraCorta): a byte that breaks at `i` ends the line from `inizio`, and
// <new/> its box too; at the end the last line, and the box it is in.
template <class Riga, class Riquadro>
struct Righe {
  Riga& riga;
  Riquadro& riquadro;
  size_t inizio = 0, nelRiquadro = 0;

  [[gnu::always_inline]] void rompe(Rompe r, size_t i) {
    riga(inizio, i - inizio);
    ++nelRiquadro;
    if (r == Rompe::Riquadro) {
      riquadro(nelRiquadro);
      nelRiquadro = 0;
    }
    inizio = i + 1;
  }
  [[gnu::always_inline]] void fine(size_t n) {
    if (inizio < n || n == 0) {
      riga(inizio, n - inizio);
      ++nelRiquadro;
    }
    if (nelRiquadro > 0) riquadro(nelRiquadro);
  }
};

// misura without the runs of codes, for a text of a few bytes (most runs
// between two elements): the same lines and boxes, byte by byte, with
// nothing to set up for the sixteen-byte steps that such a text never takes.
template <class Riga, class Riquadro>
void misuraCorta(const uint8_t* b, size_t n, const std::array<ClasseByte, 256>& classi, Riga riga, Riquadro riquadro) {
  Righe<Riga, Riquadro> righe{riga, riquadro};
  for (size_t i = 0; i < n; ++i) {
    // Only a byte below 0x20 can end a line (as perSpeciali finds them).
    const Rompe r = b[i] < 0x20 ? classi[b[i]].rompe : Rompe::Nessuna;
    if (r != Rompe::Nessuna) righe.rompe(r, i);
  }
  righe.fine(n);
}

// The lines and boxes of a text on its bytes, each byte one character as
// the game stores it: `riga(inizio, caratteri)` for each line (`inizio` its
// first byte) and `riquadro(righe)` for each box, after its last line. A
// byte whose character starts with a line feed ends a line (the line break,
// <wait/>), <new/> ends its box too. A box that a mark ends with nothing
// after it (the empty line after a closing <wait/>) does not count that
// empty line. The original and the translation are measured alike.
// With `codici`, in the same pass, the runs of its {XX} codes, as
// perSequenza finds them in its document text (the zeros at the very end
// are the padding, not a code).
template <class Riga, class Riquadro>
void misura(const uint8_t* b, size_t n, const std::array<ClasseByte, 256>& classi, Riga riga, Riquadro riquadro,
            std::vector<uint16_t>* codici = nullptr) {
  static_assert(BYTE_NEW < 0x20 && BYTE_WAIT < 0x20 && BYTE_A_CAPO < 0x20);
  if (!codici && n < 16) return misuraCorta(b, n, classi, riga, riquadro);
  Righe<Riga, Riquadro> righe{riga, riquadro};
  // At most a code for each byte; each written always, and kept (the list
  // moves on) only when it is one: no branch on the byte.
  uint16_t* w = nullptr;
  if (codici) {
    codici->resize(n + 1);
    w = codici->data();
  }
  size_t dopo = SIZE_MAX;  // the byte after the last code
  perSpeciali(b, n, codici != nullptr, [&](size_t i) {
    const ClasseByte c = classi[b[i]];
    if (codici) {
      *w = static_cast<uint16_t>(b[i] | (i != dopo ? PRIMO : 0));
      w += c.codice;
      dopo = c.codice ? i + 1 : dopo;
    }
    if (c.rompe != Rompe::Nessuna) righe.rompe(c.rompe, i);
  });
  righe.fine(n);
  if (!codici) return;
  // A last run of zeros that ends the text: the padding.
  if (dopo == n) {
    uint16_t* k = w;
    while (k != codici->data() && k[-1] == 0) --k;
    if (k != codici->data() && k[-1] == PRIMO) w = k - 1;
  }
  codici->resize(static_cast<size_t>(w - codici->data()));
}

// An original text's bytes in document notation (line ends as single line
// feeds).
std::string testoDiByte(std::string_view b) {
  std::string s;
  s.reserve(b.size());
  for (const char c : b) s.append(tbl[static_cast<uint8_t>(c)]);
  return s;
}

// One element of a stanza of the document checked: its "<", and the bytes it
// stands for in the new data area (none for a ref); `tipo` tells a ref, a
// ptr and any other command apart, as the data file's side does.
enum class TipoElemento : uint8_t { Comando, Puntatore, Riferimento };
struct ElementoTradotto {
  size_t pos;
  uint32_t inizio, fine;
  TipoElemento tipo;
};

// The elements of stanza `i` of the document checked, in the order of their
// places: its command and ptr elements (ElementiScritti) and its ref
// elements merged. `rif` is the first ref element of the document not yet
// taken (the refs lie stanza after stanza).
void elementiTradotti(const RaccoltaProblemi& r, uint32_t i, size_t& rif, std::vector<ElementoTradotto>& e) {
  const StanzaDoc& s = r.stanze()[i];
  const Lista<Marca>& riferimenti = r.riferimenti();
  while (rif < riferimenti.size() && riferimenti[rif].stanza < i) ++rif;
  size_t fineRif = rif;
  while (fineRif < riferimenti.size() && riferimenti[fineRif].stanza == i) ++fineRif;
  e.resize(size_t{s.fineComandi - s.primoComando} + (s.finePuntatori - s.primoPuntatore) + (fineRif - rif));
  ElementiScritti scritti = r.elementiScritti(i);
  bool preso = false;  // `x` holds the next command or ptr element
  ElementoScritto x{};
  for (ElementoTradotto& y : e) {
    if (!preso && !scritti.finiti()) {
      x = scritti.prossimo();
      preso = true;
    }
    if (rif < fineRif && (!preso || riferimenti[rif].pos < x.pos)) {
      const Marca& m = riferimenti[rif++];
      y = {m.pos, m.dati, m.dati, TipoElemento::Riferimento};
    } else {
      y = {x.pos, x.inizio, x.inizio + x.n, x.puntatore ? TipoElemento::Puntatore : TipoElemento::Comando};
      preso = false;
    }
  }
}

// The runs of a data file's stanza between its elements (its tagli, the
// commands among them in order in `comando`), one after the other: run g,
// from 0 to nTagli, lies from `oa` to `ob`; after <item .../> it is a
// choice, after </text> in no box at all (counted, not measured). A run is a
// unit when it has a byte to translate: any other stays as the data file has
// it.
struct CorseDellaStanza {
  const Tratto* tagli;
  uint32_t nTagli;
  const ComandoScritto* comando;
  uint32_t inizio, fine;
  const std::array<ClasseByte, 256>& classi;
  Genere genere = Genere::Testo;
  bool fuoriDalTesto = false;
  uint32_t oa = 0, ob = 0;

  // Run g (each in turn, from 0): whether it is a unit.
  [[gnu::always_inline]] bool unita(uint32_t g, const uint8_t* areaO) {
    if (g > 0 && tagli[g - 1].n != 0) {
      const uint8_t e = (comando++)->elemento;
      genere = e == el::ITEM ? Genere::Scelta : Genere::Testo;
      fuoriDalTesto = e == el::TEXT_FINE;
    }
    oa = g == 0 ? inizio : tagli[g - 1].inizio + tagli[g - 1].n;
    ob = g == nTagli ? fine : tagli[g].inizio;
    bool u = false;
    for (uint32_t k = oa; k < ob && !u; ++k) u = classi[areaO[k]].daTradurre;
    return u;
  }
};

// Whether stanza `i` of the document checked is the data file's stanza as
// it is, unit by unit. The read-back found its bytes the data file's stanza's
// at the same offsets (but for the pointers' slots), and its command and ptr
// elements the dump's, at the same offsets and of the same kinds and lengths
// (StanzaDoc::comeNelFile); then, when its ref elements (the first of them at
// or after `primoRif`, which moves past them when the answer is yes) mark the
// offsets of the dump's, one for one and in order, every element lies where
// the data file's does and every run between two of them has the original's
// bytes. The encoder writes the document in order, so a ref element before a
// command marks an offset at or before the command's bytes and one after it
// an offset past them, as the dump's refs stand before the item they mark:
// the elements pair as elementiTradotti would pair them, kind for kind, and
// no unit of the stanza is translated. Anything else (a unit translated, a
// ref moved, an element added) is left to the walk of the elements one by
// one.
bool stanzaComeOriginale(const RaccoltaProblemi& r, uint32_t i, size_t& primoRif, const Tratto* tagli, uint32_t nTagli,
                         const Stanza& so) {
  const StanzaDoc& s = r.stanze()[i];
  if (!s.comeNelFile || s.posFine == std::string_view::npos || s.inizioDati != so.inizio || s.fineDati != so.fine)
    return false;
  const Lista<Marca>& riferimenti = r.riferimenti();
  while (primoRif < riferimenti.size() && riferimenti[primoRif].stanza < i) ++primoRif;
  size_t rif = primoRif;
  for (uint32_t k = 0; k < nTagli; ++k) {
    if (tagli[k].n != 0) continue;
    if (rif == riferimenti.size() || riferimenti[rif].stanza != i || riferimenti[rif].dati != tagli[k].inizio)
      return false;
    ++rif;
  }
  if (rif < riferimenti.size() && riferimenti[rif].stanza == i) return false;
  primoRif = rif;  // past the stanza's refs
  return true;
}

// The units of a stanza as the original (stanzaComeOriginale): each counted
// as it is, and its original text measured for the limits, as the walk of
// the elements would (it has nothing more to do for them). Apart from that
// walk, which stays as it was for the stanzas that need it.
[[gnu::noinline]] void unitaComeOriginali(IngressoRevisione& in, const uint8_t* areaO, const Tratto* tagli,
                                          uint32_t nTagli, const ComandoScritto* comando, const Stanza& so) {
  const std::array<ClasseByte, 256>& classi = classiByte();
  CorseDellaStanza corse{tagli, nTagli, comando, so.inizio, so.fine, classi};
  for (uint32_t g = 0; g <= nTagli; ++g) {
    if (!corse.unita(g, areaO)) continue;
    const uint32_t oa = corse.oa, ob = corse.ob;
    ++in.conti.comeOriginale;
    if (corse.fuoriDalTesto) continue;
    std::vector<uint32_t>& lunghezze = in.lunghezze[static_cast<size_t>(corse.genere)];
    std::vector<uint32_t>& altezze = in.altezze[static_cast<size_t>(corse.genere)];
    const auto riga = [&](size_t, size_t caratteri) { conta(lunghezze, caratteri); };
    const auto riquadro = [&](size_t righe) { conta(altezze, righe); };
    misura(areaO + oa, ob - oa, classi, riga, riquadro);
  }
}

// Where the element whose "<" is at `pos` ends in the document: past its
// ">" (no element holds another ">").
size_t fineElemento(std::string_view testo, size_t pos) {
  const size_t f = testo.find('>', pos);
  return f == std::string_view::npos ? testo.size() : f + 1;
}

}  // namespace

IngressoRevisione ingressoRevisione(std::string nome, const Esame& v, const LuogoDi& luogo,
                                    const OpzioniRevisione& opzioni, bool traduzione, bool limitiSempre) {
  IngressoRevisione in;
  in.nome = std::move(nome);
  in.chiavi.emplace_back();
  const std::array<ClasseByte, 256>& classi = classiByte();
  const Impronta& imp = v.dati.impronta;
  const BloccoTesto& blocco = v.dati.blocco;
  const uint8_t* const areaO = blocco.area();
  const uint8_t* const areaT = v.documento.area.byte();
  const std::string_view tradotto = v.testo;
  const RaccoltaProblemi& r = v.raccolta;
  // The document's stanzas are the data file's, in order (the check found
  // them so); a stanza whose elements are not the data file's, one for one
  // (a command added or taken out), has its units left out.
  const bool stanzeAppaiate =
      traduzione && r.stanze().size() == imp.stanze.size() && blocco.stanze.size() == imp.stanze.size();
  size_t rif = 0;
  std::vector<ElementoTradotto> et;
  std::vector<uint16_t> codiciO, codiciT;  // the runs of codes of a unit's texts (kept to spare their allocations)
  std::string chiave;
  // Room for the texts of every unit at once (fitted to them at the end),
  // made when the first unit translated comes: a document still as the
  // original has no text to keep, and no block is made for it (its far end
  // would cost a page of the heap all the same).
  const size_t perTesti = traduzione ? blocco.dimArea() + tradotto.size() : 0;
  // The stanzas as the original whose units are not counted nor measured yet.
  std::vector<uint32_t> daMisurare;
  for (uint32_t i = 0; i < imp.stanze.size(); ++i) {
    const StanzaImpronta& si = imp.stanze[i];
    const Tratto* const tagli = imp.tagli.data() + si.primoTaglio;
    const uint32_t nTagli = si.fineTagli - si.primoTaglio;
    const ComandoScritto* comando = imp.comandi.data() + si.primoComando;
    // A stanza as the original: every unit of it as in the original,
    // counted and measured now or, when nothing may ask for them, once a
    // unit of the file is found translated.
    if (stanzeAppaiate && stanzaComeOriginale(r, i, rif, tagli, nTagli, blocco.stanze[i])) {
      if (limitiSempre) unitaComeOriginali(in, areaO, tagli, nTagli, comando, blocco.stanze[i]);
      else daMisurare.push_back(i);
      continue;
    }
    const StanzaDoc* sd = nullptr;
    bool appaiati = stanzeAppaiate;
    if (appaiati) {
      sd = &r.stanze()[i];
      elementiTradotti(r, i, rif, et);
      // The same kinds of element in the same order, whose bytes follow one
      // another in the new data area.
      appaiati = sd->posFine != std::string_view::npos && et.size() == nTagli &&
                 sd->inizioDati <= sd->fineDati && sd->fineDati <= v.documento.dimArea;
      uint32_t dopo = appaiati ? sd->inizioDati : 0;
      for (uint32_t k = 0, n = 0; appaiati && k < nTagli; ++k) {
        const TipoElemento t = tagli[k].n == 0            ? TipoElemento::Riferimento
                               : comando[n++].puntatore() ? TipoElemento::Puntatore
                                                          : TipoElemento::Comando;
        appaiati = et[k].tipo == t && et[k].inizio >= dopo && et[k].fine >= et[k].inizio;
        dopo = et[k].fine;
      }
      appaiati = appaiati && dopo <= sd->fineDati;
    }
    CorseDellaStanza corse{tagli, nTagli, comando, blocco.stanze[i].inizio, blocco.stanze[i].fine, classi};
    for (uint32_t g = 0; g <= nTagli; ++g) {
      if (!corse.unita(g, areaO)) continue;
      const uint32_t oa = corse.oa, ob = corse.ob;
      const Genere genere = corse.genere;
      const bool fuoriDalTesto = corse.fuoriDalTesto;
      // The same run of the document: between the same two elements (its
      // bytes there the original's, or its translation).
      const uint32_t ta = appaiati ? (g == 0 ? sd->inizioDati : et[g - 1].fine) : 0;
      const uint32_t tb = appaiati ? (g == nTagli ? sd->fineDati : et[g].inizio) : 0;
      const bool tradotta =
          appaiati && !(tb - ta == ob - oa && std::memcmp(areaT + ta, areaO + oa, ob - oa) == 0);
      const size_t quale = static_cast<size_t>(genere);
      size_t rigaOriginale = 0, riquadroOriginale = 0;
      if (!fuoriDalTesto)
        misura(
            areaO + oa, ob - oa, classi,
            [&](size_t, size_t caratteri) {
              conta(in.lunghezze[quale], caratteri);
              rigaOriginale = std::max(rigaOriginale, caratteri);
            },
            [&](size_t righe) {
              conta(in.altezze[quale], righe);
              riquadroOriginale = std::max(riquadroOriginale, righe);
            },
            tradotta ? &codiciO : nullptr);
      if (!appaiati) continue;
      if (!tradotta) {
        ++in.conti.comeOriginale;
        continue;
      }
      ++in.conti.tradotti;
      if (fuoriDalTesto) continue;
      // Its text in the document, less the line feed before the second
      // element (it starts that element's line).
      const size_t da = fineElemento(tradotto, g == 0 ? sd->pos : et[g - 1].pos);
      size_t db = std::max(da, g == nTagli ? sd->posFine : et[g].pos);
      if (db > da && tradotto[db - 1] == '\n') --db;
      const std::string_view testoT = tradotto.substr(da, db - da);
      const size_t inizioT = da;
      IngressoRevisione::Unita u{genere,
                                 static_cast<uint32_t>(in.testi.size()),
                                 ob - oa,
                                 tb - ta,
                                 0,
                                 static_cast<uint32_t>(in.riquadri.size()),
                                 0,
                                 static_cast<uint32_t>(rigaOriginale),
                                 static_cast<uint32_t>(riquadroOriginale),
                                 inizioT,
                                 {}};
      chiave.clear();
      u.luogo = luogo(inizioT, &chiave);
      u.chiave = 0;
      if (!chiave.empty()) {
        if (chiave != in.chiavi.back()) in.chiavi.push_back(chiave);
        u.chiave = static_cast<uint32_t>(in.chiavi.size() - 1);
      }
      if (in.testi.capacity() < perTesti) in.testi.reserve(perTesti);
      in.testi.append(reinterpret_cast<const char*>(areaO + oa), ob - oa)
          .append(reinterpret_cast<const char*>(areaT + ta), tb - ta);
      // The translation's lines and boxes, on its bytes (one for each of its
      // characters). A line can be too long only when it is longer than the
      // original's longest (a learnt limit is never below that) or than
      // --larghezza; a box too full likewise: only such a box is kept, its
      // lines placed in the document by walking its characters.
      const size_t sogliaLarghezza = opzioni.larghezza > 0 ? opzioni.larghezza : rigaOriginale;
      const size_t sogliaRighe = opzioni.righe > 0 ? opzioni.righe : riquadroOriginale;
      bool oltre = false;
      size_t byteVisti = 0, posVista = 0;  // a character of testoT, and its byte
      misura(
          areaT + ta, tb - ta, classi,
          [&](size_t inizio, size_t caratteri) {
            in.righe.push_back({inizio, caratteri, {}, static_cast<uint32_t>(inizio)});
            oltre = oltre || caratteri > sogliaLarghezza;
          },
          [&](size_t righe) {
            const auto fine = static_cast<uint32_t>(in.righe.size());
            const auto prima = static_cast<uint32_t>(fine - righe);
            if (!oltre && righe <= sogliaRighe) {
              in.righe.resize(prima);
              return;
            }
            oltre = false;
            in.riquadri.push_back({prima, fine});
            for (uint32_t k = prima; k < fine; ++k) {
              IngressoRevisione::Riga& riga = in.righe[k];
              for (; byteVisti < riga.pos && posVista < testoT.size(); ++byteVisti)
                posVista += lunghezzaCarattere(testoT, posVista);
              riga.pos = inizioT + posVista;
              riga.luogo = luogo(riga.pos, nullptr);
            }
          },
          codiciO.empty() ? nullptr : &codiciT);
      u.fineRiquadri = static_cast<uint32_t>(in.riquadri.size());

      // The codes of the original, each run of them as often as there.
      // The same codes in the same order: nothing to count.
      if (codiciO.empty() || codiciO == codiciT) {
        in.tradotte.push_back(std::move(u));
        continue;
      }
      const auto perCodiceO = sequenzeDi(testoDiByte(std::string_view(reinterpret_cast<const char*>(areaO + oa), ob - oa))), perCodiceT = sequenzeDi(testoT);
      for (const auto& [codice, so] : perCodiceO) {
        const auto st = perCodiceT.find(codice);
        const unsigned n = st == perCodiceT.end() ? 0 : st->second.volte;
        if (n == so.volte) continue;
        const size_t pos = inizioT + (n > 0 ? st->second.prima : 0);
        const LuogoRevisione l = luogo(pos, nullptr);
        std::string m =
            n == 0 ? "manca il codice " + codice + " del testo originale (che ce l'ha " + volte(so.volte) +
                         "): rimettilo nella traduzione, dove il testo originale lo ha"
                   : "il codice " + codice + " " + "è" + " " + volte(n) + " nella traduzione e " + volte(so.volte) +
                         " nel testo originale: tienilo tante volte quante nell'originale";
        in.codici.push_back(
            {TipoAvvisoRevisione::CodiciDiversi, pos, l.riga, l.colonna, std::move(m), in.chiaveDi(u)});
      }
      in.tradotte.push_back(std::move(u));
    }
  }
  // A translated unit is measured against the limits: they are learnt from
  // the whole original text. With none, no limit and no figure is ever
  // asked for.
  if (!in.tradotte.empty())
    for (const uint32_t i : daMisurare) {
      const StanzaImpronta& si = imp.stanze[i];
      unitaComeOriginali(in, areaO, imp.tagli.data() + si.primoTaglio, si.fineTagli - si.primoTaglio,
                         imp.comandi.data() + si.primoComando, blocco.stanze[i]);
    }
  in.conti.codiciDiversi = in.codici.size();
  // Kept until the whole run is checked: no room left over.
  in.testi.shrink_to_fit();
  in.tradotte.shrink_to_fit();
  in.righe.shrink_to_fit();
  in.riquadri.shrink_to_fit();
  return in;
}

// The limit is the longest line that most of the game keeps to: the lines
// (or boxes) sorted by length, the longest hundredth of them, and at least
// the single longest, is set aside, so that one line the game draws some
// other way (a title, a line made long by codes the game turns into short
// names) does not widen the box for all the others. Fewer than
// MINIMO_PER_IMPARARE lines (or boxes) of a kind are too few to tell an odd
// line from the box's own width: no limit is learnt for it (0), and only
// --larghezza and --righe check it.
size_t limiteImparato(const std::vector<uint32_t>& perLunghezza) {
  uint64_t n = 0;
  for (const uint32_t k : perLunghezza) n += k;
  if (n < MINIMO_PER_IMPARARE) return 0;
  const uint64_t daLasciare = std::max<uint64_t>(1, n / 100);
  uint64_t lasciate = 0;
  for (size_t l = perLunghezza.size(); l-- > 0;) {
    if (lasciate + perLunghezza[l] > daLasciare) return l;
    lasciate += perLunghezza[l];
  }
  return 0;
}

void Revisione::chiudi() {
  const std::array<ClasseByte, 256>& classi = classiByte();
  for (size_t g = 0; g < GENERI; ++g) {
    std::vector<uint32_t> lunghezze, altezze;
    for (const IngressoRevisione& in : ingressi_) {
      const auto somma = [](std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() < b.size()) a.resize(b.size());
        for (size_t i = 0; i < b.size(); ++i) a[i] += b[i];
      };
      somma(lunghezze, in.lunghezze[g]);
      somma(altezze, in.altezze[g]);
    }
    LimitiGenere& l = limiti_[g];
    l.larghezzaAMano = opzioni_.larghezza > 0;
    l.righeAMano = opzioni_.righe > 0;
    l.larghezza = l.larghezzaAMano ? opzioni_.larghezza : limiteImparato(lunghezze);
    l.righe = l.righeAMano ? opzioni_.righe : limiteImparato(altezze);
  }

  // The translations of each original text, across every file: each
  // translated unit gets the number of its original (one look-up per unit),
  // and the units of each original lie together in `membri`, in the order
  // of the files and of their units.
  struct Dove {
    uint32_t file, unita;
  };
  size_t unitaTutte = 0;
  for (const IngressoRevisione& in : ingressi_) unitaTutte += in.tradotte.size();
  // The originals met, by their text: a table of open addressing, at
  // most half full, whose slots hold an original's number and the low bits
  // of its hash (its text is that of its first unit, `primo`).
  struct Posto {
    uint32_t hash;
    uint32_t numero;  // UINT32_MAX: empty
  };
  size_t posti = 16;
  while (posti < 2 * unitaTutte) posti *= 2;
  std::vector<Posto> tavola(posti, Posto{0, UINT32_MAX});
  std::vector<std::vector<uint32_t>> originaleDi(ingressi_.size());
  std::vector<uint32_t> inizioDi;  // for each original, how many units first, then where they start in `membri`
  std::vector<Dove> primo;         // for each original, its first unit
  const auto testoDi = [&](const Dove& d) {
    return ingressi_[d.file].originaleDi(ingressi_[d.file].tradotte[d.unita]);
  };
  for (size_t f = 0; f < ingressi_.size(); ++f) {
    originaleDi[f].reserve(ingressi_[f].tradotte.size());
    for (size_t k = 0; k < ingressi_[f].tradotte.size(); ++k) {
      const std::string_view testo = ingressi_[f].originaleDi(ingressi_[f].tradotte[k]);
      const size_t h = std::hash<std::string_view>{}(testo);
      const auto h32 = static_cast<uint32_t>(h);
      size_t i = h & (posti - 1);
      while (tavola[i].numero != UINT32_MAX && (tavola[i].hash != h32 || testoDi(primo[tavola[i].numero]) != testo))
        i = (i + 1) & (posti - 1);
      if (tavola[i].numero == UINT32_MAX) {
        tavola[i] = {h32, static_cast<uint32_t>(inizioDi.size())};
        inizioDi.push_back(0);
        primo.push_back({static_cast<uint32_t>(f), static_cast<uint32_t>(k)});
      }
      ++inizioDi[tavola[i].numero];
      originaleDi[f].push_back(tavola[i].numero);
    }
  }
  std::vector<Posto>().swap(tavola);
  std::vector<Dove>().swap(primo);
  inizioDi.push_back(0);
  for (uint32_t k = 0, somma = 0; k < inizioDi.size(); ++k) somma += std::exchange(inizioDi[k], somma);
  std::vector<Dove> membri(unitaTutte);
  {
    std::vector<uint32_t> prossimo(inizioDi.begin(), inizioDi.end() - 1);
    for (size_t f = 0; f < ingressi_.size(); ++f)
      for (size_t u = 0; u < originaleDi[f].size(); ++u)
        membri[prossimo[originaleDi[f][u]]++] = {static_cast<uint32_t>(f), static_cast<uint32_t>(u)};
  }

  file_.clear();
  file_.reserve(ingressi_.size());
  for (size_t f = 0; f < ingressi_.size(); ++f) {
    const IngressoRevisione& in = ingressi_[f];
    RevisioneFile r;
    r.nome = in.nome;
    r.conti = in.conti;
    r.avvisi = in.codici;
    for (size_t iu = 0; iu < in.tradotte.size(); ++iu) {
      const IngressoRevisione::Unita& u = in.tradotte[iu];
      // A text the original itself draws wider or taller than the box the
      // rest of the game keeps to (a title, a list) may stay as wide or as
      // tall: the game shows it so. A limit given by hand holds for all.
      LimitiGenere lim = limiti_[static_cast<size_t>(u.genere)];
      if (!lim.larghezzaAMano && lim.larghezza > 0) lim.larghezza = std::max<size_t>(lim.larghezza, u.rigaOriginale);
      if (!lim.righeAMano && lim.righe > 0) lim.righe = std::max<size_t>(lim.righe, u.riquadroOriginale);
      const bool scelta = u.genere == Genere::Scelta;
      for (uint32_t q = u.primoRiquadro; q < u.fineRiquadri; ++q) {
        const IngressoRevisione::Riquadro& rq = in.riquadri[q];
        bool fuori = false;
        for (uint32_t k = rq.primaRiga; k < rq.fineRighe; ++k) {
          const IngressoRevisione::Riga& riga = in.righe[k];
          if (lim.larghezza == 0 || riga.caratteri <= lim.larghezza) continue;
          fuori = true;
          ++r.conti.righeLunghe;
          const LuogoRevisione l = riga.luogo;
          r.avvisi.push_back(
              {TipoAvvisoRevisione::RigaLunga, riga.pos, l.riga, l.colonna,
               formatta("%s troppo lunga: %lu caratteri, %lu oltre il limite di %lu %s: accorciala%s", scelta ? "scelta" : "riga",
                        static_cast<unsigned long>(riga.caratteri),
                        static_cast<unsigned long>(riga.caratteri - lim.larghezza),
                        static_cast<unsigned long>(lim.larghezza),
                        lim.larghezzaAMano ? "dato con --larghezza"
                                           : (scelta ? "delle scelte del testo originale" : "delle righe del testo originale"),
                        scelta ? "" : " o va' a capo prima"),
               in.chiaveDi(u)});
        }
        const size_t altezza = rq.fineRighe - rq.primaRiga;
        if (lim.righe > 0 && altezza > lim.righe) {
          fuori = true;
          ++r.conti.riquadriPieni;
          const LuogoRevisione l = in.righe[rq.primaRiga].luogo;
          r.avvisi.push_back({TipoAvvisoRevisione::RiquadroPieno, in.righe[rq.primaRiga].pos, l.riga, l.colonna,
                              formatta("riquadro troppo pieno: %lu righe, %lu oltre il limite di %lu %s: accorcia il testo o "
                                       "dividilo in due riquadri con <new/>",
                                       static_cast<unsigned long>(altezza),
                                       static_cast<unsigned long>(altezza - lim.righe),
                                       static_cast<unsigned long>(lim.righe),
                                       lim.righeAMano ? "dato con --righe" : "dei riquadri del testo originale"),
                              in.chiaveDi(u)});
        }
        if (!fuori) continue;
        // Drawn against the limits it broke; a dimension without a limit is
        // as large as the text, so that nothing spills over there.
        TestoFuori t;
        t.file = in.nome;
        t.riga = in.righe[rq.primaRiga].luogo.riga;
        t.colonna = in.righe[rq.primaRiga].luogo.colonna;
        t.tipo = scelta ? "scelta" : "testo";
        size_t larghezza = lim.larghezza;
        for (uint32_t k = rq.primaRiga; k < rq.fineRighe; ++k) {
          const IngressoRevisione::Riga& riga = in.righe[k];
          if (lim.larghezza == 0) larghezza = std::max(larghezza, riga.caratteri);
          // One cell a character (a byte), written as the document writes it.
          const std::string_view testo = in.tradottoDi(u).substr(riga.byte);
          std::vector<std::string>& celle = t.righe.emplace_back();
          celle.reserve(riga.caratteri);
          for (size_t i = 0; i < testo.size() && classi[static_cast<uint8_t>(testo[i])].rompe == Rompe::Nessuna; ++i)
            celle.push_back(inUtf8Da1252(tbl[static_cast<uint8_t>(testo[i])]));
        }
        t.larghezza = static_cast<unsigned>(larghezza);
        t.altezza = static_cast<unsigned>(lim.righe > 0 ? lim.righe : rq.fineRighe - rq.primaRiga);
        r.fuori.push_back(std::move(t));
      }
      // The same original translated another way, here or in another file.
      const uint32_t o = originaleDi[f][iu];
      for (uint32_t m = inizioDi[o]; m < inizioDi[o + 1]; ++m) {
        const Dove& d = membri[m];
        const IngressoRevisione& suo = ingressi_[d.file];
        const IngressoRevisione::Unita& altra = suo.tradotte[d.unita];
        if (suo.tradottoDi(altra) == in.tradottoDi(u)) continue;
        ++r.conti.dueTraduzioni;
        r.avvisi.push_back({TipoAvvisoRevisione::DueTraduzioni, u.pos, u.luogo.riga, u.luogo.colonna,
                            "questo testo " + std::string("è") + " tradotto anche come \"" +
                                citazione(testoDiByte(suo.tradottoDi(altra))) + "\" in " + suo.nome + ":" +
                                std::to_string(altra.luogo.riga) +
                                ": scegli una traduzione sola e usala in tutti e due i posti",
                            in.chiaveDi(u)});
        break;
      }
    }
    std::stable_sort(r.avvisi.begin(), r.avvisi.end(),
                     [](const AvvisoRevisione& a, const AvvisoRevisione& b) { return a.pos < b.pos; });
    file_.push_back(std::move(r));
  }
  // The results are made: the inputs, every file's texts, go.
  std::vector<IngressoRevisione>().swap(ingressi_);
}

ContiRevisione Revisione::totali() const {
  ContiRevisione t;
  for (const RevisioneFile& f : file_) t.aggiungi(f.conti);
  return t;
}

std::string rigaLimiti(const Revisione& r) {
  std::string s;
  for (const Genere g : {Genere::Testo, Genere::Scelta}) {
    const LimitiGenere& l = r.limiti(g);
    if (l.larghezza == 0 && l.righe == 0) continue;
    s += s.empty() ? "" : "; ";
    s += g == Genere::Testo ? "testo: " : "scelte: ";
    if (l.larghezza > 0)
      s += formatta("righe fino a %lu caratteri", static_cast<unsigned long>(l.larghezza)) +
           (l.larghezzaAMano ? " (--larghezza)" : "");
    if (l.righe > 0)
      s += (l.larghezza > 0 ? ", " : "") + quanti(l.righe, "riga", "righe") + " per riquadro" +
           (l.righeAMano ? " (--righe)" : "");
    if ((l.larghezza > 0 && !l.larghezzaAMano) || (l.righe > 0 && !l.righeAMano)) s += ", dal testo originale";
  }
  return s.empty() ? s : "Riquadri del gioco, " + s + "\n";
}

std::string rigaConti(const std::string& intestazione, const ContiRevisione& c) {
  std::string s = intestazione + ": " + quanti(c.tradotti, "testo tradotto", "testi tradotti");
  if (c.po) s += formatta(", %lu da rivedere (fuzzy)", c.fuzzy);
  s += formatta(", %lu come nell'originale", c.comeOriginale);
  if (c.avvisi() == 0) return s + "\n";
  std::string a;
  const auto parte = [&](unsigned long n, const char* uno, const char* molti) {
    if (n > 0) a += (a.empty() ? "" : ", ") + quanti(n, uno, molti);
  };
  parte(c.righeLunghe, "riga troppo lunga", "righe troppo lunghe");
  parte(c.riquadriPieni, "riquadro troppo pieno", "riquadri troppo pieni");
  parte(c.dueTraduzioni, "testo tradotto in due modi", "testi tradotti in due modi");
  parte(c.codiciDiversi, "codice diverso dall'originale", "codici diversi dall'originale");
  return s + "; avvisi: " + a + "\n";
}

}  // namespace vl2dump
