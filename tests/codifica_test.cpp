// The document encodings: the Windows-1252 table, telling a UTF-8 document
// from a Windows-1252 one, turning UTF-8 into the Windows-1252 text the
// insert reads, and the nearest forms of characters the game's table lacks.

#include "formato/codifica.h"
#include "formato/composizione.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "comune/otto_byte.h"
#include "formato/tabella.h"

using namespace vl2dump;

namespace {

const std::string BOM_S(BOM);

std::string esadecimale(std::string_view t) {
  std::string s;
  char b[4];
  for (unsigned char c : t) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  return s;
}

TEST(Windows1252, EveryByteAndBack) {
  // A few bytes of each kind, as the code page's published table has them.
  EXPECT_EQ(daWindows1252(0x41), U'A');
  EXPECT_EQ(daWindows1252(0x80), U'\u20AC');
  EXPECT_EQ(daWindows1252(0x85), U'\u2026');
  EXPECT_EQ(daWindows1252(0x8A), U'\u0160');
  EXPECT_EQ(daWindows1252(0x94), U'\u201D');
  EXPECT_EQ(daWindows1252(0x9F), U'\u0178');
  EXPECT_EQ(daWindows1252(0xA0), U'\u00A0');
  EXPECT_EQ(daWindows1252(0xE8), U'\u00E8');
  EXPECT_EQ(daWindows1252(0xFF), U'\u00FF');

  const std::set<int> indefiniti = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  std::set<char32_t> visti;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = daWindows1252(static_cast<uint8_t>(b));
    if (indefiniti.count(b)) {
      EXPECT_EQ(c, NESSUNO) << b;
      continue;
    }
    EXPECT_EQ(inWindows1252(c), b) << b;
    EXPECT_TRUE(visti.insert(c).second) << "two bytes for U+" << std::hex << uint32_t(c);
  }
  // The C1 controls are no Windows-1252 character, not even where a byte is
  // undefined; nor is anything the table does not list.
  for (char32_t c = 0x80; c < 0xA0; ++c) EXPECT_EQ(inWindows1252(c), -1) << std::hex << uint32_t(c);
  for (char32_t c : {0x100u, 0x2028u, 0x20ADu, 0xFFFDu, 0x10FFFFu})
    EXPECT_EQ(inWindows1252(c), -1) << std::hex << uint32_t(c);
}

TEST(Windows1252, Utf8Form) {
  const std::vector<std::pair<char32_t, std::string>> casi = {
      {U'A', "A"},           {0x7F, "\x7F"},         {0xE8, "\xC3\xA8"},         {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"}, {0x201D, "\xE2\x80\x9D"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [c, atteso] : casi) {
    char out[4];
    const size_t n = inUtf8(c, out);
    EXPECT_EQ(std::string(out, n), atteso) << std::hex << uint32_t(c);
  }
}

TEST(Rilevamento, Table) {
  struct Caso {
    const char* nome;
    std::string documento;
    Codifica attesa;
  };
  const std::vector<Caso> casi = {
      {"empty", "", Codifica::Windows1252},
      {"pure ASCII reads the same either way", "<text>Hello\r\n</text>", Codifica::Windows1252},
      {"BOM alone", BOM_S, Codifica::Utf8ConBom},
      {"BOM and text", BOM_S + "Caff\xC3\xA8", Codifica::Utf8ConBom},
      {"BOM decides even over malformed bytes", BOM_S + "Caff\xE8", Codifica::Utf8ConBom},
      {"BOM decides over C1 controls", BOM_S + "\xC2\x94", Codifica::Utf8ConBom},
      {"no BOM, an accented letter", "Caff\xC3\xA8", Codifica::Utf8SenzaBom},
      {"no BOM, the quotation mark", "\xE2\x80\x9D" "Ciao\xE2\x80\x9D", Codifica::Utf8SenzaBom},
      {"no BOM, a character of byte 80-9F", "Allora\xE2\x80\xA6", Codifica::Utf8SenzaBom},
      {"no BOM, after a long ASCII run", "0123456789abcdef0\xC3\xA8", Codifica::Utf8SenzaBom},
      {"no BOM, across an 8-byte boundary", "1234567\xC3\xA8", Codifica::Utf8SenzaBom},
      {"Windows-1252 letter", "Caff\xE8", Codifica::Windows1252},
      {"Windows-1252 quotation mark", "\x94" "Ciao\x94", Codifica::Windows1252},
      {"A-circumflex and quote: well-formed, U+0094 is a C1 control", "\xC2\x94", Codifica::Windows1252},
      {"E-grave and quote: well-formed, U+0214 is no Windows-1252 character", "\xC8\x94", Codifica::Windows1252},
      {"same, after a long ASCII run", "1234567\xC8\x94", Codifica::Windows1252},
      {"UTF-8 letters then one character Windows-1252 lacks", "\xC3\xA8\xC8\x94", Codifica::Windows1252},
      {"a character outside the BMP", "ok \xF0\x9F\x98\x80", Codifica::Windows1252},
      {"a BOM that is not at the start", "a\xEF\xBB\xBF", Codifica::Windows1252},
      {"UTF-8 and a Windows-1252 byte mixed", "\xC3\xA8\xE8", Codifica::Windows1252},
      {"cut short at the end", "abc\xC3\xA8\xC3", Codifica::Windows1252},
      {"lone continuation byte", "\xC3\xA8\xA8", Codifica::Windows1252},
      {"overlong form", "\xC0\xAF\xC3\xA8", Codifica::Windows1252},
      {"surrogate", "\xC3\xA8\xED\xA0\x80", Codifica::Windows1252},
      {"past U+10FFFF", "\xC3\xA8\xF4\x90\x80\x80", Codifica::Windows1252},
  };
  for (const Caso& c : casi) EXPECT_EQ(rilevaCodifica(c.documento), c.attesa) << c.nome;
}

// What the dump writes in Windows-1252 is never taken for UTF-8. Only its
// bytes from 80 up can form a multi-byte sequence, and they come in runs of
// one-character texts of the table: every run of up to four of them (the
// longest sequence), followed by ASCII, must fail to be UTF-8 of Windows-1252
// characters.
TEST(Rilevamento, TheWindows1252DumpIsNeverUtf8) {
  std::vector<std::string> alti;
  for (std::string_view t : tbl)
    if (t.size() == 1 && static_cast<unsigned char>(t[0]) >= 0x80) alti.emplace_back(t);
  ASSERT_FALSE(alti.empty());
  std::vector<std::string> corse = {""};
  for (int lunghezza = 1; lunghezza <= 4; ++lunghezza) {
    std::vector<std::string> piu;
    for (const std::string& c : corse)
      for (const std::string& a : alti) {
        piu.push_back(c + a);
        ASSERT_EQ(rilevaCodifica("<text>" + piu.back() + "a"), Codifica::Windows1252) << esadecimale(piu.back());
      }
    corse = std::move(piu);
  }
}

TEST(Conversione, CharactersBecomeTheirWindows1252Bytes) {
  struct Caso {
    std::string documento, testo;
  };
  const std::vector<Caso> casi = {
      {"", ""},
      {BOM_S, ""},
      {BOM_S + "abc", "abc"},
      {"Caff\xC3\xA8\r\n\xE2\x80\x9D" "Ciao\xE2\x80\x9D", "Caff\xE8\r\n\x94" "Ciao\x94"},
      {BOM_S + "\xE2\x82\xAC \xC5\xB8 \xC2\xA0 \xC3\xBF", "\x80 \x9F \xA0 \xFF"},
      {"0123456789abcdef\xC3\xA9" "0123456789abcdef", "0123456789abcdef\xE9" "0123456789abcdef"},
      {"{00}<;{{\r\n", "{00}<;{{\r\n"},
  };
  for (const Caso& c : casi) {
    const Conversione r = daUtf8(c.documento);
    EXPECT_EQ(r.testo, c.testo) << esadecimale(c.documento);
    EXPECT_TRUE(r.problemi.empty()) << esadecimale(c.documento);
  }
}

TEST(Conversione, ProblemsAreCountedInCharacters) {
  // After the BOM: "a≠b", a lead byte with no continuation, "(c", an emoji,
  // a C1 control, then a three-byte sequence cut short by "z" and another
  // cut short by the end.
  const std::string doc = BOM_S + "a\xE2\x89\xA0" "b\xC3(c\xF0\x9F\x98\x80\xC2\x85\xE2\x82z\xE2\x82";
  const Conversione r = daUtf8(doc);
  EXPECT_EQ(r.testo, "a\x81" "b\x81(c\x81\x81\x81z\x81");
  struct Atteso {
    size_t posizione, origine;
    char32_t carattere;
    std::string byte;
  };
  const std::vector<Atteso> attesi = {
      {1, 4, 0x2260, "\xE2\x89\xA0"}, {3, 8, NESSUNO, "\xC3"},      {6, 11, 0x1F600, "\xF0\x9F\x98\x80"},
      {7, 15, 0x85, "\xC2\x85"},      {8, 17, NESSUNO, "\xE2\x82"}, {10, 20, NESSUNO, "\xE2\x82"},
  };
  ASSERT_EQ(r.problemi.size(), attesi.size());
  for (size_t i = 0; i < attesi.size(); ++i) {
    const ProblemaConversione& p = r.problemi[i];
    const Atteso& a = attesi[i];
    EXPECT_EQ(p.posizione, a.posizione) << i;
    EXPECT_EQ(p.origine, a.origine) << i;
    EXPECT_EQ(p.carattere, a.carattere) << i;
    EXPECT_EQ(p.malformata(), a.carattere == NESSUNO) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.byte), p.nByte), a.byte) << i;
    EXPECT_EQ(doc.compare(p.origine, p.nByte, a.byte), 0) << i;
    EXPECT_EQ(r.a(a.posizione), &p) << i;
  }
  for (size_t pos : {0u, 2u, 4u, 5u, 9u, 11u, 100u}) EXPECT_EQ(r.a(pos), nullptr) << pos;
}

// Accents written as combining marks (as macOS editors and some input
// methods write them) are composed when a document is read: the same
// Windows-1252 text as the composed form, in UTF-8 with or without a BOM and
// in UTF-16. A mark that composes with nothing stays a problem, as before.
TEST(Composizione, DocumentiConSegniCombinanti) {
  const auto utf16 = [](std::u16string_view t, bool be) {
    std::string r = be ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : t) {
      const char a = static_cast<char>(c & 0xFF), b = static_cast<char>(c >> 8);
      r += be ? b : a;
      r += be ? a : b;
    }
    return r;
  };
  struct Caso {
    const char* nome;
    std::string documento;
    Codifica codifica;
    std::string testo;
    std::vector<char32_t> problemi;  // the characters told, in order
  };
  const std::vector<Caso> casi = {
      {"e and U+0301, no BOM", "Perch" "e\xCC\x81 cos\xC3\xAC", Codifica::Utf8SenzaBom, "Perch\xE9 cos\xEC", {}},
      {"every accent Italian has, with a BOM", BOM_S + "a\xCC\x80 E\xCC\x80 e\xCC\x81 i\xCC\x80 o\xCC\x80 u\xCC\x80",
       Codifica::Utf8ConBom, "\xE0 \xC8 \xE9 \xEC \xF2 \xF9", {}},
      {"two marks that compose in turn: A, ring, acute gives U+01FA", "A\xCC\x8A\xCC\x81", Codifica::Windows1252,
       "\x81", {0x01FA}},
      {"a mark at the start, and after a letter it does not compose with", BOM_S + "\xCC\x81x\xCC\x81",
       Codifica::Utf8ConBom, "\x81x\x81", {0x0301, 0x0301}},
      {"a mark that composes to no Windows-1252 character", BOM_S + "e\xCC\x83", Codifica::Utf8ConBom, "\x81",
       {0x1EBD}},
      {"the mark right after eight ASCII bytes", "abcdefgE\xCC\x80 perch" "e\xCC\x81", Codifica::Utf8SenzaBom,
       "abcdefg\xC8 perch\xE9", {}},
      {"UTF-16 LE", utf16(u"Citt" u"a\u0300\r\n", false), Codifica::Utf16LE, "Citt\xE0\n", {}},
      {"UTF-16 BE", utf16(u"na\u0303o", true), Codifica::Utf16BE, "n\xE3o", {}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // Without a BOM, a document whose only non-ASCII letter composes to no
    // Windows-1252 character is no UTF-8 document of the game's characters.
    EXPECT_EQ(rilevaCodifica(c.documento), c.codifica);
    const Conversione r =
        c.codifica == Codifica::Windows1252 ? daUtf8(c.documento) : convertiDocumento(c.codifica, c.documento);
    EXPECT_EQ(r.testo, c.testo) << esadecimale(r.testo);
    std::vector<char32_t> problemi;
    for (const ProblemaConversione& p : r.problemi) problemi.push_back(p.carattere);
    EXPECT_EQ(problemi, c.problemi);
  }
}

// The table composes every character Windows-1252 holds that has a
// canonical decomposition into a Latin letter and one mark, and no other.
TEST(Composizione, OgniLetteraAccentataDiWindows1252) {
  std::u32string composte;
  for (char32_t c = 'A'; c <= 'z'; ++c)
    for (char32_t m = 0x300; m < 0x370; ++m)
      if (const char32_t k = componi(c, m); k && segnoCheCompone(m) && inWindows1252(k) >= 0) composte += k;
  std::sort(composte.begin(), composte.end());
  EXPECT_EQ(composte,
            U"\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C7\u00C8\u00C9\u00CA\u00CB\u00CC\u00CD\u00CE\u00CF\u00D1"
            U"\u00D2\u00D3\u00D4\u00D5\u00D6\u00D9\u00DA\u00DB\u00DC\u00DD\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5"
            U"\u00E7\u00E8\u00E9\u00EA\u00EB\u00EC\u00ED\u00EE\u00EF\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6\u00F9"
            U"\u00FA\u00FB\u00FC\u00FD\u00FF\u0160\u0161\u0178\u017D\u017E");
  EXPECT_EQ(componi('e', 0x0301), 0xE9u);
  EXPECT_EQ(componi('x', 0x0301), 0u);
  EXPECT_FALSE(segnoCheCompone('e'));
  // No mark lies below U+0300 nor among the punctuation from U+2000 to
  // U+203F: the PO reader crosses those characters without decoding them.
  for (char32_t c = 0; c < 0x300; ++c) EXPECT_FALSE(segnoCheCompone(c)) << static_cast<uint32_t>(c);
  for (char32_t c = 0x2000; c <= 0x203F; ++c) EXPECT_FALSE(segnoCheCompone(c)) << static_cast<uint32_t>(c);
}

// The same on UTF-8 text as a PO file holds it: composed, and untouched
// (no copy) when there is nothing to compose.
TEST(Composizione, TestoUtf8) {
  const std::vector<std::pair<std::string, std::string>> casi = {
      {"caffe\xCC\x80 e\xCC\x81 \xE2\x80\x9D", "caff\xC3\xA8 \xC3\xA9 \xE2\x80\x9D"},
      {"\xCC\x81" "a\xFF" "a\xCC\x80", "\xCC\x81" "a\xFF\xC3\xA0"},  // a mark alone, a byte that is no UTF-8
      {"0123456789abcdefU\xCC\x88" "ber", "0123456789abcdef\xC3\x9C" "ber"},
  };
  for (const auto& [da, atteso] : casi) {
    std::string out = "x";
    ASSERT_TRUE(componiUtf8(da, out)) << esadecimale(da);
    EXPECT_EQ(out, atteso) << esadecimale(out);
  }
  for (const std::string t : {"", "caff\xC3\xA8", "x\xCC\x81", "\xCC\x81"}) {
    std::string out = "x";
    EXPECT_FALSE(componiUtf8(t, out)) << esadecimale(t);
    EXPECT_EQ(out, "x");
  }
}

TEST(Conversione, TheStandInIsNoTextOfTheTable) {
  for (std::string_view t : tbl) EXPECT_EQ(t.find(SOSTITUTO), std::string_view::npos) << t;
  EXPECT_EQ(daWindows1252(static_cast<uint8_t>(SOSTITUTO)), NESSUNO);
}

TEST(FormeVicine, WhatTheTableLacksAndWhatToWrite) {
  // The one-character texts of the table: what a document can hold as itself.
  std::set<unsigned char> scrivibili;
  for (std::string_view t : tbl)
    if (t.size() == 1) scrivibili.insert(static_cast<unsigned char>(t[0]));

  const std::vector<std::pair<char32_t, std::string>> casi = {
      {0x2026, "..."}, {0x2014, "-"},     {0x2013, "-"},  {0x2019, "'"},  {0x2018, "'"},
      {0x201C, "\x94"}, {0x00AB, "\x94"}, {0x00BB, "\x94"}, {U'"', "\x94"}, {0x00F2, "o'"},
      {0x00EC, "i'"},  {0x00D2, "O'"},    {0x00CC, "I'"}, {0x00D9, "U'"},
  };
  for (const auto& [c, testo] : casi) {
    const FormaVicina* f = formaVicina(c);
    ASSERT_NE(f, nullptr) << std::hex << uint32_t(c);
    EXPECT_EQ(f->testo, testo) << std::hex << uint32_t(c);
    // The character itself cannot be written, its nearest form can.
    const int b = inWindows1252(c);
    EXPECT_TRUE(b < 0 || !scrivibili.count(static_cast<unsigned char>(b))) << std::hex << uint32_t(c);
    for (unsigned char x : f->testo) EXPECT_TRUE(scrivibili.count(x)) << std::hex << uint32_t(c);
    // The console shows no letter beyond ASCII but "è", and no mark but the
    // closing quote, given with its Alt code for a console that lacks it.
    const std::string consiglio = f->consiglio;
    for (size_t i = 0; i < consiglio.size(); ++i) {
      if (consiglio.compare(i, 2, "\xC3\xA8") == 0) ++i;
      else if (consiglio.compare(i, 14, "\xE2\x80\x9D (Alt+0148)") == 0) i += 13;
      else EXPECT_LT(static_cast<unsigned char>(consiglio[i]), 0x80) << consiglio;
    }
  }
  // Letters and marks the table has need none.
  for (char32_t c : std::vector<char32_t>{U'a', U'\'', 0xE8, 0xE0, 0xF9, 0xC8, 0x201D})
    EXPECT_EQ(formaVicina(c), nullptr) << std::hex << uint32_t(c);
}

TEST(Nomi, OfTheEncodings) {
  EXPECT_STREQ(nomeCodifica(Codifica::Windows1252), "Windows-1252");
  EXPECT_STREQ(nomeCodifica(Codifica::Utf8ConBom), "UTF-8 con BOM");
  EXPECT_STREQ(nomeCodifica(Codifica::Utf8SenzaBom), "UTF-8 senza BOM");
}

// The tests on eight bytes at a time say of a word exactly what a look at
// each of its bytes says: on words of the bytes at the edges of each test
// (0x00, 0x1F, 0x20, 0x7F, 0x80, 0xFF and the bytes looked for), mixed at
// random, and in every position.
TEST(OttoByte, ComeUnByteAllaVolta) {
  const unsigned char scelti[] = {0x00, 0x01, 0x1F, 0x20, 0x21, '\n', '\r', '"', '\\', '<', '{', '}',
                                  'a',  0x7E, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xE8, 0xFE, 0xFF};
  std::mt19937 caso(12345);
  for (int giro = 0; giro < 200000; ++giro) {
    char b[8];
    // Mostly one byte that stands out among plain ones, as in real text.
    const unsigned char comune = scelti[caso() % sizeof scelti];
    for (char& c : b) c = static_cast<char>(caso() % 4 ? comune : scelti[caso() % sizeof scelti]);
    const uint64_t w = otto::leggi(b);
    bool zero = false, alti = false, sotto20 = false, sotto80 = false, virgolette = false, a = false;
    for (const char c : b) {
      const unsigned char u = static_cast<unsigned char>(c);
      zero |= u == 0;
      alti |= u >= 0x80;
      sotto20 |= u < 0x20;
      sotto80 |= u < 0x80;
      virgolette |= c == '"';
      a |= c == 'a';
    }
    ASSERT_EQ(otto::zero(w) != 0, zero) << giro;
    ASSERT_EQ(otto::alti(w) != 0, alti) << giro;
    ASSERT_EQ(otto::sotto(w, 0x20) != 0, sotto20) << giro;
    ASSERT_EQ(otto::sotto(w, 0x80) != 0, sotto80) << giro;
    ASSERT_EQ(otto::con(w, '"') != 0, virgolette) << giro;
    ASSERT_EQ(otto::con(w, 'a') != 0, a) << giro;
  }
}

}  // namespace
