#include "formato/codifica.h"

#include <algorithm>
#include <cstring>

#include "formato/composizione.h"

namespace vl2dump {

namespace {

// Bytes 80 to 9F of Windows-1252; from A0 on a byte is the character of the
// same number, as below 80.
constexpr char32_t DA_80[32] = {
    0x20AC, NESSUNO, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030,  0x0160, 0x2039, 0x0152, NESSUNO, 0x017D, NESSUNO,  // 88-8F
    NESSUNO, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122,  0x0161, 0x203A, 0x0153, NESSUNO, 0x017E, 0x0178,  // 98-9F
};

// One step of UTF-8 decoding at p: the character and its length, or NESSUNO
// with the length of the malformed part (the longest start of a well-formed
// sequence, at least one byte).
struct Passo {
  char32_t c;
  uint32_t n;
};

Passo passo(std::string_view t, size_t p) {
  const unsigned b = static_cast<unsigned char>(t[p]);
  if (b < 0x80) return {b, 1};
  uint32_t n;
  unsigned min2 = 0x80, max2 = 0xBF;
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
    if (b == 0xE0) min2 = 0xA0;  // no overlong forms
    if (b == 0xED) max2 = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
    if (b == 0xF0) min2 = 0x90;
    if (b == 0xF4) max2 = 0x8F;  // nothing past U+10FFFF
  } else {
    return {NESSUNO, 1};
  }
  for (uint32_t i = 1; i < n; ++i) {
    const unsigned s = p + i < t.size() ? static_cast<unsigned char>(t[p + i]) : 0u;
    const unsigned lo = i == 1 ? min2 : 0x80, hi = i == 1 ? max2 : 0xBF;
    if (s < lo || s > hi) return {NESSUNO, i};
    c = c << 6 | (s & 0x3F);
  }
  return {c, n};
}

// A step that takes in the combining marks after the character that compose
// with it (see composizione.h): "e" U+0301 is one step, "é".
Passo passoComposto(std::string_view t, size_t p) {
  Passo s = passo(t, p);
  if (s.c == NESSUNO) return s;
  while (p + s.n < t.size() && static_cast<unsigned char>(t[p + s.n]) >= 0x80) {
    const Passo m = passo(t, p + s.n);
    if (m.c == NESSUNO || !segnoCheCompone(m.c)) break;
    const char32_t c = componi(s.c, m.c);
    if (!c) break;
    s.c = c;
    s.n += m.n;
  }
  return s;
}

// True when the 8 bytes at p are all ASCII.
bool ascii8(std::string_view t, size_t p) {
  uint64_t x;
  std::memcpy(&x, t.data() + p, 8);
  return (x & 0x8080808080808080u) == 0;
}

// True when the 8 bytes at p are all ASCII and what follows them is no mark
// that would compose with the last of them.
bool asciiSenzaSegni(std::string_view t, size_t p) {
  return p + 8 <= t.size() && ascii8(t, p) && (p + 8 == t.size() || static_cast<unsigned char>(t[p + 8]) < 0x80);
}

}  // namespace

char32_t daWindows1252(uint8_t b) { return b >= 0x80 && b < 0xA0 ? DA_80[b - 0x80] : b; }

int inWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  if (c < 0x100) return -1;  // the C1 controls
  for (int i = 0; i < 32; ++i)
    if (DA_80[i] == c) return 0x80 + i;
  return -1;
}

size_t inUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | c >> 18);
  out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

CarattereUtf8 carattereUtf8(std::string_view t, size_t p, bool componendo) {
  const Passo s = componendo ? passoComposto(t, p) : passo(t, p);
  return s.c == NESSUNO ? CarattereUtf8{0, 0} : CarattereUtf8{s.c, s.n};
}

size_t sequenzaUtf8(std::string_view t, size_t p) {
  if (p >= t.size()) return 0;
  const Passo s = passo(t, p);
  return s.c != NESSUNO && s.n >= 2 ? s.n : 0;
}

bool conBomUtf16(std::string_view t) { return t.starts_with(BOM_UTF16LE) || t.starts_with(BOM_UTF16BE); }

bool utf16SenzaBom(std::string_view t) { return utf16SenzaBomBigEndian(t).has_value(); }

std::optional<bool> utf16SenzaBomBigEndian(std::string_view t) {
  if (conBomUtf16(t)) return std::nullopt;
  const size_t n = std::min<size_t>(t.size(), INIZIO_UTF16) & ~size_t{1};
  if (n < 4) return std::nullopt;
  // NUL bytes at even and at odd places. Text saved as Windows-1252 or UTF-8
  // has none; ASCII and Latin-1 saved as UTF-16 have one in every pair, on
  // the high byte's side. A character of its own page (a curly quote,
  // U+201D, is 1D 20) has none, and a rare one such as U+0100 has it on the
  // other side: most pairs, not all, decide, so that the verdict does not
  // hang on which characters the first bytes happen to hold.
  size_t pari = 0, dispari = 0;
  for (size_t i = 0; i < n; i += 2) {
    pari += t[i] == '\0';
    dispari += t[i + 1] == '\0';
  }
  const size_t coppie = n / 2;
  const auto molti = [&](size_t k) { return k * 4 >= coppie * 3; };
  const auto pochi = [&](size_t k) { return k * 16 <= coppie; };
  if (molti(dispari) && pochi(pari)) return false;  // little-endian: the high byte second
  if (molti(pari) && pochi(dispari)) return true;
  return std::nullopt;
}

Codifica rilevaCodifica(std::string_view documento) {
  if (documento.starts_with(BOM_UTF16LE)) return Codifica::Utf16LE;
  if (documento.starts_with(BOM_UTF16BE)) return Codifica::Utf16BE;
  if (documento.starts_with(BOM)) return Codifica::Utf8ConBom;
  bool multibyte = false;
  for (size_t p = 0; p < documento.size();) {
    if (asciiSenzaSegni(documento, p)) {
      p += 8;
      continue;
    }
    const Passo s = passoComposto(documento, p);
    if (s.c == NESSUNO || inWindows1252(s.c) < 0) return Codifica::Windows1252;
    multibyte |= s.n > 1;
    p += s.n;
  }
  return multibyte ? Codifica::Utf8SenzaBom : Codifica::Windows1252;
}

const char* nomeCodifica(Codifica c) {
  switch (c) {
    case Codifica::Utf8ConBom:
      return "UTF-8 con BOM";
    case Codifica::Utf8SenzaBom:
      return "UTF-8 senza BOM";
    case Codifica::Utf16LE:
      return "UTF-16 LE con BOM";
    case Codifica::Utf16BE:
      return "UTF-16 BE con BOM";
    default:
      return "Windows-1252";
  }
}

const ProblemaConversione* Conversione::a(size_t posizione) const {
  const auto it = std::lower_bound(problemi.begin(), problemi.end(), posizione,
                                   [](const ProblemaConversione& p, size_t pos) { return p.posizione < pos; });
  return it != problemi.end() && it->posizione == posizione ? &*it : nullptr;
}

Conversione daUtf8(std::string_view documento) {
  Conversione r;
  const size_t inizio = documento.starts_with(BOM) ? BOM.size() : 0;
  r.testo.reserve(documento.size() - inizio);
  for (size_t p = inizio; p < documento.size();) {
    if (asciiSenzaSegni(documento, p)) {
      r.testo.append(documento.data() + p, 8);
      p += 8;
      continue;
    }
    const Passo s = passoComposto(documento, p);
    const int b = s.c == NESSUNO ? -1 : inWindows1252(s.c);
    if (b >= 0) {
      r.testo += static_cast<char>(b);
    } else {
      // (A composed character may take more bytes than the four kept: the
      // bytes are shown only for a malformed sequence, which is never one.)
      const uint32_t n = std::min<uint32_t>(s.n, sizeof ProblemaConversione::byte);
      ProblemaConversione q{r.testo.size(), p, s.c, static_cast<uint8_t>(n), {}};
      std::memcpy(q.byte, documento.data() + p, n);
      r.problemi.push_back(q);
      r.testo += SOSTITUTO;
    }
    p += s.n;
  }
  return r;
}

Conversione daUtf16(std::string_view documento, bool bigEndian) {
  Conversione r;
  r.utf16 = true;
  const size_t inizio = conBomUtf16(documento) ? 2 : 0;
  r.testo.reserve((documento.size() - inizio) / 2);
  auto unita = [&](size_t p) -> char32_t {
    const unsigned a = static_cast<unsigned char>(documento[p]), b = static_cast<unsigned char>(documento[p + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  auto problema = [&](size_t p, char32_t c, size_t n) {
    n = std::min(n, sizeof ProblemaConversione::byte);
    ProblemaConversione q{r.testo.size(), p, c, static_cast<uint8_t>(n), {}};
    std::memcpy(q.byte, documento.data() + p, n);
    r.problemi.push_back(q);
    r.testo += SOSTITUTO;
  };
  size_t p = inizio;
  while (p + 2 <= documento.size()) {
    char32_t c = unita(p);
    size_t n = 2;
    if (c >= 0xD800 && c <= 0xDBFF && p + 4 <= documento.size() && unita(p + 2) >= 0xDC00 && unita(p + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unita(p + 2) - 0xDC00);
      n = 4;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      problema(p, NESSUNO, 2);  // a surrogate without its partner
      p += 2;
      continue;
    }
    // The combining marks after it that compose with it (all such marks a
    // Latin letter takes are single units).
    while (c != '\r' && p + n + 2 <= documento.size() && segnoCheCompone(unita(p + n))) {
      const char32_t composto = componi(c, unita(p + n));
      if (!composto) break;
      c = composto;
      n += 2;
    }
    if (c == '\r') {
      // CR LF, or a CR alone: one line feed.
      if (!(p + 4 <= documento.size() && unita(p + 2) == '\n')) r.testo += '\n';
    } else if (const int b = inWindows1252(c); b >= 0) {
      r.testo += static_cast<char>(b);
    } else {
      problema(p, c, n);
    }
    p += n;
  }
  if (p < documento.size()) problema(p, NESSUNO, 1);  // half a character at the end
  return r;
}

Conversione convertiDocumento(Codifica c, std::string_view documento) {
  switch (c) {
    case Codifica::Utf8ConBom:
    case Codifica::Utf8SenzaBom:
      return daUtf8(documento);
    case Codifica::Utf16LE:
    case Codifica::Utf16BE:
      return daUtf16(documento, c == Codifica::Utf16BE);
    default:
      return {};
  }
}

const FormaVicina* formaVicina(char32_t c) {
  static constexpr char APOSTROFO[] = "apostrofo tipografico: usa l'apostrofo semplice '";
  static constexpr char VIRGOLETTE[] =
      "virgolette: nel testo usa solo le virgolette alte chiuse ” (Alt+0148)";
  struct Voce {
    char32_t c;
    FormaVicina f;
  };
  static constexpr Voce VOCI[] = {
      {0x2026, {"...", "puntini di sospensione: scrivi tre punti \"...\""}},
      {0x2014, {"-", "lineetta: usa il trattino \"-\""}},
      {0x2013, {"-", "lineetta: usa il trattino \"-\""}},
      {0x2019, {"'", APOSTROFO}},
      {0x2018, {"'", APOSTROFO}},
      {0x201C, {"\x94", VIRGOLETTE}},
      {0x00AB, {"\x94", VIRGOLETTE}},
      {0x00BB, {"\x94", VIRGOLETTE}},
      {0x0022, {"\x94", VIRGOLETTE}},
      {0x00F2, {"o'", "la tabella dei caratteri del gioco non ha la o con l'accento grave: scrivi o'"}},
      {0x00EC, {"i'", "la tabella dei caratteri del gioco non ha la i con l'accento grave: scrivi i'"}},
      {0x00D2, {"O'", "la tabella dei caratteri del gioco non ha la O con l'accento grave: scrivi O'"}},
      {0x00CC, {"I'", "la tabella dei caratteri del gioco non ha la I con l'accento grave: scrivi I'"}},
      {0x00D9, {"U'", "la tabella dei caratteri del gioco non ha la U con l'accento grave: scrivi U'"}},
      {0x00E1, {"\xE0", "la tabella dei caratteri del gioco non ha la a con l'accento acuto: scrivi à"}},
      {0x00ED, {"i'", "la tabella dei caratteri del gioco non ha la i con l'accento acuto: scrivi i'"}},
      {0x00F3, {"o'", "la tabella dei caratteri del gioco non ha la o con l'accento acuto: scrivi o'"}},
      {0x00FA, {"\xF9", "la tabella dei caratteri del gioco non ha la u con l'accento acuto: scrivi ù"}},
      {0x00C1, {"\xC0", "la tabella dei caratteri del gioco non ha la A con l'accento acuto: scrivi À"}},
      {0x00CD, {"I'", "la tabella dei caratteri del gioco non ha la I con l'accento acuto: scrivi I'"}},
      {0x00D3, {"O'", "la tabella dei caratteri del gioco non ha la O con l'accento acuto: scrivi O'"}},
      {0x00DA, {"U'", "la tabella dei caratteri del gioco non ha la U con l'accento acuto: scrivi U'"}},
      {0x20AC, {"euro", "la tabella dei caratteri del gioco non ha il simbolo dell'euro: scrivi euro"}},
      {0x0009, {" ", "tabulazione: la tabella dei caratteri del gioco non ce l'ha, usa degli spazi"}},
      // A word processor's or a CAT tool's no-break space (before "?" and
      // "!" in French habits, in "pag. 3"): it looks like a space.
      {0x00A0, {" ", "spazio unificatore: la tabella dei caratteri del gioco non ce l'ha, usa uno spazio normale"}},
  };
  for (const Voce& v : VOCI)
    if (v.c == c) return &v.f;
  return nullptr;
}

}  // namespace vl2dump
