#include "formato/sintassi_po.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "comune/otto_byte.h"
#include "comune/testo.h"
#include "formato/codifica.h"
#include "formato/composizione.h"
#include "piattaforma/maiuscole.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl2dump {

namespace {

bool spazioPo(char c) { return c == ' ' || c == '\t'; }

// The first byte of a character of a string that stands for itself: all
// but the quote, the backslash and the controls (a tab is itself).
bool carattereDiStringaPo(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return (b >= 0x20 || b == '\t') && c != '"' && c != '\\';
}

// Whether eight bytes are all ASCII that stands for itself in a string: no
// byte at 0x80 or above, below 0x20, '"' or '\\'. (A tab is left to the
// byte-by-byte loop.)
bool asciiDiStringaPo(uint64_t w) {
  return !otto::alti(w) && !otto::sotto(w, 0x20) && !otto::con(w, '"') && !otto::con(w, '\\');
}

// The same, letting bytes at 0x80 and above through: for a line already
// found to be all UTF-8, where they are whole characters.
bool testoDiStringaPo(uint64_t w) { return !otto::sotto(w, 0x20) && !otto::con(w, '"') && !otto::con(w, '\\'); }

// The high bit of every byte of `w` that is `c`, and of no other (otto::con
// may also mark a byte above a match).
uint64_t esattiPo(uint64_t w, char c) {
  const uint64_t x = w ^ (otto::UNO * static_cast<uint8_t>(c));
  const uint64_t basso = ~otto::ALTO;
  return ~(((x & basso) + basso) | x | basso);
}

// The place in the eight bytes read at a time of the first byte marked by
// `m` (a high bit): the bytes of a word lie in memory in the machine's order.
size_t primoSegnatoPo(uint64_t m) {
  const int bit = std::endian::native == std::endian::little ? std::countr_zero(m) : std::countl_zero(m);
  return static_cast<size_t>(bit) / 8;
}

// The characters that start in eight bytes of UTF-8: every byte but the
// continuation bytes (10xxxxxx).
size_t caratteriInOtto(uint64_t w) {
  // One bit (0x01) in each byte that is a continuation byte, added up into
  // the top byte by the multiplication (the sum is at most 8).
  const uint64_t continuazioni = (w & ~(w << 1) & otto::ALTO) >> 7;
  return 8 - static_cast<size_t>((continuazioni * otto::UNO) >> 56);
}

// The bytes of the character whose first byte is b, in text known to be UTF-8.
size_t lunghezzaDaPrimoPo(unsigned char b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

inline std::string_view senzaSpaziPo(std::string_view s) {
  while (!s.empty() && spazioPo(s.front())) s.remove_prefix(1);
  while (!s.empty() && spazioPo(s.back())) s.remove_suffix(1);
  return s;
}

// Whether all the bytes are UTF-8: then no line needs to be looked at on
// its own for a byte that is not.
bool tuttoUtf8Po(std::string_view t) {
  for (size_t p = fineTestoComune(t, 0, 0xE0); p < t.size(); p = fineTestoComune(t, p, 0xE0)) {
    const size_t n = sequenzaUtf8(t, p);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

// What one look over the whole text tells before it is read: whether all of
// it is UTF-8 (as tuttoUtf8Po says), whether it holds a mark that composes
// (as componiUtf8 looks for one: only then is it composed), and how many
// lines start with `msgid "` (each starts an entry that may be kept: room
// for them is made at once).
struct SguardoPo {
  bool utf8 = true, segni = false;
  size_t voci = 0;
};

SguardoPo sguardoPo(std::string_view t) {
  SguardoPo g;
  constexpr std::string_view msgid = "msgid \"";
  const auto inizioRiga = [&](size_t p) {
    if (p + msgid.size() > t.size() || t[p] != 'm' || t[p + 3] != 'i') return;
    // (Compared with no call: the size is known.)
    g.voci += std::memcmp(t.data() + p, msgid.data(), msgid.size()) == 0;
  };
  // The character last asked whether it composes: a text holds few others
  // beyond U+0300 (the closing quotation mark, again and again).
  char32_t chiesto = 0;
  const auto segno = [&](char32_t c) {
    if (c == chiesto) return;
    chiesto = c;
    g.segni = g.segni || segnoCheCompone(c);
  };
  inizioRiga(0);
  for (size_t p = 0; p < t.size();) {
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first that is not ASCII, where the
    // build has SSE2 (eight at a time below otherwise); sixteen bytes whose
    // others are all letters of two bytes below U+0300 (the accented Latin
    // ones: a first byte from C2 to CB, each followed by its continuation
    // byte in the same sixteen) are crossed at once too.
    if (p + 16 <= t.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + p));
      const auto alti = static_cast<unsigned>(_mm_movemask_epi8(v));
      size_t ascii = alti == 0 ? 16 : static_cast<size_t>(std::countr_zero(alti));
      if (alti != 0) {
        const auto primi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC2))), _mm_set1_epi8(static_cast<char>(0xCB))),
            v)));
        const auto seguiti =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)))));
        if ((primi | seguiti) == alti && primi << 1 == seguiti) ascii = 16;
      }
      unsigned righe = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
      righe &= (1u << ascii) - 1;
      for (; righe != 0; righe &= righe - 1) inizioRiga(p + static_cast<size_t>(std::countr_zero(righe)) + 1);
      p += ascii;
      if (ascii == 16) continue;
    }
#endif
    if (p + 8 <= t.size()) {
      const uint64_t w = otto::leggi(t.data() + p);
      if (!otto::alti(w)) {
        for (uint64_t m = esattiPo(w, '\n') | esattiPo(w, '\r'); m != 0; m &= m - 1)
          inizioRiga(p + primoSegnatoPo(m) + 1);
        p += 8;
        continue;
      }
    }
    const unsigned char b = static_cast<unsigned char>(t[p]);
    if (b < 0x80) {
      if (b == '\n' || b == '\r') inizioRiga(p + 1);
      ++p;
      continue;
    }
    // Two bytes (the accented letters), decoded here; below U+0300 none
    // composes.
    if (b >= 0xC2 && b <= 0xDF && p + 1 < t.size() && (static_cast<unsigned char>(t[p + 1]) & 0xC0) == 0x80) {
      if (b >= 0xCC) segno(static_cast<char32_t>((b & 0x1F) << 6 | (static_cast<unsigned char>(t[p + 1]) & 0x3F)));
      p += 2;
      continue;
    }
    const CarattereUtf8 c = carattereUtf8(t, p, false);
    if (c.n == 0) g.utf8 = false;
    else segno(c.c);
    p += c.n ? c.n : 1;
  }
  return g;
}

// Whether the bytes are all UTF-8 and hold no mark that composes, as
// sguardoPo looks at them: a run that sguardoPo would find nothing in.
bool senzaSorprese(std::string_view t) {
  uint32_t ultimi = 0;  // the bytes of the last character of three or four bytes found fine
  for (size_t p = 0; p < t.size();) {
#if defined(__SSE2__)
    // Sixteen bytes at a time of ASCII, or of ASCII and the letters of two
    // bytes below U+0300, each whole in the sixteen (as sguardoPo crosses
    // them); otherwise on to the first byte that is not ASCII.
    if (p + 16 <= t.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + p));
      const auto alti = static_cast<unsigned>(_mm_movemask_epi8(v));
      if (alti == 0) {
        p += 16;
        continue;
      }
      const auto primi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
          _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC2))), _mm_set1_epi8(static_cast<char>(0xCB))),
          v)));
      const auto seguiti =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)))));
      if ((primi | seguiti) == alti && primi << 1 == seguiti) {
        p += 16;
        continue;
      }
      p += static_cast<size_t>(std::countr_zero(alti));
    }
#endif
    // ASCII and the letters of two bytes below U+0300, none of which
    // composes; then the other letters of two bytes, decoded here.
    if (const size_t q = fineTestoComune(t, p, 0xCC); q != p) {
      p = q;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(t[p]);
    if (b >= 0xCC && b <= 0xDF && p + 1 < t.size() && (static_cast<unsigned char>(t[p + 1]) & 0xC0) == 0x80) {
      if (segnoCheCompone(static_cast<char32_t>((b & 0x1F) << 6 | (static_cast<unsigned char>(t[p + 1]) & 0x3F))))
        return false;
      p += 2;
      continue;
    }
    // A character of three or four bytes (a curly quotation mark, again
    // and again) the same bytes as the last one looked at is as fine.
    uint32_t questi = 0;
    const size_t lunghi = b < 0xE0 ? 0 : b < 0xF0 ? 3 : 4;
    if (lunghi && p + lunghi <= t.size()) {
      std::memcpy(&questi, t.data() + p, lunghi);
      if (questi == ultimi) {
        p += lunghi;
        continue;
      }
    }
    const CarattereUtf8 c = carattereUtf8(t, p, false);
    if (c.n == 0 || segnoCheCompone(c.c)) return false;
    if (c.n == lunghi) ultimi = questi;
    p += c.n;
  }
  return true;
}

// Calls f(word) for each word (references) of the text of a "#:" line, as
// gettext splits it: at spaces and tabs.
template <typename F>
void perRiferimentoPo(std::string_view resto, F f) {
  while (!(resto = senzaSpaziPo(resto)).empty()) {
    size_t n = 0;
    while (n < resto.size() && !spazioPo(resto[n])) ++n;
    f(resto.substr(0, n));
    resto.remove_prefix(n);
  }
}

// The bytes of one character at `p` of a line: a well-formed UTF-8 sequence,
// or one byte (ASCII, or a byte that is no UTF-8).
size_t lunghezzaCaratterePo(std::string_view riga, size_t p) {
  const size_t n = sequenzaUtf8(riga, p);
  return n ? n : 1;
}

// The first LF or CR at or after `p` (the size of `t` when there is none),
// sixteen bytes at a time where the build has SSE2: a line is a few words,
// and one search of the C library for each would cost more than the line.
size_t fineRigaPo(std::string_view t, size_t p) {
#if defined(__SSE2__)
  for (; p + 16 <= t.size(); p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + p));
    const auto m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    if (m != 0) return p + static_cast<size_t>(std::countr_zero(m));
  }
#endif
  while (p < t.size() && t[p] != '\n' && t[p] != '\r') ++p;
  return p;
}

// The bits set in the low sixteen of `m`, with no call (a build for any
// x86 counts them through one of the compiler's library).
inline size_t bitInSedici(unsigned m) {
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return (m + (m >> 8)) & 0x1Fu;
}

#if defined(__SSE2__)
// The sixteen bytes at `d` of a string's text: how many of them, from the
// first, stand for themselves (up to a quote, a backslash, or a control
// character other than a tab: 16 when none stops them), their characters
// added to `colonna` (each counted by its first byte), and in `alti` those
// of them from 0x80 up, as a mask.
inline unsigned sediciDiStringaPo(const char* d, size_t& colonna, unsigned& alti) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i controlli =
      _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
  const auto fermi = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))), controlli)));
  const unsigned k = fermi != 0 ? static_cast<unsigned>(std::countr_zero(fermi)) : 16;
  const unsigned primi = (1u << k) - 1;
  // The continuation bytes (10xxxxxx) among them start no character.
  const unsigned seguiti =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))))) & primi;
  colonna += k;
  if (seguiti != 0) colonna -= bitInSedici(seguiti);
  alti = static_cast<unsigned>(_mm_movemask_epi8(v)) & primi;
  return k;
}
#endif

#if defined(__SSE2__)
// Whether the first k bytes at d (k at most 16) are ASCII, letters of two
// bytes below U+0300 and the punctuation of three bytes from U+2000 to
// U+203F (curly quotation marks, dashes, the ellipsis), each whole among
// them: none of those composes (see segnoCheCompone), so senzaSorprese
// would find nothing in them.
inline bool soloCaratteriComuni(const char* d, unsigned k) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const unsigned m = k >= 16 ? 0xFFFFu : (1u << k) - 1;
  const auto alti = static_cast<unsigned>(_mm_movemask_epi8(v)) & m;
  const auto due = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                       _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC2))),
                                    _mm_set1_epi8(static_cast<char>(0xCB))),
                       v))) &
                   m;
  const auto tre = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE2))))) & m;
  const auto ottanta =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x80))))) & m;
  const auto seguiti =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))))) & m;
  // Each first byte with the bytes that follow it, and no other: the
  // continuation bytes are exactly those the first bytes ask for (one
  // claimed twice, or a first byte where one is asked for, breaks it).
  return (due | tre | seguiti) == alti && (due << 1 | tre << 1 | tre << 2) == seguiti &&
         ((tre << 1) & ~ottanta) == 0;
}
#endif

// In text known to be all UTF-8, from byte q of `t`: the end of the run of
// a string's characters that stand for themselves (up to a quote, a
// backslash, a control character other than a tab, or the end of `t`), its
// characters added to `colonna`, each counted by its first byte; sixteen
// bytes at a time where the build has SSE2, eight at a time otherwise. A
// line end is a control character: the run stops there. `alti` is set when
// the run holds a byte from 0x80 up, unless (where the build has SSE2) each
// sixteen of it holds only the characters of soloCaratteriComuni, whole
// there: a run senzaSorprese would find nothing in.
size_t corsaDiStringaPo(std::string_view t, size_t q, size_t& colonna, bool& alti) {
  const char* const d = t.data();
  const size_t n = t.size();
#if defined(__SSE2__)
  for (; q + 16 <= n; q += 16) {
    unsigned h;
    const unsigned k = sediciDiStringaPo(d + q, colonna, h);
    if (h != 0 && !alti) alti = !soloCaratteriComuni(d + q, k);
    if (k < 16) return q + k;
  }
#endif
  uint64_t visti = 0;
  for (uint64_t w; q + 8 <= n && testoDiStringaPo(w = otto::leggi(d + q)); q += 8) {
    colonna += caratteriInOtto(w);
    visti |= otto::alti(w);
  }
  for (; q < n && carattereDiStringaPo(d[q]); ++q) {
    colonna += (static_cast<unsigned char>(d[q]) & 0xC0) != 0x80;
    visti |= static_cast<unsigned char>(d[q]) >> 7;
  }
  alti |= visti != 0;
  return q;
}

// Whether the text of a "#," line (after the mark) flags the entry fuzzy:
// the flags split at the commas, without the spaces around them.
bool conFuzzyPo(std::string_view resto) {
  bool fuzzy = false;
  while (!resto.empty()) {
    const size_t virgola = std::min(resto.find(','), resto.size());
    fuzzy = fuzzy || senzaSpaziPo(resto.substr(0, virgola)) == "fuzzy";
    resto.remove_prefix(std::min(virgola + 1, resto.size()));
  }
  return fuzzy;
}

// The same, telling in `alti` whether a byte from 0x80 up comes before it.
size_t fineRigaAltiPo(std::string_view t, size_t p, bool& alti) {
  unsigned visti = 0;
#if defined(__SSE2__)
  for (; p + 16 <= t.size(); p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + p));
    const auto m = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))));
    const auto h = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (m != 0) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(m));
      alti = (visti | (h & ((1u << k) - 1))) != 0;
      return p + k;
    }
    visti |= h;
  }
#endif
  while (p < t.size() && t[p] != '\n' && t[p] != '\r') visti |= static_cast<unsigned char>(t[p++]) >> 7;
  alti = visti != 0;
  return p;
}

// Where the line whose end is at `fine` (see fineRigaPo) is followed by the
// next: past a CR LF, a CR alone or an LF; past the end of `t` for a last
// line without its line end.
inline size_t dopoLaRiga(std::string_view t, size_t fine) {
  return fine + (fine + 1 < t.size() && t[fine] == '\r' && t[fine + 1] == '\n' ? 2 : 1);
}

// Splits the file into lines at LF, CR LF and a CR alone, calling f(line)
// for each while it returns true. A last line without its line end is a
// line; nothing after the last line end is not.
template <typename F>
void perRigaPo(std::string_view t, F f) {
  for (size_t inizio = 0; inizio < t.size();) {
    // The line ends at the first LF or CR (a CR LF, or a CR alone, or an LF).
    const size_t fine = fineRigaPo(t, inizio);
    if (!f(t.substr(inizio, fine - inizio))) return;
    inizio = dopoLaRiga(t, fine);
  }
}

// The keyword of a line, when it starts with one (after spaces).
enum class ParolaPo { nessuna, msgctxt, msgid, msgidPlurale, msgstr };

std::string_view nomeParolaPo(ParolaPo p) {
  switch (p) {
    case ParolaPo::msgctxt:
      return "msgctxt";
    case ParolaPo::msgid:
      return "msgid";
    case ParolaPo::msgidPlurale:
      return "msgid_plural";
    case ParolaPo::msgstr:
      return "msgstr";
    default:
      return "";
  }
}

bool letteraParolaPo(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The word at the start of `s` (letters, digits, underscores).
std::string_view parolaInizialePo(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && letteraParolaPo(s[n])) ++n;
  return s.substr(0, n);
}

ParolaPo riconosciParolaPo(std::string_view parola) {
  for (ParolaPo p : {ParolaPo::msgctxt, ParolaPo::msgid, ParolaPo::msgidPlurale, ParolaPo::msgstr})
    if (parola == nomeParolaPo(p)) return p;
  return ParolaPo::nessuna;
}

// The keyword a line starts with at `s`, as riconosciParolaPo of its first
// word says: the three every entry has are told by their bytes.
ParolaPo parolaDellaRigaPo(std::string_view s) {
  // The word is `nome` when what follows it is no letter of a word.
  const auto fine = [&s](size_t n) { return s.size() == n || !letteraParolaPo(s[n]); };
  if (s.size() >= 5 && s[0] == 'm' && s[1] == 's' && s[2] == 'g') {
    const char a = s[3], b = s[4];
    if (a == 's' && b == 't' && s.size() >= 6 && s[5] == 'r' && fine(6)) return ParolaPo::msgstr;
    if (a == 'i' && b == 'd' && fine(5)) return ParolaPo::msgid;
    if (a == 'c' && b == 't' && s.size() >= 7 && s[5] == 'x' && s[6] == 't' && fine(7)) return ParolaPo::msgctxt;
  }
  return riconosciParolaPo(parolaInizialePo(s));
}

// A character as a message shows it: itself when printable, otherwise its
// code (U+0001), or the byte (byte E8) when it is no UTF-8.
std::string mostraCaratterePo(std::string_view riga, size_t p) {
  const unsigned char b = static_cast<unsigned char>(riga[p]);
  char s[16];
  if (b >= 0x80 && sequenzaUtf8(riga, p) == 0) {
    std::snprintf(s, sizeof s, "byte %02X", b);
    return s;
  }
  if (b >= 0x20 && b != 0x7F) return std::string(riga.substr(p, lunghezzaCaratterePo(riga, p)));
  std::snprintf(s, sizeof s, "U+%04X", b);
  return s;
}

// The charsets a PO file is read in: UTF-8 (and a template's CHARSET), and
// the 8-bit ones a Windows tool or msgconv leaves, read as gettext reads them.
enum class CharsetPo { utf8, windows1252, latin1, latin9, altro };

CharsetPo riconosciCharsetPo(std::string_view nome) {
  std::string n;
  for (const char c : nome)
    if (c != '-' && c != '_') n += minuscolaAscii(c);
  if (n == "utf8" || n == "charset") return CharsetPo::utf8;
  if (n == "cp1252" || n == "windows1252") return CharsetPo::windows1252;
  if (n == "iso88591" || n == "latin1" || n == "l1") return CharsetPo::latin1;
  if (n == "iso885915" || n == "latin9" || n == "l9") return CharsetPo::latin9;
  return CharsetPo::altro;
}

// The bytes of a file in an 8-bit charset as UTF-8: each byte one character,
// so every line and column stays where it was. A byte Windows-1252 leaves
// undefined stays as it is, and is told as a byte that is no UTF-8.
std::string daOttoBitPo(std::string_view byte, CharsetPo charset) {
  std::string r;
  r.reserve(byte.size() + byte.size() / 8);
  for (const char c : byte) {
    const uint8_t b = static_cast<uint8_t>(c);
    char32_t u = b;
    if (charset == CharsetPo::windows1252 && b >= 0x80) {
      u = daWindows1252(b);
    } else if (charset == CharsetPo::latin9) {
      // Where ISO-8859-15 differs from ISO-8859-1.
      static constexpr std::pair<uint8_t, char32_t> DIVERSI[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161},
                                                                 {0xB4, 0x017D}, {0xB8, 0x017E}, {0xBC, 0x0152},
                                                                 {0xBD, 0x0153}, {0xBE, 0x0178}};
      for (const auto& [da, a] : DIVERSI)
        if (b == da) u = a;
    }
    if (u == NESSUNO) {
      r += c;
      continue;
    }
    char utf8[4];
    r.append(utf8, inUtf8(u, utf8));
  }
  return r;
}

}  // namespace

// A stop of a string's places after its first.
void StringaPo::altraTappa(LuogoPo l, bool fermo) {
  if (!altro_) altro_ = std::make_unique<Altro>();
  // A string of more than one stop usually has at least three (a line
  // of text, its line feed, the next line): room for the two after the
  // first at once rather than growing 1, 2.
  if (altro_->tappe.empty()) altro_->tappe.reserve(2);
  altro_->tappe.push_back({segnati_, l, fermo});
}

// The marks of a string's places, made for each run and escape the reader
// meets: inline here, where the reader is (nothing else marks a string);
// the first stop, nearly every string's only one, with no call.
inline void StringaPo::tappa(LuogoPo l, size_t n, bool fermo) {
  if (segnati_ == 0) {
    primaFermo_ = fermo;
    prima_ = l;
  } else {
    altraTappa(l, fermo);
  }
  segnati_ += n;
}

inline void StringaPo::segna(LuogoPo l, size_t n) { tappa(l, n, true); }

inline void StringaPo::segnaSeguiti(LuogoPo l, size_t n) {
  if (n > 0) tappa(l, n, false);
}

namespace {

// Reads a PO file line by line. An entry is built in `voce` from its first
// comment or keyword on, and ends at the first comment, msgctxt or msgid
// after its keywords, or at the end of the file. Blank lines end nothing
// but a string: gettext reads them as white space between the keywords.
class LettorePo {
 public:
  // `convertito`: the bytes were turned into UTF-8 from the 8-bit charset
  // the header declares (which is then no problem). With `letto` the
  // entries go there, as the import keeps them (see leggiPoPerImporto), and
  // the FilePo read holds the first header alone.
  // With `vociAttese` (for the import) the first look is left out: the
  // bytes are read as if it had found them all UTF-8 and no mark that
  // composes, with room for that many entries, each line and string
  // looked at as it is read; at the first that would have told otherwise
  // the reading stops, `abbandonata`, for the caller to read the bytes
  // again without the guess.
  LettorePo(bool commenti, bool convertito, FilePoLetto* letto = nullptr, size_t vociAttese = 0)
      : commenti_(commenti), convertito_(convertito), letto_(letto), vociAttese_(letto ? vociAttese : 0) {}

  // The 8-bit charset the header declares, when the bytes are to be read
  // again in it (utf8 otherwise).
  CharsetPo daRileggere = CharsetPo::utf8;
  bool abbandonata = false;

  // The flags line of every entry of an export.
  static constexpr std::string_view NO_WRAP = "#, no-wrap";

  // Reads the bytes of a file; `comporre`: composed first (see
  // composizione.h) when they hold a mark that composes.
  FilePo leggi(std::string_view byte, bool comporre) {
    const std::string_view tutti = byte;
    if (byte.starts_with(BOM)) byte.remove_prefix(BOM.size());
    // The first look is a pass over every byte: the reading by entries
    // guesses what it says, and looks as it goes.
    SguardoPo g;
    if (vociAttese_) g.voci = vociAttese_;
    else g = sguardoPo(byte);
    if (comporre && g.segni && componiUtf8(tutti, composto_)) {
      byte = composto_;
      if (byte.starts_with(BOM)) byte.remove_prefix(BOM.size());
      g.utf8 = tuttoUtf8Po(byte);
    }
    // The import's records keep places and counts in 32 bits, none past the
    // bytes read: a file larger than that is refused as one too large for
    // memory, never read into numbers that wrap.
    if (letto_ && byte.size() > LIMITE_PO_LETTO) throw std::bad_alloc();
    // Room for every entry at once: a list grown by doubling holds the old
    // entries and twice their room while it moves them, and an entry takes
    // far more memory than its few lines in the file.
    const size_t voci = g.voci;
    if (letto_) {
      FilePoLetto& l = *letto_;
      // Most msgstr of a translation are a line, or two stops of places
      // (its text, a last \n): room for two each at once; or, for a file
      // of texts of many lines (two stops each), one for every 32 of its
      // bytes, when that is more (an export writes some ninety bytes or more
      // for each stop). A list that outgrew its room would hold the old
      // room and twice it while it moves; room it does not fill costs
      // nothing, in a large buffer.
      const size_t tappe = std::max(voci > SIZE_MAX / 2 ? SIZE_MAX : 2 * voci, byte.size() / 32);
      // The texts of the strings are never longer than the file's bytes.
      constexpr size_t ALLINEA = 64, BLOCCO_COMUNE = size_t{8} << 20;
      const auto dim = [](size_t n, size_t d) {
        if (n > SIZE_MAX / d) throw std::bad_alloc();
        return somma(n * d, ALLINEA - 1) & ~(ALLINEA - 1);
      };
      const size_t dimVoci = dim(voci, sizeof(VoceLetta)), dimTappe = dim(tappe, sizeof(TappaLetta));
      if (const size_t insieme = somma(somma(dimVoci, dimTappe), byte.size()); insieme <= BLOCCO_COMUNE) {
        l.blocco = memoria(insieme);
        l.voci = Lista<VoceLetta>(AllocatoreGrande<VoceLetta>(PostoLista{l.blocco.get(), dimVoci}));
        l.tappe = Lista<TappaLetta>(AllocatoreGrande<TappaLetta>(PostoLista{l.blocco.get() + dimVoci, dimTappe}));
        l.testi = l.blocco.get() + dimVoci + dimTappe;
      } else {
        l.bloccoTesti = memoria(byte.size());
        l.testi = l.bloccoTesti.get();
      }
      l.voci.reserve(voci);
      l.tappe.reserve(tappe);
    } else {
      file_.voci.reserve(voci);
    }
    // A file all UTF-8 (nearly every one) needs no check line by line.
    tuttoUtf8_ = g.utf8;
    fineTesto_ = byte.data() + byte.size();
    // The import reads an entry as an export writes it at once, where the
    // reading of its lines one by one would be left in the state it starts
    // from: nothing of an entry read yet (see voceIntera).
    const bool intere = letto_ && tuttoUtf8_ && !commenti_;
    for (size_t inizio = 0; inizio < byte.size();) {
      if (intere) {
        // A comment line ends the entry before it, as leggiRiga reads it.
        if (byte[inizio] == '#' && parole_) chiudiVoce();
        if (!parole_ && voce_.riga == 0 && voceIntera(byte, inizio)) continue;
      }
      // The line ends at the first LF or CR (a CR LF, or a CR alone, or an LF).
      const size_t fine = fineRigaPo(byte, inizio);
      const std::string_view r = byte.substr(inizio, fine - inizio);
      if (vociAttese_ && !senzaSorprese(r)) {
        abbandonata = true;
        return {};
      }
      leggiUnaRiga(r);
      inizio = dopoLaRiga(byte, fine);
    }
    chiudiVoce();
    controllaCharset();
    // Every line read ended with a line end, but a last one without.
    const bool ultimaAperta = !byte.empty() && byte.back() != '\n' && byte.back() != '\r';
    file_.fine = {numero_ + (ultimaAperta ? 0 : 1), 1};
    return std::move(file_);
  }

 private:
  // One line of the file, without its line end.
  void leggiUnaRiga(std::string_view r) {
    ++numero_;
    riga_ = r;
    if (tuttoUtf8_ && riga_.empty()) {
      // A blank line ends a string, as leggiRiga reads it.
      ultima_ = nullptr;
    } else if (tuttoUtf8_ && !commenti_ && riga_.size() >= 2 && riga_[0] == '#' &&
               (riga_[1] == '.' || (letto_ && riga_.size() == NO_WRAP.size() &&
                                    std::memcmp(riga_.data(), NO_WRAP.data(), NO_WRAP.size()) == 0))) {
      // A comment the reader leaves out, or the flags of every entry of
      // an export, which the import does not ask (no fuzzy among them),
      // as leggiCommento reads them.
      if (parole_) chiudiVoce();
      ultima_ = nullptr;
      if (voce_.riga == 0) voce_.riga = numero_;
    } else if (!(tuttoUtf8_ && leggiRigaSemplice())) {
      leggiRiga();
    }
  }

  // An entry as an export writes it, read at once for the import: its
  // comment lines ("#.", "#:", "#,", "#|"), then msgctxt (or none), msgid
  // and msgstr at the start of their lines, each string on its line and on
  // the lines under it that go on with it, every piece characters that
  // stand for themselves up to the closing quote, or up to a \n and the
  // quote, at the line's end; then blank lines, and a comment line or the
  // end of the file, where the reading line by line closes it. Read from
  // `inizio`, the start of a line, in the state of no entry begun, and kept
  // as tieni keeps it, `inizio` moved to the comment line after it: what
  // leggiUnaRiga would make of the same lines, with no VocePo in between.
  // Any other entry (the header, an obsolete one, a translator's comment
  // in the first entry, an escape other than a last \n, any problem) is
  // left to the reading of its lines: false, nothing read.
  bool voceIntera(std::string_view t, size_t& inizio) {
    const size_t tappe = letto_->tappe.size();
    if (leggiVoceIntera(t, inizio)) return true;
    // Back to the state it was read in.
    letto_->tappe.resize(tappe);
    righeRiferimenti_.clear();
    return false;
  }
  bool leggiVoceIntera(std::string_view t, size_t& inizio) {
    FilePoLetto& l = *letto_;
    char* const testi = reinterpret_cast<char*>(l.testi);
    const size_t n = t.size();
    size_t p = inizio, riga = numero_;
    bool fuzzy = false;
    righeRiferimenti_.clear();
    for (; p < n && t[p] == '#'; ++riga) {
      bool alti = false;
      const size_t fine = fineRigaAltiPo(t, p, alti);
      // (What the first look would have told is told by the line.)
      if (alti && vociAttese_ && !senzaSorprese(t.substr(p, fine - p))) return false;
      const std::string_view resto(t.data() + p + 1, fine - (p + 1));
      const char tipo = resto.empty() ? ' ' : resto.front();
      if (tipo == ':') {
        righeRiferimenti_.push_back(resto.substr(1));
      } else if (tipo == ',') {
        if (resto != NO_WRAP.substr(1)) fuzzy = fuzzy || conFuzzyPo(resto.substr(1));
      } else if (tipo == '~' || (tipo != '.' && tipo != '|' && tenute_ == 0)) {
        return false;
      }
      p = dopoLaRiga(t, fine);
    }
    const auto fineRiga = [&](size_t q) { return q >= n || t[q] == '\n' || t[q] == '\r'; };
    // The keyword `k` (with the space and the quote after it) at p: p moved
    // to the quote. (Compared with no call: the size is known.)
    const auto parola = [&]<size_t N>(const char(&k)[N]) {
      if (p >= n || n - p < N - 1 || std::memcmp(t.data() + p, k, N - 1) != 0) return false;
      p += N - 2;
      return true;
    };
    // The string whose opening quote is at p, in column `colonna` of line
    // `riga`, and the lines under it that go on with it: its text written
    // at `w`, and with `tappe` the stops of its places, from byte `segnati`
    // of its text on. p goes to the line after it, `riga` to its last line.
    size_t w = l.dimTesti;
    const size_t primaTappa = l.tappe.size();
    LuogoPo fineStringa;
    const auto stringa = [&](size_t colonna, bool tappe) __attribute__((always_inline)) {
      size_t segnati = 0;
      for (;;) {
        const size_t da = p + 1;
        size_t c = colonna + 1;
        bool alti = false;
        const size_t q = corsaDiStringaPo(t, da, c, alti);
        if (alti && vociAttese_ && !senzaSorprese(t.substr(da, q - da))) return false;
        bool acapo = false;
        size_t dopo = q + 1;
        if (q >= n || t[q] != '"' || !fineRiga(q + 1)) {
          if (!(n - q >= 3 && t[q] == '\\' && t[q + 1] == 'n' && t[q + 2] == '"' && fineRiga(q + 3))) return false;
          acapo = true;
          dopo = q + 3;
        }
        if (q > da) {
          // Most texts are short: sixteen bytes copied at once where both
          // blocks have them (the bytes after the text are written over by
          // the next one).
          if (q - da <= 16 && da + 16 <= n && w + 16 <= n) {
            char corto[16];
            std::memcpy(corto, t.data() + da, 16);
            std::memcpy(testi + w, corto, 16);
          } else {
            std::memcpy(testi + w, t.data() + da, q - da);
          }
          w += q - da;
          if (tappe) l.tappe.push_back({segnati, {riga, colonna + 1}, false});
          segnati += q - da;
        }
        if (acapo) {
          // The escape's byte at its backslash.
          testi[w++] = '\n';
          if (tappe) l.tappe.push_back({segnati, {riga, c}, true});
          ++segnati;
          c += 2;
        }
        fineStringa = {riga, c + 1};
        p = dopoLaRiga(t, dopo);
        if (p >= n || t[p] != '"') return true;
        ++riga;
        colonna = 1;
      }
    };
    if (p >= n) return false;
    const size_t rigaContesto = ++riga;
    const size_t inizioContesto = w;
    const bool contesto = parola("msgctxt \"");
    if (contesto) {
      if (!stringa(9, false) || p >= n) return false;
      ++riga;
    }
    const TestoLetto msgctxt{inizioContesto, w - inizioContesto};
    const size_t rigaId = riga, inizioId = w;
    if (!parola("msgid \"") || !stringa(7, false) || p >= n) return false;
    const TestoLetto msgid{inizioId, w - inizioId};
    if (!contesto && msgid.dim == 0) return false;  // the header
    const size_t rigaStr = ++riga, inizioStr = w;
    if (!parola("msgstr \"") || !stringa(8, true)) return false;
    size_t vuote = 0;
    for (; p < n && (t[p] == '\n' || t[p] == '\r'); ++vuote) p = dopoLaRiga(t, p);
    if (p < n && t[p] != '#') return false;

    VoceLetta& e = l.voci.emplace_back();
    e.riga = numero_ + 1;
    e.contesto = contesto;
    e.fuzzy = fuzzy;
    if (contesto) e.parolaContesto = {rigaContesto, 1};
    e.parolaId = {rigaId, 1};
    e.parolaStr = {rigaStr, 1};
    e.msgctxt = msgctxt;
    e.msgid = msgid;
    e.msgstr.testo = {inizioStr, w - inizioStr};
    e.msgstr.primaTappa = primaTappa;
    e.msgstr.tappe = l.tappe.size() - primaTappa;
    e.msgstr.fine = fineStringa;
    if (!contesto) {
      e.primoRiferimento = l.riferimenti.size();
      for (const std::string_view r : righeRiferimenti_)
        perRiferimentoPo(r, [&l](std::string_view x) { l.riferimenti.emplace_back(x); });
      e.riferimenti = l.riferimenti.size() - e.primoRiferimento;
    }
    righeRiferimenti_.clear();
    l.dimTesti = w;
    ++tenute_;
    numero_ = riga + vuote;
    inizio = std::min(p, n);
    // As chiudiVoce leaves the state.
    ultima_ = nullptr;
    daControllare_ = false;
    return true;
  }

  // A position in the current line: its byte and its column.
  struct Cursore {
    size_t p = 0, colonna = 1;
  };

  const bool commenti_;
  const bool convertito_;
  FilePoLetto* const letto_;
  const size_t vociAttese_;
  FilePo file_;
  size_t tenute_ = 0;     // the entries kept so far
  std::string composto_;  // the bytes read, when they had to be composed
  size_t numero_ = 0;
  std::string_view riga_;
  const char* fineTesto_ = nullptr;  // the end of the bytes read (a line's bytes go on up to it)
  std::vector<size_t> righeNonUtf8_;  // lines whose bytes are not all UTF-8, in order (told once, by the line)
  bool rigaUtf8_ = true;              // the current line is all UTF-8
  bool tuttoUtf8_ = false;            // and so is every line of the file
  // A string of the entry took a byte at 0x80 or above from an escape, or
  // text from a line that is not all UTF-8: only then can its text fail to
  // be UTF-8, and be checked where the entry ends.
  bool daControllare_ = false;

  VocePo voce_;
  bool parole_ = false;  // the entry has had a keyword (even a wrong one)
  // Where a continuation line goes: the string of the last keyword, `scarto_`
  // after a keyword that is a problem (its strings are read and dropped), or
  // nothing after a comment or a blank line.
  StringaPo* ultima_ = nullptr;
  StringaPo scarto_;
  // For the import (letto_), what it asks of the entry's "#:" and "#,"
  // lines, kept here rather than in voce_: the text of its "#:" lines, as
  // it stands in the bytes read (split into references only for an entry
  // without msgctxt), and whether it is flagged fuzzy.
  std::vector<std::string_view> righeRiferimenti_;
  bool fuzzy_ = false;
  // A msgstr of the entry was a problem (and told): it counts as the entry's
  // translation, so that its lack is not told as well.
  bool traduzioneScartata_ = false;

  LuogoPo luogo(const Cursore& c) const { return {numero_, c.colonna}; }
  void errore(LuogoPo l, std::string messaggio) {
    const bool conVoce = voce_.msgctxt.presente && ultima_ != &voce_.msgctxt;
    file_.errori.push_back({l, std::move(messaggio), conVoce ? voce_.msgctxt.testo : std::string()});
  }
  void errore(const Cursore& c, std::string messaggio) { errore(luogo(c), std::move(messaggio)); }

  void avanza(Cursore& c) const {
    c.p += static_cast<unsigned char>(riga_[c.p]) < 0x80 ? 1 : lunghezzaCaratterePo(riga_, c.p);
    ++c.colonna;
  }
  void saltaSpazi(Cursore& c) const {
    // Spaces are ASCII: one byte, one column each.
    while (c.p < riga_.size() && spazioPo(riga_[c.p])) {
      ++c.p;
      ++c.colonna;
    }
  }
  // Moves on by `n` bytes of ASCII.
  void avanzaDi(Cursore& c, size_t n) const {
    c.p += n;
    c.colonna += n;
  }

  void leggiRiga() {
    controllaUtf8();
    Cursore c;
    // Most lines start with no space.
    if (!riga_.empty() && !spazioPo(riga_[0])) {
      const char primo = riga_[0];
      if (primo == '#') return leggiCommento(c);
      if (primo == '"') return leggiContinuazione(c);
    }
    saltaSpazi(c);
    if (c.p == riga_.size()) {
      ultima_ = nullptr;
      return;
    }
    const char primo = riga_[c.p];
    if (primo == '#') return leggiCommento(c);
    if (primo == '"') return leggiContinuazione(c);
    const ParolaPo p = parolaDellaRigaPo(riga_.substr(c.p));
    if (p == ParolaPo::nessuna) {
      errore(c,
             "riga non riconosciuta: una riga è un commento #, una parola chiave (msgctxt, msgid, msgid_plural, "
             "msgstr) seguita da una stringa tra virgolette, o solo una stringa tra virgolette");
      ultima_ = &scarto_;  // the strings under it go with it
      return;
    }
    leggiParola(c, p);
  }

  // Tells the first byte of the line that is not UTF-8, and remembers the
  // line so the strings read from it tell it no more.
  void controllaUtf8() {
    rigaUtf8_ = true;
    if (tuttoUtf8_) return;
    Cursore c;
    while (c.p < riga_.size()) {
      // ASCII, eight bytes at a time: one byte, one column each.
      if (c.p + 8 <= riga_.size() && !otto::alti(otto::leggi(riga_.data() + c.p))) {
        c.p += 8;
        c.colonna += 8;
        continue;
      }
      const unsigned char b = static_cast<unsigned char>(riga_[c.p]);
      if (b < 0x80) {
        ++c.p;
        ++c.colonna;
        continue;
      }
      // The letters of two bytes (accented Latin ones) are checked here.
      if (b >= 0xC2 && b <= 0xDF && c.p + 1 < riga_.size() &&
          (static_cast<unsigned char>(riga_[c.p + 1]) & 0xC0) == 0x80) {
        c.p += 2;
        ++c.colonna;
        continue;
      }
      if (b >= 0x80 && sequenzaUtf8(riga_, c.p) == 0) {
        errore(c, mostraCaratterePo(riga_, c.p) +
                      " non valido in UTF-8: il file va salvato con la codifica UTF-8 (e charset=UTF-8 "
                      "nell'intestazione)");
        righeNonUtf8_.push_back(numero_);
        rigaUtf8_ = false;
        return;
      }
      avanza(c);
    }
  }

  void leggiCommento(Cursore c) {
    const LuogoPo inizio = luogo(c);
    std::string_view resto = riga_.substr(c.p + 1);
    const char tipo = resto.empty() ? ' ' : resto.front();
    if (tipo == '~') {
      // An obsolete entry, with the comments before it: none of it is read.
      if (parole_) chiudiVoce();
      svuotaVoce();
      ultima_ = nullptr;
      return;
    }
    if (parole_) chiudiVoce();
    ultima_ = nullptr;
    if (voce_.riga == 0) voce_.riga = inizio.riga;
    // The text of a comment drops one space after its mark, as gettext does.
    const auto testo = [](std::string_view t) { return std::string(t.starts_with(' ') ? t.substr(1) : t); };
    switch (tipo) {
      case '.':
        if (commenti_) voce_.estratti.push_back(testo(resto.substr(1)));
        break;
      case ':':
        resto.remove_prefix(1);
        // The import asks the references of an entry without msgctxt only,
        // which is known once the entry ends: the line waits till then.
        if (letto_) righeRiferimenti_.push_back(resto);
        else perRiferimentoPo(resto, [this](std::string_view r) { voce_.riferimenti.emplace_back(r); });
        break;
      case ',':
        resto.remove_prefix(1);
        while (!resto.empty()) {
          const size_t virgola = std::min(resto.find(','), resto.size());
          const std::string_view f = senzaSpaziPo(resto.substr(0, virgola));
          if (letto_) fuzzy_ = fuzzy_ || f == "fuzzy";
          else if (!f.empty()) voce_.flag.emplace_back(f);
          resto.remove_prefix(std::min(virgola + 1, resto.size()));
        }
        break;
      case '|':  // the previous text of a fuzzy entry
        break;
      default:
        // The first entry's are kept always: the header's comment may hold
        // what a tool dropped from its fields (see the PO export).
        if (commenti_ || tenute_ == 0) voce_.commenti.push_back(testo(resto));
    }
  }

  void leggiContinuazione(Cursore c) {
    if (!ultima_) {
      errore(c,
             "stringa senza parola chiave: una stringa che prosegue la precedente va subito sotto di essa; "
             "altrimenti scrivi prima msgid o msgstr");
      return;
    }
    leggiStringa(c, *ultima_);
  }

  // The string of a keyword: where its text goes, or nullptr when the keyword
  // is a problem here (already told).
  StringaPo* destinazione(const Cursore& c, ParolaPo p, std::string_view nome, size_t indice) {
    VocePo& v = voce_;
    const bool traduzione = v.msgstr.presente || !v.msgstrPlurali.empty();
    const auto ripetuta = [&] {
      errore(c, std::string(nome) + " ripetuto nella stessa voce: ogni parola chiave compare una volta per voce");
      return nullptr;
    };
    switch (p) {
      case ParolaPo::msgctxt:
        if (v.msgctxt.presente) return ripetuta();
        return &v.msgctxt;
      case ParolaPo::msgid:  // a second msgid starts another entry
        return &v.msgid;
      case ParolaPo::msgidPlurale:
        if (!v.msgid.presente) {
          errore(c, "msgid_plural senza msgid: va subito dopo il msgid della voce");
          return nullptr;
        }
        if (v.msgidPlurale.presente) return ripetuta();
        if (traduzione) {
          errore(c, "msgid_plural dopo msgstr: va subito dopo il msgid della voce");
          return nullptr;
        }
        return &v.msgidPlurale;
      default:
        break;
    }
    if (!v.msgid.presente) {
      errore(c, std::string(nome) + " senza msgid: ogni voce ha un msgid prima della traduzione");
      return nullptr;
    }
    if (indice == SIZE_MAX) {
      if (v.msgstr.presente) return ripetuta();
      if (!v.msgstrPlurali.empty()) {
        errore(c, "msgstr insieme a msgstr[0]: una voce ha o msgstr o le forme plurali msgstr[0], msgstr[1]...");
        return nullptr;
      }
      if (v.msgidPlurale.presente) {
        errore(c, "msgstr in una voce con msgid_plural: scrivi le forme plurali msgstr[0], msgstr[1]...");
        return nullptr;
      }
      return &v.msgstr;
    }
    if (v.msgstr.presente) {
      errore(c, "msgstr[" + std::to_string(indice) +
                    "] insieme a msgstr: una voce ha o msgstr o le forme plurali msgstr[0], msgstr[1]...");
      return nullptr;
    }
    if (!v.msgidPlurale.presente) {
      errore(c, "msgstr[" + std::to_string(indice) +
                    "] senza msgid_plural: le forme plurali vogliono un msgid_plural dopo il msgid; altrimenti "
                    "scrivi msgstr");
      return nullptr;
    }
    if (indice < v.msgstrPlurali.size()) return ripetuta();
    if (indice > v.msgstrPlurali.size()) {
      errore(c, "msgstr[" + std::to_string(indice) + "] fuori ordine: dopo " +
                    (v.msgstrPlurali.empty() ? std::string("msgid_plural")
                                             : "msgstr[" + std::to_string(v.msgstrPlurali.size() - 1) + "]") +
                    " viene msgstr[" + std::to_string(v.msgstrPlurali.size()) + "]");
      return nullptr;
    }
    v.msgstrPlurali.emplace_back();
    return &v.msgstrPlurali.back();
  }

  void leggiParola(Cursore c, ParolaPo p) {
    const Cursore inizio = c;
    // An entry ends at a msgctxt or msgid that follows its keywords, unless
    // they are only its msgctxt: then a msgid is the entry's own, and a
    // msgctxt is repeated.
    if ((p == ParolaPo::msgctxt || p == ParolaPo::msgid) && parole_ && !soloContesto()) chiudiVoce();
    if (voce_.riga == 0) voce_.riga = numero_;
    parole_ = true;

    std::string_view nome = nomeParolaPo(p);
    std::string nomeForma;  // msgstr[n]
    avanzaDi(c, nome.size());
    size_t indice = SIZE_MAX;  // SIZE_MAX: plain msgstr
    if (p == ParolaPo::msgstr) {
      Cursore q = c;
      saltaSpazi(q);
      if (q.p < riga_.size() && riga_[q.p] == '[') {
        avanza(q);
        saltaSpazi(q);
        size_t cifre = 0, n = 0;
        while (q.p < riga_.size() && riga_[q.p] >= '0' && riga_[q.p] <= '9') {
          if (cifre < 6) n = n * 10 + static_cast<size_t>(riga_[q.p] - '0');
          ++cifre;
          avanza(q);
        }
        saltaSpazi(q);
        if (cifre == 0 || cifre > 6 || q.p >= riga_.size() || riga_[q.p] != ']') {
          errore(inizio, "indice non valido dopo msgstr: le forme plurali si scrivono msgstr[0], msgstr[1]...");
          traduzioneScartata_ = true;
          ultima_ = &scarto_;
          return;
        }
        avanza(q);
        indice = n;
        nomeForma = "msgstr[" + std::to_string(n) + "]";
        nome = nomeForma;
        c = q;
      }
    }

    StringaPo* s = destinazione(inizio, p, nome, indice);
    if (!s) {
      if (p == ParolaPo::msgstr) traduzioneScartata_ = true;
      scarto_.svuota();
      s = &scarto_;
    }
    s->presente = true;
    s->parola = luogo(inizio);
    ultima_ = s;
    saltaSpazi(c);
    if (c.p < riga_.size() && riga_[c.p] == '"') return leggiStringa(c, *s);
    // No string: the keyword stays, empty, so the lines after it read on.
    if (c.p == riga_.size())
      errore(c, "manca la stringa dopo " + std::string(nome) + ": scrivi " + std::string(nome) +
                    " \"\" per una stringa vuota");
    else
      errore(c, "dopo " + std::string(nome) + " serve una stringa tra virgolette: scrivi " + std::string(nome) +
                    " \"...\"");
    s->finisce(luogo(c));
  }

  // The keyword lines of nearly every entry, in a file all UTF-8: msgctxt,
  // msgid or msgstr at the start of the line, one space and the string's
  // quote, where the keyword is no problem; and the lines that go on with
  // a string. Read as leggiRiga and leggiParola read them; returns false,
  // having read nothing, for any other line.
  bool leggiRigaSemplice() {
    const std::string_view r = riga_;
    if (!r.empty() && r[0] == '"' && ultima_) {
      // A string that goes on from the line above, as leggiContinuazione
      // reads it.
      rigaUtf8_ = true;
      leggiStringa(Cursore{}, *ultima_);
      return true;
    }
    if (r.size() < 8 || r[0] != 'm' || r[1] != 's' || r[2] != 'g') return false;
    size_t n = 0;
    StringaPo* s = nullptr;
    if (r[3] == 'i' && r[4] == 'd' && r[5] == ' ' && r[6] == '"') {
      n = 5;
      if (parole_ && !soloContesto()) chiudiVoce();
      s = &voce_.msgid;
    } else if (r[3] == 's' && r[4] == 't' && r[5] == 'r' && r[6] == ' ' && r[7] == '"') {
      const VocePo& v = voce_;
      if (!v.msgid.presente || v.msgstr.presente || !v.msgstrPlurali.empty() || v.msgidPlurale.presente) return false;
      n = 6;
      s = &voce_.msgstr;
    } else if (r.size() >= 9 && r[3] == 'c' && r[4] == 't' && r[5] == 'x' && r[6] == 't' && r[7] == ' ' &&
               r[8] == '"') {
      // (With the entry closed, or not closed because it holds its msgctxt
      // alone, leggiParola would not close it again.)
      if (parole_ && !soloContesto()) chiudiVoce();
      if (voce_.msgctxt.presente) return false;
      n = 7;
      s = &voce_.msgctxt;
    } else {
      return false;
    }
    rigaUtf8_ = true;
    if (voce_.riga == 0) voce_.riga = numero_;
    parole_ = true;
    s->presente = true;
    s->parola = {numero_, 1};
    ultima_ = s;
    Cursore c;
    avanzaDi(c, n + 1);
    leggiStringa(c, *s);
    return true;
  }

  // The entry has a msgctxt and nothing after it.
  bool soloContesto() const {
    return voce_.msgctxt.presente && !voce_.msgid.presente && !voce_.msgstr.presente && voce_.msgstrPlurali.empty() &&
           !traduzioneScartata_;
  }

  // In a line that is all UTF-8, from byte q: the end of the run of
  // characters that stand for themselves (at a quote, a backslash, or a
  // control character other than a tab) and its columns, added to
  // `colonna` (each character counted by its first byte), sixteen bytes at
  // a time where the build has SSE2. The bytes may be read past the line's
  // end while the file goes on (a line end is a control character: it
  // stops the run). Returns whether the end was found; otherwise q and
  // `colonna` have gone as far as they could, for the caller to go on.
  bool corsaUtf8(size_t& q, size_t& colonna) const {
#if defined(__SSE2__)
    const char* const r = riga_.data();
    while (static_cast<size_t>(fineTesto_ - r) >= q + 16) {
      unsigned alti;
      const unsigned n = sediciDiStringaPo(r + q, colonna, alti);
      q += n;
      if (n < 16) return true;
    }
#else
    (void)q;
    (void)colonna;
#endif
    return false;
  }

  // The strings nearly every line of a PO file holds, read as leggiStringa
  // reads them, in a line that is all UTF-8: characters that stand for
  // themselves, then the closing quote, or a \n and the closing quote, at
  // the line's end. Returns false, having read nothing, for any other.
  bool leggiStringaSemplice(Cursore c, StringaPo& s) {
    size_t q = c.p + 1, colonna = c.colonna + 1;
    if (!corsaUtf8(q, colonna)) return false;
    const size_t resto = riga_.size() - q;
    const bool chiusa = resto == 1 && riga_[q] == '"';
    const bool acapo = resto == 3 && riga_[q] == '\\' && riga_[q + 1] == 'n' && riga_[q + 2] == '"';
    if (!chiusa && !acapo) return false;
    if (const size_t n = q - (c.p + 1); n > 0) {
      s.testo.append(riga_.data() + c.p + 1, n);
      s.segnaSeguiti({numero_, c.colonna + 1}, n);
    }
    if (acapo) {
      // The escape's byte at its backslash.
      s.testo += '\n';
      s.segna({numero_, colonna}, 1);
      colonna += 2;
    }
    s.finisce({numero_, colonna + 1});
    return true;
  }

  // Reads the quoted string at `c` (its opening quote) into `s`, after what
  // it already holds: nearly always a simple one, read where it is asked
  // with no call (the reading of any string saves many registers first).
  [[gnu::always_inline]] inline void leggiStringa(Cursore c, StringaPo& s) {
    if (!(rigaUtf8_ && leggiStringaSemplice(c, s))) leggiStringaIntera(c, s);
  }

  // The same for any string.
  [[gnu::noinline]] void leggiStringaIntera(Cursore c, StringaPo& s) {
    const Cursore apertura = c;
    avanzaDi(c, 1);  // the quote
    const auto aggiungi = [&](char b, LuogoPo l) {
      s.testo += b;
      s.segna(l, 1);
      if (static_cast<unsigned char>(b) >= 0x80) daControllare_ = true;
    };
    if (!rigaUtf8_) daControllare_ = true;
    // Room for the rest of the line at once (the text of a string is never
    // longer than what is left of its line).
    if (const size_t serve = s.testo.size() + (riga_.size() - c.p); s.testo.capacity() < serve) s.testo.reserve(serve);
    bool chiusa = false;
    while (c.p < riga_.size()) {
      // A run of characters that stand for themselves goes in at once, one
      // column each, whatever their bytes.
      size_t q = c.p, colonna = c.colonna;
      if (rigaUtf8_ && corsaUtf8(q, colonna)) {
        // Found sixteen bytes at a time.
      } else if (rigaUtf8_) {
        // Eight bytes at a time, the characters counted by their first
        // bytes: the line's bytes are whole UTF-8 characters.
        while (q + 8 <= riga_.size()) {
          const uint64_t w = otto::leggi(riga_.data() + q);
          if (!testoDiStringaPo(w)) break;
          colonna += caratteriInOtto(w);
          q += 8;
        }
        // A word that ends inside a character is counted by its first byte,
        // and the character's other bytes are skipped here.
        while (q < riga_.size() && (static_cast<unsigned char>(riga_[q]) & 0xC0) == 0x80) ++q;
        while (q < riga_.size() && carattereDiStringaPo(riga_[q])) {
          q += lunghezzaDaPrimoPo(static_cast<unsigned char>(riga_[q]));
          ++colonna;
        }
      } else {
        while (q < riga_.size()) {
          // Eight bytes at a time when they are all plain ASCII.
          if (q + 8 <= riga_.size() && asciiDiStringaPo(otto::leggi(riga_.data() + q))) {
            q += 8;
            colonna += 8;
            continue;
          }
          if (!carattereDiStringaPo(riga_[q])) break;
          q += static_cast<unsigned char>(riga_[q]) < 0x80 ? 1 : lunghezzaCaratterePo(riga_, q);
          ++colonna;
        }
      }
      if (q > c.p) {
        s.testo.append(riga_.substr(c.p, q - c.p));
        s.segnaSeguiti(luogo(c), q - c.p);
        c.colonna = colonna;
        c.p = q;
        continue;
      }
      const char b = riga_[c.p];
      if (b == '"') {
        avanzaDi(c, 1);
        chiusa = true;
        break;
      }
      if (b == '\\') {
        leggiEscape(c, aggiungi);
        continue;
      }
      // What is left is a control character.
      errore(c, "carattere di controllo " + mostraCaratterePo(riga_, c.p) +
                    " in una stringa: scrivilo come sequenza con la barra \\ (come \\n, \\t, \\r)");
      avanza(c);
    }
    if (!chiusa) {
      errore(apertura, "stringa non chiusa: manca la \" finale (una \" nel testo si scrive \\\")");
      s.finisce(luogo(c));
      return;
    }
    s.finisce(luogo(c));
    saltaSpazi(c);
    if (c.p < riga_.size())
      errore(c,
             "testo dopo la \" finale della stringa: una riga ha una sola stringa (una \" nel testo si scrive "
             "\\\")");
  }

  // The escape sequence at `c` (its backslash), as C reads them: \n \t \r \a
  // \b \f \v \\ \" \' \?, one to three octal digits, \x and hex digits. Each
  // gives one byte. The gettext tools refuse \' and \? (and never write
  // them); a hand-edited file may have them, and they are plain enough.
  template <typename Aggiungi>
  void leggiEscape(Cursore& c, Aggiungi& aggiungi) {
    const Cursore barra = c;
    avanzaDi(c, 1);  // the backslash
    if (c.p >= riga_.size()) return;  // the string is not closed: told by the caller
    const char e = riga_[c.p];
    // The line feed first: nearly every escape of a file is one.
    if (e == 'n') {
      aggiungi('\n', luogo(barra));
      avanzaDi(c, 1);
      return;
    }
    static const std::string_view lettere = "ntrabfv\\\"'?";
    static const std::string_view valori = "\n\t\r\a\b\f\v\\\"'?";
    if (const size_t i = lettere.find(e); i != std::string_view::npos) {
      aggiungi(valori[i], luogo(barra));
      avanza(c);
      return;
    }
    const auto fuoriIntervallo = [&] {
      errore(barra, "sequenza con la barra \\ fuori intervallo " + std::string(riga_.substr(barra.p, c.p - barra.p)) +
                        ": una sequenza come questa dà un byte, da \\000 a \\377 o da \\x00 a \\xFF; correggila");
    };
    if (e >= '0' && e <= '7') {
      unsigned v = 0;
      for (int i = 0; i < 3 && c.p < riga_.size() && riga_[c.p] >= '0' && riga_[c.p] <= '7'; ++i) {
        v = v * 8 + static_cast<unsigned>(riga_[c.p] - '0');
        avanza(c);
      }
      if (v > 0xFF) return fuoriIntervallo();
      aggiungi(static_cast<char>(v), luogo(barra));
      return;
    }
    if (e == 'x') {
      const auto esadecimale = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
      };
      Cursore q = c;
      avanza(q);
      unsigned v = 0;
      bool cifre = false;
      while (q.p < riga_.size() && esadecimale(riga_[q.p]) >= 0) {
        v = std::min(v * 16 + static_cast<unsigned>(esadecimale(riga_[q.p])), 0x1000u);
        cifre = true;
        avanza(q);
      }
      if (cifre) {
        c = q;
        if (v > 0xFF) return fuoriIntervallo();
        aggiungi(static_cast<char>(v), luogo(barra));
        return;
      }
    }
    errore(barra, "sequenza con la barra \\ non valida \\" + mostraCaratterePo(riga_, c.p) +
                      ": una \\ nel testo si scrive \\\\ (le sequenze valide sono \\n \\t \\\" \\\\ e poche altre)");
    avanza(c);
  }

  // Ends the entry being read: tells what it lacks, checks that its strings
  // are UTF-8 once their escapes are resolved, and keeps it if it has a msgid.
  void chiudiVoce() {
    VocePo& v = voce_;
    if (parole_) {
      if (v.msgid.presente && !v.msgstr.presente && v.msgstrPlurali.empty() && !traduzioneScartata_)
        errore(v.msgid.parola,
               v.msgidPlurale.presente
                   ? "voce senza traduzione: dopo msgid_plural vengono msgstr[0] \"\", msgstr[1] \"\"..."
                   : "voce senza msgstr: dopo msgid viene msgstr (msgstr \"\" se non è tradotta)");
      if (!v.msgid.presente && v.msgctxt.presente && !traduzioneScartata_)
        errore(v.msgctxt.parola, "msgctxt senza msgid: dopo msgctxt vengono msgid e msgstr della voce");
      if (daControllare_) {
        for (const StringaPo* s : {&v.msgctxt, &v.msgid, &v.msgidPlurale, &v.msgstr}) controllaTesto(*s);
        for (const StringaPo& s : v.msgstrPlurali) controllaTesto(s);
      }
      if (v.msgid.presente) {
        if (letto_) tieni(v);
        else file_.voci.push_back(std::move(v));
        ++tenute_;
      }
    }
    svuotaVoce();
    parole_ = false;
    ultima_ = nullptr;
    scarto_.svuota();
    traduzioneScartata_ = false;
    daControllare_ = false;
  }

  // The entry being read back to none, as a new VocePo, keeping the memory
  // of its strings and lists for the next one.
  void svuotaVoce() {
    VocePo& v = voce_;
    v.riga = 0;
    v.commenti.clear();
    v.estratti.clear();
    v.riferimenti.clear();
    v.flag.clear();
    for (StringaPo* s : {&v.msgctxt, &v.msgid, &v.msgidPlurale, &v.msgstr}) s->svuota();
    v.msgstrPlurali.clear();
    righeRiferimenti_.clear();
    fuzzy_ = false;
  }

  // An entry as the import keeps it: its texts at the end of the file's
  // block, its msgstr's stops at the end of the file's list.
  void tieni(const VocePo& v) {
    FilePoLetto& l = *letto_;
    const auto testo = [&l](const std::string& t) {
      const TestoLetto r{l.dimTesti, t.size()};
      if (!t.empty()) std::memcpy(l.testi + l.dimTesti, t.data(), t.size());
      l.dimTesti += t.size();
      return r;
    };
    VoceLetta& e = l.voci.emplace_back();
    e.riga = v.riga;
    e.contesto = v.msgctxt.presente;
    e.plurale = v.msgidPlurale.presente;
    e.fuzzy = fuzzy_;
    e.intestazione = v.intestazione();
    e.parolaContesto = v.msgctxt.parola;
    e.parolaId = v.msgid.parola;
    e.parolaPlurale = v.msgidPlurale.parola;
    e.parolaStr = v.msgstr.parola;
    e.msgctxt = testo(v.msgctxt.testo);
    e.msgid = testo(v.msgid.testo);
    e.msgstr.testo = testo(v.msgstr.testo);
    e.msgstr.primaTappa = l.tappe.size();
    v.msgstr.aggiungiTappe(l.tappe);
    e.msgstr.tappe = l.tappe.size() - e.msgstr.primaTappa;
    e.msgstr.fine = v.msgstr.fine();
    if (!e.contesto) {
      e.primoRiferimento = l.riferimenti.size();
      for (const std::string_view riga : righeRiferimenti_)
        perRiferimentoPo(riga, [&l](std::string_view r) { l.riferimenti.emplace_back(r); });
      e.riferimenti = l.riferimenti.size() - e.primoRiferimento;
    }
    // The header's fields and comment, whole: the charset and the tie to
    // the text block are read there.
    if (e.intestazione && file_.voci.empty()) file_.voci.push_back(v);
  }

  // The bytes escapes give must make UTF-8 with the rest.
  void controllaTesto(const StringaPo& s) {
    for (size_t i = 0; i < s.testo.size();) {
      if (i + 8 <= s.testo.size() && !otto::alti(otto::leggi(s.testo.data() + i))) {
        i += 8;
        continue;
      }
      if (static_cast<unsigned char>(s.testo[i]) < 0x80) {
        ++i;
        continue;
      }
      const size_t n = sequenzaUtf8(s.testo, i);
      if (n) {
        i += n;
        continue;
      }
      const LuogoPo l = s.luogo(i);
      if (!std::binary_search(righeNonUtf8_.begin(), righeNonUtf8_.end(), l.riga))
        errore(l,
               "le sequenze con la barra \\ (come \\xC3) danno un carattere UTF-8 non valido: scrivi il carattere "
               "com'è, o tutti i byte della sua forma UTF-8");
      return;
    }
  }

  void controllaCharset() {
    const auto it =
        std::find_if(file_.voci.begin(), file_.voci.end(), [](const VocePo& v) { return v.intestazione(); });
    if (it == file_.voci.end()) return;
    const std::string& t = it->msgstr.testo;
    for (size_t inizio = 0; inizio < t.size();) {
      const size_t fine = std::min(t.find('\n', inizio), t.size());
      const std::string_view riga = std::string_view(t).substr(inizio, fine - inizio);
      const size_t duePunti = riga.find(':');
      if (duePunti != std::string_view::npos &&
          ugualeSenzaMaiuscole(senzaSpaziPo(riga.substr(0, duePunti)), "Content-Type")) {
        std::string_view valore = riga.substr(duePunti + 1);
        for (size_t k = 0; k + 8 <= valore.size(); ++k) {
          if (!ugualeSenzaMaiuscole(valore.substr(k, 8), "charset=")) continue;
          const size_t da = k + 8;
          size_t a = da;
          while (a < valore.size() && valore[a] != ';' && !spazioPo(valore[a])) ++a;
          const std::string_view nome = valore.substr(da, a - da);
          const CharsetPo charset = riconosciCharsetPo(nome);
          if (charset == CharsetPo::utf8 || (charset != CharsetPo::altro && convertito_)) return;
          if (charset != CharsetPo::altro) {
            daRileggere = charset;
            return;
          }
          const size_t byte = inizio + duePunti + 1 + da;
          const LuogoPo l = it->msgstr.luogo(byte);
          std::string mostrato;
          for (size_t i = 0; i < nome.size(); i += lunghezzaCaratterePo(nome, i))
            mostrato += mostraCaratterePo(nome, i);
          // Read as UTF-8, the file would give a problem at every letter
          // that is not ASCII: this one says it all.
          file_.errori.clear();
          file_.charsetIlleggibile = true;
          errore(l, "il file dichiara charset=" + mostrato +
                        ", che VL2dump non legge (legge UTF-8, Windows-1252, ISO-8859-1 e ISO-8859-15): salvalo con la "
                        "codifica UTF-8, con charset=UTF-8 nell'intestazione, o convertilo con msgconv -t UTF-8");
          return;
        }
        return;
      }
      inizio = fine + 1;
    }
  }
};

}  // namespace

StringaPo::StringaPo(const StringaPo& s)
    : presente(s.presente),
      primaFermo_(s.primaFermo_),
      testo(s.testo),
      parola(s.parola),
      prima_(s.prima_),
      segnati_(s.segnati_),
      fine_(s.fine_),
      altro_(s.altro_ ? std::make_unique<Altro>(*s.altro_) : nullptr) {}

StringaPo& StringaPo::operator=(const StringaPo& s) {
  if (this != &s) *this = StringaPo(s);
  return *this;
}

void StringaPo::svuota() {
  presente = false;
  primaFermo_ = false;
  testo.clear();
  parola = {};
  prima_ = {};
  segnati_ = 0;
  fine_ = {};
  if (altro_) {
    altro_->tappe.clear();
    altro_->contato = {};
  }
}

void StringaPo::aggiungiTappe(Lista<TappaLetta>& tappe) const {
  if (segnati_ == 0) return;
  tappe.push_back({0, prima_, primaFermo_});
  if (altro_) tappe.insert(tappe.end(), altro_->tappe.begin(), altro_->tappe.end());
}

namespace {

// luogoNelTesto for stops of either kind (TappaPo, TappaLetta).
template <typename Tappa>
LuogoPo luogoTraLeTappe(std::string_view testo, const Tappa& prima, std::span<const Tappa> altre, size_t segnati,
                        LuogoPo fine, size_t i, ContatoPo& contato) {
  if (i >= segnati) return fine;
  // The last stop at or before byte i, and its number (0 for the first).
  Tappa t = prima;
  size_t k = 0;
  if (!altre.empty() && altre.front().byte <= i) {
    auto it = std::upper_bound(altre.begin(), altre.end(), i, [](size_t b, const Tappa& x) { return b < x.byte; });
    --it;
    t = *it;
    k = 1 + static_cast<size_t>(it - altre.begin());
  }
  if (t.fermo || i == t.byte) return t.luogo;
  // The characters from the stop on, one column each, up to the one byte i
  // belongs to.
  LuogoPo l = t.luogo;
  size_t b = t.byte;
  if (contato.tappa == k && contato.byte <= i) {
    b = contato.byte;
    l = contato.luogo;
  }
  while (b < i) {
    const size_t n = static_cast<unsigned char>(testo[b]) < 0x80 ? 1 : lunghezzaCaratterePo(testo, b);
    if (b + n > i) break;
    b += n;
    ++l.colonna;
  }
  contato = {k, b, l};
  return l;
}

}  // namespace

LuogoPo luogoNelTesto(std::string_view testo, const TappaPo& prima, std::span<const TappaPo> altre, size_t segnati,
                      LuogoPo fine, size_t i, ContatoPo& contato) {
  return luogoTraLeTappe(testo, prima, altre, segnati, fine, i, contato);
}

LuogoPo StringaPo::luogo(size_t i) const {
  if (i >= segnati_) return fine_;
  if (!altro_) {
    // One stop: its own place, unless the characters after it are counted.
    if (primaFermo_ || i == 0) return prima_;
    altro_ = std::make_unique<Altro>();
  }
  return luogoNelTesto(testo, {0, prima_, primaFermo_}, altro_->tappe, segnati_, fine_, i, altro_->contato);
}

LuogoPo luogoMsgstr(std::string_view testi, std::span<const TappaLetta> tappe, const MsgstrLetto& s, size_t i,
                    ContatoPo& contato) {
  if (i >= s.testo.dim || s.tappe == 0) return s.fine;
  const TappaLetta* const sue = tappe.data() + s.primaTappa;
  return luogoTraLeTappe<TappaLetta>({testi.data() + s.testo.inizio, s.testo.dim}, sue[0], {sue + 1, s.tappe - 1},
                                     s.testo.dim, s.fine, i, contato);
}

StringaPo stringaPo(std::string_view testo) {
  StringaPo s;
  s.presente = true;
  s.testo = testo;
  return s;
}

bool VocePo::haFlag(std::string_view f) const { return std::find(flag.begin(), flag.end(), f) != flag.end(); }

bool VocePo::intestazione() const { return msgid.presente && msgid.testo.empty() && !msgctxt.presente; }

FilePo leggiPo(std::string_view byte, bool commenti) {
  LettorePo utf8(commenti, false);
  FilePo file = utf8.leggi(byte, true);
  if (utf8.daRileggere == CharsetPo::utf8) return file;
  // An 8-bit charset has no combining marks: nothing to compose.
  if (byte.starts_with(BOM)) byte.remove_prefix(BOM.size());
  return LettorePo(commenti, true).leggi(daOttoBitPo(byte, utf8.daRileggere), false);
}

FilePoLetto leggiPoPerImporto(std::string_view byte, size_t vociAttese) {
  FilePoLetto letto;
  CharsetPo daRileggere;
  {
    LettorePo utf8(false, false, &letto, vociAttese);
    letto.file = utf8.leggi(byte, true);
    daRileggere = utf8.daRileggere;
    if (utf8.abbandonata) {
      // Not all UTF-8, or a mark that composes: read again after the first look.
      letto = FilePoLetto();
      LettorePo dopoLoSguardo(false, false, &letto);
      letto.file = dopoLoSguardo.leggi(byte, true);
      daRileggere = dopoLoSguardo.daRileggere;
    }
  }
  if (daRileggere == CharsetPo::utf8) return letto;
  if (byte.starts_with(BOM)) byte.remove_prefix(BOM.size());
  FilePoLetto riletto;
  riletto.file = LettorePo(false, true, &riletto).leggi(daOttoBitPo(byte, daRileggere), false);
  return riletto;
}

bool pareFilePo(std::string_view byte, bool& decisa) {
  if (byte.starts_with(BOM)) byte.remove_prefix(BOM.size());
  bool risposta = false;
  decisa = false;
  perRigaPo(byte, [&](std::string_view riga) {
    const bool finita = riga.data() + riga.size() < byte.data() + byte.size();
    riga = senzaSpaziPo(riga);
    if (riga.empty() || riga.front() == '#') return true;
    const ParolaPo p = riconosciParolaPo(parolaInizialePo(riga));
    risposta = p == ParolaPo::msgid || p == ParolaPo::msgctxt;
    decisa = finita;
    return false;
  });
  return risposta;
}

bool pareFilePo(std::string_view byte) {
  bool decisa;
  return pareFilePo(byte, decisa);
}

std::string campoIntestazionePo(const FilePo& file, std::string_view nome) {
  const auto it = std::find_if(file.voci.begin(), file.voci.end(), [](const VocePo& v) { return v.intestazione(); });
  if (it == file.voci.end()) return {};
  const std::string_view t = it->msgstr.testo;
  for (size_t inizio = 0; inizio < t.size();) {
    const size_t fine = std::min(t.find('\n', inizio), t.size());
    const std::string_view riga = t.substr(inizio, fine - inizio);
    const size_t duePunti = riga.find(':');
    if (duePunti != std::string_view::npos && ugualeSenzaMaiuscole(senzaSpaziPo(riga.substr(0, duePunti)), nome))
      return std::string(senzaSpaziPo(riga.substr(duePunti + 1)));
    inizio = fine + 1;
  }
  return {};
}

namespace {

// The writers of the pieces of an entry write at a pointer into room their
// caller made (see the bounds below) and return where they stopped: an export
// writes tens of thousands of entries, and a std::string append for every
// mark and quote would cost more than the text itself.

// Sixteen bytes at a time where the build has the vector unit for sure
// (every 64-bit x86 build; elsewhere the eight-byte loops after them do it
// all): copies from p to w the blocks of sixteen that hold no byte at or
// below `basso` and none of the (up to two) bytes `c1`, `c2`, up to the
// first block that does or the last sixteen bytes before `fine`. The
// loops that follow look at that block a word or a byte at a time.
inline void sediciPo(const char*& p, const char* fine, char*& w, uint8_t basso, char c1, char c2) {
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi8(static_cast<char>(basso)), x1 = _mm_set1_epi8(c1), x2 = _mm_set1_epi8(c2);
  const __m128i zero = _mm_setzero_si128();
  for (; fine - p >= 16; p += 16, w += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A byte at or below `basso` is one that saturates to zero.
    const __m128i trovati = _mm_or_si128(_mm_cmpeq_epi8(_mm_subs_epu8(x, b), zero),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, x1), _mm_cmpeq_epi8(x, x2)));
    if (_mm_movemask_epi8(trovati) != 0) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), x);
  }
#else
  (void)p, (void)fine, (void)w, (void)basso, (void)c1, (void)c2;
#endif
}

// A byte that stands for itself in a string as gettext writes it: all but
// the controls, the quote and the backslash.
inline bool semplicePo(char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '"'; }

// The escape of a byte that does not stand for itself.
char* escapePo(char* w, char b) {
  *w++ = '\\';
  switch (b) {
    case '\\':
      *w++ = '\\';
      break;
    case '"':
      *w++ = '"';
      break;
    case '\a':
      *w++ = 'a';
      break;
    case '\b':
      *w++ = 'b';
      break;
    case '\f':
      *w++ = 'f';
      break;
    case '\n':
      *w++ = 'n';
      break;
    case '\r':
      *w++ = 'r';
      break;
    case '\t':
      *w++ = 't';
      break;
    case '\v':
      *w++ = 'v';
      break;
    default: {
      // Three digits always, so a digit after it is not taken for one of its own.
      const unsigned v = static_cast<unsigned char>(b);
      *w++ = static_cast<char>('0' + (v >> 6));
      *w++ = static_cast<char>('0' + (v >> 3 & 7));
      *w++ = static_cast<char>('0' + (v & 7));
    }
  }
  return w;
}

// The most bytes scriviStringaPo writes: ` ""`, a line end and a quote,
// each byte as four at most (a control other than the usual ones is a
// backslash and three digits; a line feed is two, with the end of its line
// and the start of the next three more), and the closing quote and line end.
constexpr size_t massimoStringaPo(size_t parola, size_t n) { return parola + massimoTestoStringaPo(n); }

// A keyword's string, after the keyword (which the caller writes, most often
// a word the compiler knows), as gettext writes it whatever the width: on one
// line, or, when a line feed comes before the last character, "" and then one
// line for each piece ending in a line feed (and the rest).
//
// It is written on one line until such a line feed turns up: what was
// written of it then moves three bytes along to make room for the `"\n"` that
// turns ` "` into ` ""\n"`, and every such line feed after it ends its line.
char* scriviStringaPo(char* w, std::string_view t) {
  if (t.empty()) return copiaIn(w, " \"\"\n");  // an msgstr still to be translated
  char* const inizio = w;
  w = copiaIn(w, " \"");
  bool piegata = false;
  const char* p = t.data();
  const char* const fine = p + t.size();
  // Every byte from `uguali` to p went out as itself, the last at w - 1.
  const char* uguali = p;
  for (;;) {
    // What needs no escape goes in at once, sixteen or eight bytes at a time.
    sediciPo(p, fine, w, 0x1F, '"', '\\');
    for (uint64_t x; fine - p >= 8 && testoDiStringaPo(x = otto::leggi(p)); p += 8, w += 8) std::memcpy(w, &x, 8);
    if (fine - p < 8) {
      if (fine - uguali >= 8) {
        // The last few bytes as the end of the last eight, when none of
        // those needs an escape: the bytes before p are written again as
        // they already are.
        const uint64_t x = otto::leggi(fine - 8);
        if (testoDiStringaPo(x)) {
          std::memcpy(w - (p - (fine - 8)), &x, 8);
          w += fine - p;
          break;
        }
      } else if (fine - p >= 4) {
        // Four to seven bytes of a short string: as two fours that overlap,
        // tested as one word.
        uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, fine - 4, 4);
        if (testoDiStringaPo(a | uint64_t{b} << 32)) {
          std::memcpy(w, &a, 4);
          std::memcpy(w + (fine - p) - 4, &b, 4);
          w += fine - p;
          break;
        }
      }
    }
    while (p != fine && semplicePo(*p)) *w++ = *p++;
    if (p == fine) break;
    const char b = *p++;
    w = escapePo(w, b);
    uguali = p;
    if (b == '\n' && p != fine) {
      if (!piegata) {
        piegata = true;
        std::memmove(inizio + 5, inizio + 2, static_cast<size_t>(w - (inizio + 2)));
        std::memcpy(inizio + 2, "\"\n\"", 3);
        w += 3;
      }
      w = copiaIn(w, "\"\n\"");
    }
  }
  return copiaIn(w, "\"\n");
}

// The most bytes scriviCommentoPo writes: a line for each line end of the
// text and one more, each with its mark, a space and its own line end.
constexpr size_t massimoCommentoPo(size_t segno, size_t n) { return (n + 1) * (segno + 2) + n; }

// Whether eight bytes hold no line end: most words have no byte below 0x0E
// at all, and one test tells.
inline bool senzaFineRigaPo(uint64_t x) {
  return !otto::sotto(x, 0x0E) || (!otto::con(x, '\r') && !otto::con(x, '\n'));
}

// Comment lines: the mark, then a space and the text unless it is empty; a
// text of more lines gives a comment line for each.
inline char* scriviCommentoPo(char* w, std::string_view segno, std::string_view t) {
  const char* p = t.data();
  const char* const fine = p + t.size();
  for (;;) {
    w = copiaIn(w, segno);
    char* const dopoSegno = w;
    *w++ = ' ';
    // The line's text, eight bytes at a time up to a line end, and its last
    // few bytes as the end of the text's last eight when the line has them.
    const char* const riga = p;
    sediciPo(p, fine, w, 0x0D, '\r', '\n');
    for (uint64_t x; fine - p >= 8 && senzaFineRigaPo(x = otto::leggi(p)); p += 8, w += 8) std::memcpy(w, &x, 8);
    if (fine - p < 8 && fine - riga >= 8) {
      const uint64_t x = otto::leggi(fine - 8);
      if (senzaFineRigaPo(x)) {
        std::memcpy(w - (p - (fine - 8)), &x, 8);
        w += fine - p;
        p = fine;
      }
    }
    while (p != fine && *p != '\r' && *p != '\n') *w++ = *p++;
    if (w == dopoSegno + 1) w = dopoSegno;  // an empty line: the mark alone
    *w++ = '\n';
    if (p == fine) return w;
    p += *p == '\r' && p + 1 != fine && p[1] == '\n' ? 2 : 1;
  }
}

// The flags line: "#," and the flags, each after ", " (after a single space
// where the line so far ends in a comma, as gettext writes it).
template <class Flag>
size_t massimoFlagPo(const Flag& flag) {
  size_t n = 3;
  for (const std::string_view f : flag) n += f.size() + 2;
  return n;
}
template <class Flag>
char* scriviFlagPo(char* w, const Flag& flag) {
  if (flag.empty()) return w;
  w = copiaIn(w, "#,");
  for (const std::string_view f : flag) {
    w = copiaIn(w, w[-1] == ',' ? " " : ", ");
    w = copiaIn(w, f);
  }
  *w++ = '\n';
  return w;
}

// Appends to `out` what `scrivi` writes into room for `n` bytes.
template <class F>
void appendiPo(std::string& out, size_t n, F scrivi) {
  const size_t prima = out.size();
  out.resize(somma(prima, n));
  out.resize(static_cast<size_t>(scrivi(out.data() + prima) - out.data()));
}

// The flags in the order gettext writes them: fuzzy, the format flags in the
// order of its languages, flags it does not know as given, range, no-wrap.
// An entry without a translation is not fuzzy: gettext drops the flag there.
std::vector<std::string_view> flagInOrdinePo(const std::vector<std::string>& flag, bool tradotta) {
  static const std::string_view linguaggi[] = {
      "c",      "objc",       "python", "python-brace", "java",          "java-printf",
      "csharp", "javascript", "scheme", "lisp",         "elisp",         "librep",
      "ruby",   "sh",         "awk",    "lua",          "object-pascal", "smalltalk",
      "qt",     "qt-plural",  "kde",    "kde-kuit",     "boost",         "tcl",
      "perl",   "perl-brace", "php",    "gcc-internal", "gfc-internal",  "ycp",
  };
  std::vector<std::string_view> ordine;
  std::vector<bool> preso(flag.size(), false);
  const auto prendi = [&](auto scelta) {
    for (size_t i = 0; i < flag.size(); ++i)
      if (!preso[i] && scelta(std::string_view(flag[i]))) {
        preso[i] = true;
        ordine.push_back(flag[i]);
      }
  };
  const auto formato = [](std::string_view f, std::string_view l) {
    if (f.starts_with("no-")) f.remove_prefix(3);
    return f.size() == l.size() + 7 && f.starts_with(l) && f.ends_with("-format");
  };
  prendi([](std::string_view f) { return f == "fuzzy"; });
  if (!tradotta) ordine.clear();
  if (std::any_of(flag.begin(), flag.end(), [](const std::string& f) { return f.ends_with("-format"); }))
    for (const std::string_view l : linguaggi) prendi([&](std::string_view f) { return formato(f, l); });
  prendi([](std::string_view f) { return !f.starts_with("range:") && f != "no-wrap"; });
  prendi([](std::string_view f) { return f.starts_with("range:"); });
  prendi([](std::string_view) { return true; });
  return ordine;
}

}  // namespace

void aggiungiVocePo(std::string& out, const VocePo& v) {
  const auto commento = [&out](std::string_view segno, std::string_view c) {
    appendiPo(out, massimoCommentoPo(segno.size(), c.size()), [&](char* w) { return scriviCommentoPo(w, segno, c); });
  };
  const auto stringa = [&out](std::string_view parola, std::string_view t) {
    appendiPo(out, massimoStringaPo(parola.size(), t.size()),
              [&](char* w) { return scriviStringaPo(copiaIn(w, parola), t); });
  };
  for (const std::string& c : v.commenti) commento("#", c);
  for (const std::string& c : v.estratti) commento("#.", c);
  if (v.riferimenti.size() == 1) {
    if (!v.riferimenti[0].empty()) commento("#:", v.riferimenti[0]);
  } else if (!v.riferimenti.empty()) {
    std::string riferimenti;
    for (const std::string& r : v.riferimenti)
      if (!r.empty()) riferimenti += (riferimenti.empty() ? "" : " ") + r;
    if (!riferimenti.empty()) commento("#:", riferimenti);
  }
  // gettext looks at the first form only to tell whether an entry is translated.
  const bool tradotta =
      v.msgidPlurale.presente ? !v.msgstrPlurali.empty() && !v.msgstrPlurali[0].testo.empty() : !v.msgstr.testo.empty();
  const auto flag = [&out](const auto& f) {
    appendiPo(out, massimoFlagPo(f), [&](char* w) { return scriviFlagPo(w, f); });
  };
  if (v.flag.size() == 1) {
    // One flag needs no ordering (every entry of an export has only no-wrap).
    if (tradotta || v.flag[0] != "fuzzy") flag(v.flag);
  } else {
    flag(flagInOrdinePo(v.flag, tradotta));
  }
  if (v.msgctxt.presente) stringa("msgctxt", v.msgctxt.testo);
  stringa("msgid", v.msgid.testo);
  if (v.msgidPlurale.presente) {
    stringa("msgid_plural", v.msgidPlurale.testo);
    if (v.msgstrPlurali.empty()) stringa("msgstr[0]", "");
    for (size_t i = 0; i < v.msgstrPlurali.size(); ++i)
      stringa("msgstr[" + std::to_string(i) + "]", v.msgstrPlurali[i].testo);
  } else {
    stringa("msgstr", v.msgstr.testo);
  }
}

char* scriviTestoStringaPo(char* w, std::string_view t) { return scriviStringaPo(w, t); }

size_t misuraVoceVistaPo(const VoceVistaPo& v) {
  size_t n = massimoCommentoPo(2, v.riferimento.size()) + massimoFlagPo(std::span(&v.flag, 1)) +
             massimoStringaPo(7, v.msgctxt.size()) + massimoStringaPo(5, v.msgid.size()) +
             massimoStringaPo(6, v.msgstr.size());
  for (const std::string_view c : v.estratti) n += massimoCommentoPo(2, c.size());
  return n;
}

char* scriviVoceVistaPo(char* w, const VoceVistaPo& v) {
  // As aggiungiVocePo writes the VocePo these views stand for.
  for (const std::string_view c : v.estratti) w = scriviCommentoPo(w, "#.", c);
  if (!v.riferimento.empty()) w = scriviCommentoPo(w, "#:", v.riferimento);
  if (!v.flag.empty() && (!v.msgstr.empty() || v.flag != "fuzzy")) w = scriviFlagPo(w, std::span(&v.flag, 1));
  if (v.conMsgctxt) w = scriviStringaPo(copiaIn(w, "msgctxt"), v.msgctxt);
  w = scriviStringaPo(copiaIn(w, "msgid"), v.msgid);
  return scriviStringaPo(copiaIn(w, "msgstr"), v.msgstr);
}

std::string scriviVocePo(const VocePo& v) {
  std::string out;
  aggiungiVocePo(out, v);
  return out;
}

std::string scriviFilePo(std::span<const VocePo> voci) {
  std::string out;
  for (const VocePo& v : voci) {
    if (!out.empty()) out += '\n';
    aggiungiVocePo(out, v);
  }
  return out;
}

VocePo intestazionePo(const std::vector<std::pair<std::string, std::string>>& campi,
                      const std::vector<std::string>& commenti) {
  VocePo v;
  v.commenti = commenti;
  v.msgid = stringaPo("");
  std::string testo;
  for (const auto& [nome, valore] : campi) testo += nome + ": " + valore + "\n";
  v.msgstr = stringaPo(testo);
  return v;
}

}  // namespace vl2dump
