// PO files: the reader (entries, places of characters, problems told where
// they are), the writer (gettext's own layout, read back the same), and the
// files going through the real gettext tools, polib and the Translate
// Toolkit's CSV converters, when they are installed.

#include "formato/sintassi_po.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formato/codifica.h"
#include "support/fixture.h"
#include "support/strumenti.h"

using namespace vl2dump;
using namespace std::string_literals;

namespace {

// A string with its controls, backslashes and quotation marks escaped, the
// rest as it is.
std::string esc(std::string_view t) {
  std::string r;
  for (const char b : t) {
    if (b == '\n') r += "\\n";
    else if (b == '\t') r += "\\t";
    else if (b == '\\') r += "\\\\";
    else if (b == '"') r += "\\\"";
    else if (static_cast<unsigned char>(b) < 0x20 || b == 0x7F) {
      char s[8];
      std::snprintf(s, sizeof s, "\\x%02X", static_cast<unsigned char>(b));
      r += s;
    } else {
      r += b;
    }
  }
  return r;
}

// An entry in one line: its first line, comments, flags and strings.
std::string descrivi(const VocePo& v) {
  std::string d = std::to_string(v.riga) + ":";
  for (const std::string& c : v.commenti) d += " #[" + c + "]";
  for (const std::string& c : v.estratti) d += " #.[" + c + "]";
  for (const std::string& c : v.riferimenti) d += " #:[" + c + "]";
  for (const std::string& c : v.flag) d += " #,[" + c + "]";
  const auto stringa = [&](const char* nome, const StringaPo& s) {
    if (s.presente) d += " "s + nome + "\"" + esc(s.testo) + "\"";
  };
  stringa("ctxt", v.msgctxt);
  stringa("id", v.msgid);
  stringa("pl", v.msgidPlurale);
  stringa("str", v.msgstr);
  for (size_t i = 0; i < v.msgstrPlurali.size(); ++i)
    stringa(("str[" + std::to_string(i) + "]").c_str(), v.msgstrPlurali[i]);
  return d;
}

std::vector<std::string> descrivi(const FilePo& f) {
  std::vector<std::string> r;
  for (const VocePo& v : f.voci) r.push_back(descrivi(v));
  return r;
}

// The problems as "line:column: message".
std::vector<std::string> errori(const FilePo& f) {
  std::vector<std::string> r;
  for (const ErrorePo& e : f.errori)
    r.push_back(std::to_string(e.luogo.riga) + ":" + std::to_string(e.luogo.colonna) + ": " + e.messaggio);
  return r;
}

std::pair<size_t, size_t> rc(LuogoPo l) { return {l.riga, l.colonna}; }

// --- Reading ----------------------------------------------------------------

TEST(PoLettura, Voci) {
  struct Caso {
    const char* nome;
    std::string file;
    std::vector<std::string> voci;
  };
  const std::vector<Caso> casi = {
      {"every kind of comment, references split at blanks, flags at commas",
       "# Traduzione di prova\n#  due spazi\n#\n#x\n#. nota\n#.\n#: scena01:12  scena01:40\n#:scena02:3\n"
       "#, fuzzy, no-wrap\n#,c-format,,range: 1..3\nmsgctxt \"stanza 1\"\nmsgid \"Ciao\"\nmsgstr \"Hello\"\n",
       {"1: #[Traduzione di prova] #[ due spazi] #[] #[x] #.[nota] #.[] #:[scena01:12] #:[scena01:40] "
        "#:[scena02:3] #,[fuzzy] #,[no-wrap] #,[c-format] #,[range: 1..3] ctxt\"stanza 1\" id\"Ciao\" str\"Hello\""}},
      {"header and plural forms",
       "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
       "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
       "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d file\"\nmsgstr[1] \"%d file\"\n",
       {"1: id\"\" str\"Content-Type: text/plain; charset=UTF-8\\nPlural-Forms: nplurals=2; plural=(n != 1);\\n\"",
        "6: id\"%d file\" pl\"%d files\" str[0]\"%d file\" str[1]\"%d file\""}},
      {"strings over several lines; entries without a blank line, a blank line inside one",
       "msgid \"\"\n\"prima\\n\"\n\"seconda\"\nmsgstr \"x\"\n\"y\"\nmsgid \"senza riga vuota\"\n\n"
       "msgstr \"riga vuota in mezzo\"\nmsgctxt \"c\"\nmsgid \"\"\nmsgstr \"\"\n",
       {"1: id\"prima\\nseconda\" str\"xy\"", "6: id\"senza riga vuota\" str\"riga vuota in mezzo\"",
        "9: ctxt\"c\" id\"\" str\"\""}},
      {"every escape",
       R"(msgid "\n\t\r\a\b\f\v\\\"\'\?|\101\0\7\60a|\x41\x4a\x004B|\303\250\xC3\xA8|\1234")"
       "\nmsgstr \"\"\n",
       {"1: id\"\\n\\t\\x0D\\x07\\x08\\x0C\\x0B\\\\\\\"'?|A\\x00\\x070a|AJK|èè|S4\" str\"\""}},
      {"obsolete entries and previous texts left out, with their comments",
       "msgid \"vivo\"\nmsgstr \"vivo\"\n\n#, fuzzy\n#~| msgid \"vecchio\"\n#~ msgid \"morto\"\n#~ msgstr \"morto\"\n\n"
       "# del prossimo\n#| msgid \"prima\"\n#, fuzzy\nmsgid \"dopo\"\nmsgstr \"dopo\"\n\n#~ msgid \"altro\"\n"
       "#~ msgstr \"\"\n",
       {"1: id\"vivo\" str\"vivo\"", "9: #[del prossimo] #,[fuzzy] id\"dopo\" str\"dopo\""}},
      {"CR LF line ends after a BOM",
       "\xEF\xBB\xBF# c\r\nmsgid \"a\"\r\nmsgstr \"b\"\r\n\r\nmsgid \"c\"\r\nmsgstr \"\"\r\n\"d\"\r\n",
       {"1: #[c] id\"a\" str\"b\"", "5: id\"c\" str\"d\""}},
      {"a CR alone as the line end, no line end at the close",
       "msgid \"a\"\rmsgstr \"b\"\r\rmsgid \"c\"\rmsgstr \"\"\r\"d\"",
       {"1: id\"a\" str\"b\"", "4: id\"c\" str\"d\""}},
      {"spaces and tabs around the words, a raw tab in a string",
       "  msgid\t \"a\tb\"  \n\tmsgstr  \"b\"\t\n msgid \"c\"\nmsgid_plural\"cc\"\nmsgstr [ 0 ] \"x\"\n"
       "msgstr[1]\"y\"\n",
       {"1: id\"a\\tb\" str\"b\"", "3: id\"c\" pl\"cc\" str[0]\"x\" str[1]\"y\""}},
      {"repeated pairs are all kept",
       "msgid \"a\"\nmsgstr \"1\"\n\nmsgid \"a\"\nmsgstr \"2\"\n",
       {"1: id\"a\" str\"1\"", "4: id\"a\" str\"2\""}},
      {"an empty file", "", {}},
      {"comments with no entry", "# solo\n#, fuzzy\n\n", {}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const FilePo f = leggiPo(c.file);
    EXPECT_EQ(errori(f), std::vector<std::string>{});
    EXPECT_EQ(descrivi(f), c.voci);
  }
}

// The place of each byte of a string: after a BOM, an "è" (two bytes, one
// column), escapes of several characters, on continuation lines, and the
// place just after the last quote.
TEST(PoLettura, Luoghi) {
  const std::string file =
      "\xEF\xBB\xBFmsgid \"è\tx\\ny\"\r\n"  // line 1
      "msgstr \"\"\r\n"                     // line 2
      "\"\\x41\\101è\"\r\n"                 // line 3
      "  \"z\"   \r\n"                      // line 4
      "\r\n"
      "msgctxt \"àà\\\"\"\n"  // line 6
      "msgid \"k\"\n"
      "msgid_plural \"kk\"\n"
      "msgstr[0] \"\"\n"  // line 9
      "msgstr[1] \"é\"\n";
  const FilePo f = leggiPo(file);
  ASSERT_EQ(errori(f), std::vector<std::string>{});
  ASSERT_EQ(f.voci.size(), 2u);
  const VocePo& a = f.voci[0];
  const VocePo& b = f.voci[1];
  struct Caso {
    const StringaPo& s;
    size_t byte;
    std::pair<size_t, size_t> luogo;
  };
  const std::vector<Caso> casi = {
      {a.msgid, 0, {1, 8}},
      {a.msgid, 1, {1, 8}},
      {a.msgid, 2, {1, 9}},
      {a.msgid, 3, {1, 10}},
      {a.msgid, 4, {1, 11}},
      {a.msgid, 5, {1, 13}},
      {a.msgid, 6, {1, 15}},
      {a.msgstr, 0, {3, 2}},
      {a.msgstr, 1, {3, 6}},
      {a.msgstr, 2, {3, 10}},
      {a.msgstr, 3, {3, 10}},
      {a.msgstr, 4, {4, 4}},
      {a.msgstr, 5, {4, 6}},
      {b.msgctxt, 0, {6, 10}},
      {b.msgctxt, 2, {6, 11}},
      {b.msgctxt, 4, {6, 12}},
      {b.msgctxt, 5, {6, 15}},
      {b.msgstrPlurali[0], 0, {9, 13}},
      {b.msgstrPlurali[1], 2, {10, 14}},
  };
  EXPECT_EQ(a.msgid.testo, "è\tx\ny");
  EXPECT_EQ(a.msgstr.testo, "AAèz");
  EXPECT_EQ(b.msgctxt.testo, "àà\"");
  for (const Caso& c : casi) {
    ASSERT_LE(c.byte, c.s.testo.size()) << c.s.testo;
    EXPECT_EQ(rc(c.s.luogo(c.byte)), c.luogo) << c.s.testo << " byte " << c.byte;
  }
  EXPECT_EQ(rc(a.msgid.parola), std::make_pair(size_t{1}, size_t{1}));
  EXPECT_EQ(rc(a.msgstr.parola), std::make_pair(size_t{2}, size_t{1}));
  EXPECT_EQ(rc(b.msgidPlurale.parola), std::make_pair(size_t{8}, size_t{1}));
  EXPECT_EQ(rc(b.msgstrPlurali[1].parola), std::make_pair(size_t{10}, size_t{1}));
  EXPECT_EQ(b.riga, 6u);
  // Just after the last line end, whatever the line ends; a last line
  // without one is still a line of the file.
  EXPECT_EQ(rc(f.fine), std::make_pair(size_t{11}, size_t{1}));
  EXPECT_EQ(rc(leggiPo("msgid \"a\"\rmsgstr \"\"\r").fine), std::make_pair(size_t{3}, size_t{1}));
  EXPECT_EQ(rc(leggiPo("msgid \"a\"\r\nmsgstr \"\"").fine), std::make_pair(size_t{2}, size_t{1}));
  EXPECT_EQ(rc(leggiPo("").fine), std::make_pair(size_t{1}, size_t{1}));
}

// Long runs of plain ASCII are read eight bytes at a time: the places must
// come out the same across such runs, the characters of two or more bytes,
// tabs and escapes between them, and a control character after them.
TEST(PoLettura, LuoghiNeiTestiLunghi) {
  const std::vector<std::string> pezzi = {"abcdefghijklmnop", "é",  "0123456789", "\t", "ABCDEFGHIJ", "\\n",
                                          "klmnopqrstu",      "\\\"", "vwxyz1234567", "ü", "fine"};
  std::string corpo, atteso;
  std::vector<size_t> colonne;  // the column each byte of the text comes from
  size_t colonna = 8;           // after `msgid "`
  for (const std::string& p : pezzi) {
    corpo += p;
    if (p[0] == '\\') {
      atteso += p[1] == 'n' ? '\n' : p[1];
      colonne.push_back(colonna);
      colonna += 2;
      continue;
    }
    for (size_t i = 0; i < p.size(); ++colonna) {
      const size_t n = static_cast<unsigned char>(p[i]) < 0x80 ? 1 : 2;
      for (size_t k = 0; k < n; ++k, ++i) {
        atteso += p[i];
        colonne.push_back(colonna);
      }
    }
  }
  const FilePo f = leggiPo("msgid \"" + corpo + "\"\nmsgstr \"\"\n");
  ASSERT_EQ(errori(f), std::vector<std::string>{});
  ASSERT_EQ(f.voci.size(), 1u);
  const StringaPo& s = f.voci[0].msgid;
  ASSERT_EQ(s.testo, atteso);
  for (size_t i = 0; i < colonne.size(); ++i) EXPECT_EQ(rc(s.luogo(i)), std::make_pair(size_t{1}, colonne[i])) << i;
  EXPECT_EQ(rc(s.luogo(atteso.size())), std::make_pair(size_t{1}, colonna + 1));

  const FilePo g = leggiPo("msgid \"abcdefghijklmnopqrs\x01tuv\"\nmsgstr \"\"\n");
  ASSERT_EQ(g.errori.size(), 1u);
  EXPECT_EQ(rc(g.errori[0].luogo), std::make_pair(size_t{1}, size_t{27}));
  EXPECT_EQ(g.voci[0].msgid.testo, "abcdefghijklmnopqrstuv");
}

// In a line that is all UTF-8 the characters of two, three and four bytes
// are counted a word at a time too: words that begin or end inside such a
// character, and a control character or an escape right after them, must
// keep the columns one character each. A line with a byte that is no UTF-8
// (told once) still gives its places, and an escape that makes no UTF-8
// with the text around it is still told.
TEST(PoLettura, LuoghiTraCaratteriDiPiuByte) {
  for (const std::string& prima : {std::string(), std::string("x"), std::string("xy"), std::string("xyz")}) {
    const std::vector<std::string> pezzi = {prima, "éééé", "a€€€b", "\\t", "𝄞𝄞", "àèìòù0123456", "\\x41", "€", "z"};
    std::string corpo, atteso;
    std::vector<size_t> colonne;
    size_t colonna = 8;  // after `msgid "`
    for (const std::string& p : pezzi) {
      corpo += p;
      if (p.starts_with("\\")) {
        atteso += p[1] == 't' ? '\t' : 'A';
        colonne.push_back(colonna);
        colonna += p.size();
        continue;
      }
      for (size_t i = 0; i < p.size(); ++colonna) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        for (size_t k = 0; k < n; ++k, ++i) {
          atteso += p[i];
          colonne.push_back(colonna);
        }
      }
    }
    const FilePo f = leggiPo("msgid \"" + corpo + "\x01\"\nmsgstr \"\"\n");
    ASSERT_EQ(errori(f), std::vector<std::string>{"1:" + std::to_string(colonna) +
                                                  ": carattere di controllo U+0001 in una stringa: scrivilo come "
                                                  "sequenza con la barra \\ (come \\n, \\t, \\r)"})
        << prima;
    const StringaPo& s = f.voci[0].msgid;
    ASSERT_EQ(s.testo, atteso);
    for (size_t i = 0; i < colonne.size(); ++i)
      EXPECT_EQ(rc(s.luogo(i)), std::make_pair(size_t{1}, colonne[i])) << prima << " byte " << i;
    EXPECT_EQ(rc(s.luogo(atteso.size())), std::make_pair(size_t{1}, colonna + 2)) << prima;
  }

  // The file's only bad byte is on line 1: line 2 is read the quick way.
  const FilePo g = leggiPo("# caff\xE8\nmsgid \"ééééé€x\"\nmsgstr \"ok\\xC3\"\n");
  ASSERT_EQ(errori(g).size(), 2u);
  EXPECT_EQ(errori(g)[0].substr(0, 5), "1:7: ");
  EXPECT_EQ(errori(g)[1].substr(0, 6), "3:11: ");
  EXPECT_EQ(rc(g.voci[0].msgid.luogo(13)), std::make_pair(size_t{2}, size_t{14}));
}

// An entry copied (or a copy assigned over another string) keeps every place
// of its strings, those of a string of more lines and escapes too (kept
// apart from the string's own fields).
TEST(PoLettura, CopiaConILuoghi) {
  const FilePo f = leggiPo("msgid \"\"\n\"uno\\n\"\n  \"due \\x41 tré\"\nmsgstr \"x\"\n");
  ASSERT_EQ(errori(f), std::vector<std::string>{});
  const StringaPo& s = f.voci[0].msgid;
  const VocePo copia = f.voci[0];
  StringaPo assegnata = stringaPo("altro");
  assegnata = s;
  for (size_t i = 0; i <= s.testo.size(); ++i) {
    EXPECT_EQ(rc(copia.msgid.luogo(i)), rc(s.luogo(i))) << i;
    EXPECT_EQ(rc(assegnata.luogo(i)), rc(s.luogo(i))) << i;
  }
  EXPECT_EQ(rc(s.luogo(4)), std::make_pair(size_t{3}, size_t{4}));
  EXPECT_EQ(rc(s.luogo(8)), std::make_pair(size_t{3}, size_t{8}));
  EXPECT_EQ(rc(s.luogo(s.testo.size())), std::make_pair(size_t{3}, size_t{17}));
}

// A file saved in the 8-bit charset its header declares (msgconv -t CP1252,
// an old Windows tool) is read in it, as gettext reads it: the same text as
// in UTF-8, each byte one column. Accents written as combining marks are
// composed before reading.
TEST(PoLettura, CharsetEAccenti) {
  const auto file = [](const std::string& charset, const std::string& testo) {
    return "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" + charset + "\\n\"\n\nmsgid \"" + testo +
           "\"\nmsgstr \"" + testo + "\\q\"\n";
  };
  struct Caso {
    std::string charset, testo, utf8;
  };
  const std::vector<Caso> casi = {
      {"CP1252", "Perch\xE9 \x80 \x94x\x94", "Perch\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Dx\xE2\x80\x9D"},
      {"windows-1252", "\x9C\x9F", "\xC5\x93\xC5\xB8"},
      {"ISO-8859-1", "Citt\xE0 \xA4", "Citt\xC3\xA0 \xC2\xA4"},
      {"latin1", "\xE8", "\xC3\xA8"},
      {"ISO-8859-15", "\xA4 \xBD \xE8", "\xE2\x82\xAC \xC5\x93 \xC3\xA8"},
      {"UTF-8", "Perche\xCC\x81 cosi\xCC\x80", "Perch\xC3\xA9 cos\xC3\xAC"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.charset);
    const FilePo f = leggiPo(file(c.charset, c.testo));
    ASSERT_EQ(f.voci.size(), 2u);
    EXPECT_EQ(f.voci[1].msgid.testo, c.utf8);
    // The one problem (the \q put there), at the column of the file's bytes
    // (a letter and its combining mark take one).
    ASSERT_EQ(f.errori.size(), 1u);
    const size_t colonna = 9 + c.testo.size() - (c.charset == "UTF-8" ? 4 : 0);
    EXPECT_EQ(f.errori[0].luogo, (LuogoPo{5, colonna})) << f.errori[0].messaggio;
    EXPECT_FALSE(f.charsetIlleggibile);
  }
  // A byte Windows-1252 leaves undefined is told where it is.
  const FilePo g = leggiPo(file("CP1252", "a\x81"));
  ASSERT_FALSE(g.errori.empty());
  EXPECT_EQ(g.errori[0].luogo, (LuogoPo{4, 9}));
  EXPECT_TRUE(g.errori[0].messaggio.starts_with("byte 81 non valido")) << g.errori[0].messaggio;
}

// Each broken input: its problems where they are, in order, and the entries
// read around them.
TEST(PoLettura, Errori) {
  struct Caso {
    const char* nome;
    std::string file;
    std::vector<std::string> errori;  // "line:column: start of the message"
    std::vector<std::string> msgid;   // the msgid of every entry kept
  };
  const std::string buona = "\n\nmsgid \"ok\"\nmsgstr \"ok\"\n";  // an entry after the problem, lines 3-4
  const std::vector<Caso> casi = {
      {"string not closed",
       "msgid \"abc\nmsgstr \"x\"" + buona,
       {"1:7: stringa non chiusa: manca la \" finale"},
       {"abc", "ok"}},
      {"a quotation mark escaped at the close",
       "msgid \"abc\\\"\nmsgstr \"x\"" + buona,
       {"1:7: stringa non chiusa"},
       {"abc\"", "ok"}},
      {"unknown escape, the string read on",
       "msgid \"a\\qb\\è\"\nmsgstr \"x\"" + buona,
       {"1:9: sequenza con la barra \\ non valida \\q:", "1:12: sequenza con la barra \\ non valida \\è:"},
       {"ab", "ok"}},
      {"\\x without digits",
       "msgid \"\\xg\"\nmsgstr \"x\"" + buona,
       {"1:8: sequenza con la barra \\ non valida \\x:"},
       {"g", "ok"}},
      {"escapes past a byte",
       "msgid \"\\400\\x100\"\nmsgstr \"x\"" + buona,
       {"1:8: sequenza con la barra \\ fuori intervallo \\400",
        "1:12: sequenza con la barra \\ fuori intervallo \\x100"},
       {"", "ok"}},
      {"raw controls",
       "msgid \"a\x01"
       "b\"\nmsgstr \"\x1b\"" +
           buona,
       {"1:9: carattere di controllo U+0001", "2:9: carattere di controllo U+001B"},
       {"ab", "ok"}},
      {"text after the closing quote",
       "msgid \"a\" b\nmsgstr \"x\"  \"y\"" + buona,
       {"1:11: testo dopo la \" finale", "2:13: testo dopo la \" finale"},
       {"a", "ok"}},
      {"a string with no keyword: at the start, after a comment, after a blank line",
       "\"x\"\n# c\n\"y\"\nmsgid \"a\"\nmsgstr \"b\"\n\n  \"z\"" + buona,
       {"1:1: stringa senza parola chiave", "3:1: stringa senza parola chiave", "7:3: stringa senza parola chiave"},
       {"a", "ok"}},
      {"keywords without their string; the string on the next line still read",
       "msgid\n\"a\"\nmsgstr x" + buona,
       {"1:6: manca la stringa dopo msgid", "3:8: dopo msgstr serve una stringa tra virgolette"},
       {"a", "ok"}},
      {"msgstr without msgid, msgctxt without msgid",
       "msgstr \"x\"\n\"y\"\nmsgctxt \"c\"\n# c" + buona,
       {"1:1: msgstr senza msgid", "3:1: msgctxt senza msgid"},
       {"ok"}},
      {"msgid without msgstr: before another msgid, a comment, the end",
       "msgid \"a\"\nmsgid \"b\"\n# c\nmsgid_plural \"p\"\nmsgid \"c\"\nmsgid_plural \"cc\"\n\n",
       {"1:1: voce senza msgstr", "2:1: voce senza msgstr", "4:1: msgid_plural senza msgid",
        "5:1: voce senza traduzione: dopo msgid_plural"},
       {"a", "b", "c"}},
      {"repeated keywords, their strings dropped",
       "msgctxt \"a\"\nmsgctxt \"b\"\n\"bb\"\nmsgid \"x\"\nmsgid_plural \"y\"\nmsgid_plural \"z\"\nmsgstr[0] \"0\"\n"
       "msgstr[0] \"00\"\nmsgstr[1] \"1\"" +
           buona,
       {"2:1: msgctxt ripetuto", "6:1: msgid_plural ripetuto", "8:1: msgstr[0] ripetuto"},
       {"x", "ok"}},
      {"msgstr twice", "msgid \"x\"\nmsgstr \"a\"\nmsgstr \"b\"" + buona, {"3:1: msgstr ripetuto"}, {"x", "ok"}},
      {"plural forms out of place",
       "msgid \"x\"\nmsgid_plural \"y\"\nmsgstr \"a\"\nmsgstr[1] \"b\"\n\nmsgid \"z\"\nmsgstr[0] \"a\"\n\n"
       "msgid \"w\"\nmsgstr \"a\"\nmsgstr[0] \"b\"\nmsgid_plural \"c\"\n\nmsgid \"v\"\nmsgstr[x] \"a\"" +
           buona,
       {"3:1: msgstr in una voce con msgid_plural", "4:1: msgstr[1] fuori ordine: dopo msgid_plural viene msgstr[0]",
        "7:1: msgstr[0] senza msgid_plural", "11:1: msgstr[0] insieme a msgstr", "12:1: msgid_plural dopo msgstr",
        "15:1: indice non valido dopo msgstr"},
       {"x", "z", "w", "v", "ok"}},
      {"an unknown line, with the strings under it",
       "msgid \"a\"\nmsgsrt \"b\"\n\"c\"\nmsgstr \"d\"" + buona,
       {"2:1: riga non riconosciuta"},
       {"a", "ok"}},
      {"bytes that are not UTF-8, told once a line",
       "# caff\xE8\nmsgid \"caff\xE8 \xE8\"\nmsgstr \"\xC3\"" + buona,
       {"1:7: byte E8 non valido in UTF-8", "2:12: byte E8 non valido in UTF-8", "3:9: byte C3 non valido in UTF-8"},
       {"caff\xE8 \xE8", "ok"}},
      {"escapes that make no UTF-8",
       "msgid \"caff\\xE8\"\nmsgstr \"\\303\\303\"" + buona,
       {"1:12: le sequenze con la barra \\ (come \\xC3) danno un carattere UTF-8 non valido",
        "2:9: le sequenze con la barra \\ (come \\xC3) danno un carattere UTF-8 non valido"},
       {"caff\xE8", "ok"}},
      {"a charset the reader does not read, told at its name as the only problem",
       "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: x\\n\"\n\"Content-Type: text/plain; charset=KOI8-R\\n\"" +
           buona + "msgid \"\xE4\xC1\"\nmsgstr \"\"\n",
       {"4:36: il file dichiara charset=KOI8-R, che VL2dump non legge (legge UTF-8, Windows-1252, ISO-8859-1 e "
        "ISO-8859-15): salvalo con la codifica UTF-8, con charset=UTF-8 nell'intestazione, o convertilo con msgconv "
        "-t UTF-8"},
       {"", "ok", "\xE4\xC1"}},
      {"line numbers with CR LF and a CR alone",
       "msgid \"a\"\r\nmsgstr \"b\"\r\rmsgid \"c\\q\"\r\nmsgstr \"\"",
       {"4:9: sequenza con la barra \\ non valida \\q"},
       {"a", "c"}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const FilePo f = leggiPo(c.file);
    const std::vector<std::string> e = errori(f);
    ASSERT_EQ(e.size(), c.errori.size()) << ::testing::PrintToString(e);
    for (size_t i = 0; i < e.size(); ++i) EXPECT_TRUE(e[i].starts_with(c.errori[i])) << e[i];
    std::vector<std::string> msgid;
    for (const VocePo& v : f.voci) msgid.push_back(v.msgid.testo);
    EXPECT_EQ(msgid, c.msgid);
  }
}

// Whatever a file is cut to or broken into, the reader keeps its promises:
// no throw, no read out of bounds (the sanitizer build sees those), a place
// for every byte of every string, a place inside the file and a UTF-8
// message for every problem.
TEST(PoLettura, FileTroncatiEGuasti) {
  const std::string modello =
      "\xEF\xBB\xBF# c\r\n#, fuzzy\nmsgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "#~ msgid \"x\"\nmsgctxt \"è\\t\\101\\x4a\"\nmsgid \"a\\n\"\n\"b\\\\\"\nmsgid_plural \"p\"\n"
      "msgstr[0] \"\\303\\250\"\nmsgstr[1] \"q\"\r\"r\"\n";
  const auto controlla = [](const std::string& file) {
    const FilePo f = leggiPo(file);
    size_t righe = 1;
    for (size_t i = 0; i < file.size(); ++i)
      righe += file[i] == '\n' || (file[i] == '\r' && (i + 1 == file.size() || file[i + 1] != '\n'));
    for (const VocePo& v : f.voci) {
      std::vector<const StringaPo*> s = {&v.msgctxt, &v.msgid, &v.msgidPlurale, &v.msgstr};
      for (const StringaPo& p : v.msgstrPlurali) s.push_back(&p);
      for (const StringaPo* p : s)
        if (p->presente)
          for (size_t i = 0; i <= p->testo.size(); ++i) {
            ASSERT_GE(p->luogo(i).riga, 1u) << esc(file);
            ASSERT_LE(p->luogo(i).riga, righe) << esc(file);
            ASSERT_GE(p->luogo(i).colonna, 1u) << esc(file);
          }
    }
    for (const ErrorePo& e : f.errori) {
      ASSERT_GE(e.luogo.riga, 1u) << esc(file);
      ASSERT_LE(e.luogo.riga, righe) << esc(file);
      ASSERT_GE(e.luogo.colonna, 1u) << esc(file);
      for (size_t i = 0; i < e.messaggio.size();) {
        const size_t n = static_cast<unsigned char>(e.messaggio[i]) < 0x80 ? 1 : sequenzaUtf8(e.messaggio, i);
        ASSERT_NE(n, 0u) << e.messaggio;
        i += n;
      }
    }
  };
  ASSERT_TRUE(leggiPo(modello).errori.empty()) << ::testing::PrintToString(errori(leggiPo(modello)));
  for (size_t n = 0; n <= modello.size(); ++n) controlla(modello.substr(0, n));
  for (size_t i = 0; i < modello.size(); ++i)
    for (const char b : {'"', '\\', '\n', '\r', '#', '\x80', '\xC3', '\0'}) {
      std::string guasto = modello;
      guasto[i] = b;
      controlla(guasto);
    }
}

// What the import's reading keeps of a file, and the same taken from the
// entries leggiPo reads, in one line each: the two must agree on every
// file, whether the import reads an entry at once or line by line.
std::vector<std::string> comeImporto(std::string_view file, size_t vociAttese) {
  const FilePoLetto l = leggiPoPerImporto(file, vociAttese);
  std::vector<std::string> r = errori(l.file);
  for (const ErrorePo& e : l.file.errori) r.push_back("voce " + e.voce);
  r.push_back("fine " + std::to_string(l.file.fine.riga) + (l.file.charsetIlleggibile ? " illeggibile" : ""));
  const std::string_view testi = l.tuttiITesti();
  for (const VoceLetta& v : l.voci) {
    const auto luogo = [](LuogoPo x) { return std::to_string(x.riga) + "." + std::to_string(x.colonna); };
    std::string d = std::to_string(v.riga) + (v.contesto ? " ctxt@" + luogo(v.parolaContesto) : "") +
                    (v.plurale ? " pl@" + luogo(v.parolaPlurale) : "") + (v.fuzzy ? " fuzzy" : "") +
                    (v.intestazione ? " intestazione" : "") + " id@" + luogo(v.parolaId) + " str@" +
                    luogo(v.parolaStr) + " [" + esc(l.testo(v.msgctxt)) + "][" + esc(l.testo(v.msgid)) + "][" +
                    esc(l.testo(v.msgstr.testo)) + "]";
    ContatoPo contato;
    for (size_t i = 0; i <= v.msgstr.testo.dim; ++i)
      d += " " + luogo(luogoMsgstr(testi, l.tappe, v.msgstr, i, contato));
    for (size_t i = 0; i < v.riferimenti; ++i) d += " #:" + l.riferimenti[v.primoRiferimento + i];
    r.push_back(d);
  }
  return r;
}

std::vector<std::string> comeLettura(std::string_view file) {
  const FilePo f = leggiPo(file, false);
  std::vector<std::string> r = errori(f);
  for (const ErrorePo& e : f.errori) r.push_back("voce " + e.voce);
  r.push_back("fine " + std::to_string(f.fine.riga) + (f.charsetIlleggibile ? " illeggibile" : ""));
  for (const VocePo& v : f.voci) {
    const auto luogo = [](LuogoPo x) { return std::to_string(x.riga) + "." + std::to_string(x.colonna); };
    std::string d = std::to_string(v.riga) + (v.msgctxt.presente ? " ctxt@" + luogo(v.msgctxt.parola) : "") +
                    (v.msgidPlurale.presente ? " pl@" + luogo(v.msgidPlurale.parola) : "") +
                    (v.haFlag("fuzzy") ? " fuzzy" : "") + (v.intestazione() ? " intestazione" : "") + " id@" +
                    luogo(v.msgid.parola) + " str@" + luogo(v.msgstr.parola) + " [" + esc(v.msgctxt.testo) + "][" +
                    esc(v.msgid.testo) + "][" + esc(v.msgstr.testo) + "]";
    for (size_t i = 0; i <= v.msgstr.testo.size(); ++i) d += " " + luogo(v.msgstr.luogo(i));
    if (!v.msgctxt.presente)
      for (const std::string& x : v.riferimenti) d += " #:" + x;
    r.push_back(d);
  }
  return r;
}

TEST(PoLettura, LetturaPerImportoComeLaLettura) {
  // Entries as an export writes them (read at once), and entries that are
  // not quite (read line by line), before, between and after them.
  const std::string modello =
      "# c\nmsgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "#. ritratto 0003\n#: a.txt:4\n#, no-wrap\nmsgctxt \"0001:1\"\nmsgid \"caffè\\n\"\n\"là<new/>\"\n"
      "msgstr \"\"\n\"però\\n\"\n\"sì\"\n\n"
      "#: a.txt:9 b.txt:2\n#, fuzzy, no-wrap\nmsgid \"senza\"\nmsgstr \"x\\n\"\n\n"
      "#. x\nmsgctxt \"0001:3\"\nmsgid \"a\\tb\"\nmsgstr \"a\\\"b\" \n\n"
      "#| msgid \"v\"\nmsgctxt \"0001:4\"\nmsgid \"é\"\nmsgstr \"\"\n\n\n"
      "#. y\nmsgctxt \"0001:5\"\nmsgid \"q\"\nmsgstr \"r\"\n\"s\"\n";
  const std::string casi[] = {
      modello,
      "#. a\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"c\"\n\n\"orfana\"\n#. d\nmsgctxt \"l\"\nmsgid \"e\"\nmsgstr \"f\"\n",
      "#. a\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"c\"\nmsgstr[0] \"d\"\n#. e\nmsgid \"f\"\nmsgstr \"g\"",
      "#. a\r\nmsgctxt \"k\"\r\nmsgid \"bè\"\r\nmsgstr \"cò\\n\"\r\n\r\n#. d\rmsgid \"e\"\rmsgstr \"f\"\r",
      "#~ msgid \"x\"\n#. a\nmsgctxt \"k\"\nmsgid \"\"\nmsgstr \"\"\n  \n#. b\nmsgid \"\"\nmsgstr \"h\"\n",
      "#. a\nmsgctxt \"k\"\nmsgid \"b\"\n#. c\nmsgstr \"d\"\n#. e\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"f\"\n",
      "#. a\nmsgctxt \"k\"\nmsgid \"b\" \nmsgstr \"c\nmsgctxt \"l\"\nmsgid \"\\x80\"\nmsgstr \"\\303\\251\"\n",
      "# t\n#. a\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"c\"\n# u\n#. a\nmsgctxt \"l\"\nmsgid \"d\"\nmsgstr \"e\"\n",
      "#. a\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"c\"\n\n#. x\xE8\nmsgctxt \"l\"\nmsgid \"d\"\nmsgstr \"e\xE8\"\n",
      "#. a\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"c\"\n\n#. y\nmsgctxt \"l\"\nmsgid \"d\"\nmsgstr \"e\xCC\x81\"\n",
      "#. a\nmsgctxt \"k\"\nmsgid \"b\"\nmsgstr \"c\"\n\n#. e\xCC\x81\nmsgctxt \"l\"\nmsgid \"d\"\nmsgstr \"e\"\n",
  };
  // Long runs of accented letters (crossed sixteen bytes at a time), with
  // a letter of three bytes, a byte that is no UTF-8 or a mark in them.
  std::vector<std::string> lunghi(std::begin(casi), std::end(casi));
  const std::string lettere = "àèìòùÀÈÌÒÙàèìòùÀÈÌÒÙàèìòù";
  for (const std::string_view dentro : {"", "€", "\xE8", "\xCC\x81", "\xC3", "””か\xE3\x82\x99”", "\xE2\x80", "—…‘",
                                        "\xE2\x80x", "\xE2\x81\x84", "\xE2\xC3\xA0", "\x80\x80"})
    for (const size_t dove : {size_t{0}, size_t{7}, size_t{16}, size_t{24}}) {
      const std::string t = lettere.substr(0, dove * 2) + std::string(dentro) + lettere.substr(dove * 2);
      lunghi.push_back("#. " + t + "\nmsgctxt \"k\"\nmsgid \"" + t + "\"\nmsgstr \"x" + t +
                       "\"\n\n#. b\nmsgctxt \"l\"\nmsgid "
                       "\"c\"\nmsgstr \"d\"\n");
    }
  // With the first look, and without it (room for fewer entries than the
  // file has, or more).
  const auto uguali = [](const std::string& f) {
    const std::vector<std::string> atteso = comeLettura(f);
    for (const size_t voci : {0, 1, 64})
      if (comeImporto(f, voci) != atteso) return false;
    return true;
  };
  for (const std::string& c : lunghi) EXPECT_TRUE(uguali(c)) << esc(c);
  // Every start of the model, and the model with any byte broken (a byte
  // that is no UTF-8, a mark that composes with the letter before it).
  for (size_t n = 0; n <= modello.size(); ++n) ASSERT_TRUE(uguali(modello.substr(0, n))) << esc(modello.substr(0, n));
  for (size_t i = 0; i < modello.size(); ++i)
    for (const std::string_view b : {"\"", "\\", "\n", "\r", "#", " ", "m", "\x80", "\xC3", "\0", "\xCC\x81"}) {
      const std::string guasto = modello.substr(0, i) + std::string(b) + modello.substr(i + 1);
      ASSERT_TRUE(uguali(guasto)) << esc(guasto);
    }
}

TEST(PoLettura, PareFilePo) {
  const std::vector<std::pair<std::string, bool>> casi = {
      {"msgid \"\"\nmsgstr \"\"\n", true},
      {"\xEF\xBB\xBF\r\n# commento\r\n#, fuzzy\r\n\r\n  msgctxt \"a\"\r\n", true},
      {"#~ msgid \"x\"\nmsgid\"a\"", true},
      {"<velmoraDump version=\"0.1b9\" numStanze=\"1\">", false},
      {"", false},
      {"# solo commenti\n", false},
      {"msgstr \"x\"\nmsgid \"a\"\n", false},
      {"msgid_plural \"x\"\n", false},
      {"msgidx \"a\"\n", false},
  };
  for (const auto& [file, atteso] : casi) EXPECT_EQ(pareFilePo(file), atteso) << esc(file);
  // Decided only by a line that ends inside the bytes given: more bytes of
  // the same file could not change the answer.
  const std::vector<std::pair<std::string, bool>> decise = {
      {"msgid \"\"\n", true}, {"#c\r\nmsgctxt", false}, {"# c\n", false}, {"xyz\r", true}, {"msgid", false}, {"", false}};
  for (const auto& [file, decisa] : decise) {
    bool d = !decisa;
    pareFilePo(file, d);
    EXPECT_EQ(d, decisa) << esc(file);
  }
}

TEST(PoLettura, CampiIntestazione) {
  const FilePo f = leggiPo(
      "msgctxt \"c\"\nmsgid \"\"\nmsgstr \"X-Generator: no, this has a context\\n\"\n\n"
      "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: Velmora 2\\n\"\n\"X-Generator:  VL2dump 0.1 \\n\"\n"
      "\"X-Velmora-Stanze: 12\\n\"\n\"Content-Type: text/plain; charset=utf8\\n\"\n");
  EXPECT_EQ(errori(f), std::vector<std::string>{});
  EXPECT_EQ(campoIntestazionePo(f, "X-Generator"), "VL2dump 0.1");
  EXPECT_EQ(campoIntestazionePo(f, "x-velmora-stanze"), "12");
  EXPECT_EQ(campoIntestazionePo(f, "Language"), "");
  EXPECT_EQ(campoIntestazionePo(leggiPo("msgid \"a\"\nmsgstr \"X-Generator: b\\n\"\n"), "X-Generator"), "");
  // The charsets taken for UTF-8: its names, and the placeholder of a template.
  for (const char* charset : {"UTF-8", "utf-8", "utf8", "CHARSET"})
    EXPECT_TRUE(
        leggiPo("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset="s + charset + "\\n\"\n").errori.empty())
        << charset;
}

// --- Writing ----------------------------------------------------------------

VocePo voce(std::string msgid, std::string msgstr) {
  VocePo v;
  v.msgid = stringaPo(msgid);
  v.msgstr = stringaPo(msgstr);
  return v;
}

VocePo plurale(std::string msgid, std::string plurale, std::vector<std::string> forme) {
  VocePo v;
  v.msgid = stringaPo(msgid);
  v.msgidPlurale = stringaPo(plurale);
  for (const std::string& f : forme) v.msgstrPlurali.push_back(stringaPo(f));
  return v;
}

TEST(PoScrittura, ComeGettext) {
  VocePo tutto = voce("a\nb\n", "x\n");
  tutto.commenti = {"uno", "", " due", "tre\nquattro"};
  tutto.estratti = {"nota", ""};
  tutto.riferimenti = {"scena01:12", "", "scena02:3"};
  tutto.flag = {"no-wrap", "python-format", "c-format", "fuzzy", "mio-flag", "range: 1..3"};
  tutto.msgctxt = stringaPo("stanza 1");
  const auto conFlag = [](VocePo v, std::vector<std::string> flag) {
    v.flag = flag;
    return v;
  };
  struct Caso {
    const char* nome;
    VocePo v;
    std::string atteso;
  };
  const std::vector<Caso> casi = {
      {"the simplest", voce("Ciao", ""), "msgid \"Ciao\"\nmsgstr \"\"\n"},
      {"not fuzzy without a translation", conFlag(voce("a", ""), {"fuzzy"}), "msgid \"a\"\nmsgstr \"\"\n"},
      {"not fuzzy without the first plural form", conFlag(plurale("a", "b", {"", "x"}), {"fuzzy", "no-wrap"}),
       "#, no-wrap\nmsgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"\"\nmsgstr[1] \"x\"\n"},
      {"comments, flags in gettext's order, context", tutto,
       "# uno\n#\n#  due\n# tre\n# quattro\n#. nota\n#.\n#: scena01:12 scena02:3\n"
       "#, fuzzy, c-format, python-format, mio-flag, range: 1..3, no-wrap\nmsgctxt \"stanza 1\"\n"
       "msgid \"\"\n\"a\\n\"\n\"b\\n\"\nmsgstr \"x\\n\"\n"},
      {"escapes", voce("\"\\\t\r\a\b\f\v\x01\x1f\x7f è€\0"s, "a\\b"),
       "msgid \"\\\"\\\\\\t\\r\\a\\b\\f\\v\\001\\037\x7f è€\\000\"\nmsgstr \"a\\\\b\"\n"},
      {"line feeds: at the end, alone, inner", voce("\n", "\n\n"), "msgid \"\\n\"\nmsgstr \"\"\n\"\\n\"\n\"\\n\"\n"},
      {"a piece with no line feed at the close", voce("a\nb", "\na"),
       "msgid \"\"\n\"a\\n\"\n\"b\"\nmsgstr \"\"\n\"\\n\"\n\"a\"\n"},
      {"plural forms", plurale("un file", "%d file", {"un file", "%d file\naltri"}),
       "msgid \"un file\"\nmsgid_plural \"%d file\"\nmsgstr[0] \"un file\"\nmsgstr[1] \"\"\n\"%d file\\n\"\n"
       "\"altri\"\n"},
      {"plural forms not given", plurale("a", "b", {}), "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"\"\n"},
      {"the header",
       intestazionePo({{"Project-Id-Version", "Velmora 2"}, {"Content-Type", "text/plain; charset=UTF-8"}},
                      {"Traduzione italiana"}),
       "# Traduzione italiana\nmsgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: Velmora 2\\n\"\n"
       "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"},
      {"a header of one field", intestazionePo({{"Language", "it"}}), "msgid \"\"\nmsgstr \"Language: it\\n\"\n"},
  };
  for (const Caso& c : casi) EXPECT_EQ(scriviVocePo(c.v), c.atteso) << c.nome;
  EXPECT_EQ(scriviFilePo(std::vector<VocePo>{voce("a", "b"), voce("c", "d")}), "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"c\"\nmsgstr \"d\"\n");
  EXPECT_EQ(scriviFilePo({}), "");
}

// Strings made of `pezzi`: each piece alone, each pair, and longer ones
// picked at random from a fixed seed (the same strings on every run; the
// engine's numbers are fixed by the standard, a distribution's are not).
std::vector<std::string> stringheDiProva(const std::vector<std::string>& pezzi, size_t casuali) {
  std::vector<std::string> r = {""};
  for (const std::string& a : pezzi) r.push_back(a);
  for (const std::string& a : pezzi)
    for (const std::string& b : pezzi) r.push_back(a + b);
  std::mt19937 g(20240611);
  for (size_t i = 0; i < casuali; ++i) {
    std::string s;
    for (size_t n = g() % 16; n > 0; --n) s += pezzi[g() % pezzi.size()];
    r.push_back(s);
  }
  return r;
}

// What every tool keeps: letters, accented and wide characters, blanks, quotation
// marks, backslashes, tabs and line feeds.
const std::vector<std::string> PEZZI = {"a", "Z", "è", "€", "\xF0\x9F\x98\x80", " ", "\"", "\\", "\t", "\n", "%d"};

std::string maiuscole(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Entries of the strings: each with its own context (so no two are the same
// entry), the translation in capitals (same line feeds at the start and end
// as the original, as msgfmt -c wants), one in four with plural forms.
std::vector<VocePo> vociDiProva(const std::vector<std::string>& stringhe) {
  std::vector<VocePo> voci;
  for (size_t i = 0; i < stringhe.size(); ++i) {
    const std::string& s = stringhe[i];
    // polib drops an empty msgid_plural: plural forms only for a text.
    VocePo v = i % 4 == 3 && !s.empty() ? plurale(s, maiuscole(s), {s, maiuscole(s)}) : voce(s, maiuscole(s));
    v.msgctxt = stringaPo("voce " + std::to_string(i) + (i % 3 == 0 ? "\n" + s : ""));
    v.commenti = {"commento " + std::to_string(i)};
    v.estratti = {"nota"};
    v.riferimenti = {"scena01:" + std::to_string(i + 1)};
    v.flag = {"no-wrap"};
    if (i % 5 == 0 && !s.empty()) v.flag.insert(v.flag.begin(), "fuzzy");  // on an empty msgstr gettext drops it
    voci.push_back(v);
  }
  return voci;
}

// The strings of the entries are those of `attese`.
void stesseStringhe(std::span<const VocePo> attese, std::span<const VocePo> lette) {
  ASSERT_EQ(lette.size(), attese.size());
  for (size_t i = 0; i < attese.size(); ++i) {
    const VocePo& a = attese[i];
    const VocePo& l = lette[i];
    SCOPED_TRACE("voce " + std::to_string(i) + ": " + descrivi(a));
    EXPECT_EQ(l.msgctxt.presente, a.msgctxt.presente);
    EXPECT_EQ(l.msgctxt.testo, a.msgctxt.testo);
    EXPECT_EQ(l.msgid.testo, a.msgid.testo);
    EXPECT_EQ(l.msgidPlurale.presente, a.msgidPlurale.presente);
    EXPECT_EQ(l.msgidPlurale.testo, a.msgidPlurale.testo);
    EXPECT_EQ(l.msgstr.testo, a.msgstr.testo);
    ASSERT_EQ(l.msgstrPlurali.size(), a.msgstrPlurali.size());
    for (size_t k = 0; k < a.msgstrPlurali.size(); ++k) EXPECT_EQ(l.msgstrPlurali[k].testo, a.msgstrPlurali[k].testo);
  }
}

TEST(PoScrittura, RilettaUguale) {
  std::vector<std::string> pezzi = PEZZI;
  for (const char* c : {"\x01", "\x1f", "\r", "\a", "\x7f", "\v"}) pezzi.push_back(c);
  pezzi.push_back("\0"s);
  std::vector<VocePo> voci = vociDiProva(stringheDiProva(pezzi, 300));
  voci.insert(voci.begin(), intestazionePo({{"Content-Type", "text/plain; charset=UTF-8"}}, {"intestazione"}));
  const FilePo f = leggiPo(scriviFilePo(voci));
  ASSERT_EQ(errori(f), std::vector<std::string>{});
  stesseStringhe(voci, f.voci);
  for (size_t i = 0; i < voci.size() && i < f.voci.size(); ++i) {
    EXPECT_EQ(f.voci[i].commenti, voci[i].commenti);
    EXPECT_EQ(f.voci[i].estratti, voci[i].estratti);
    EXPECT_EQ(f.voci[i].riferimenti, voci[i].riferimenti);
    EXPECT_EQ(f.voci[i].flag, voci[i].flag);
  }
}

// --- Real tools -------------------------------------------------------------

// Two texts of many lines are the same; if not, the first line that differs.
void stessoTesto(const std::string& letto, const std::string& atteso) {
  if (letto == atteso) return;
  size_t riga = 1, inizio = 0;
  for (size_t i = 0; i < std::min(letto.size(), atteso.size()) && letto[i] == atteso[i]; ++i)
    if (letto[i] == '\n') ++riga, inizio = i + 1;
  const auto linea = [&](const std::string& t) { return esc(t.substr(inizio, t.find('\n', inizio) - inizio)); };
  ADD_FAILURE() << "differ at line " << riga << ":\n  " << linea(letto) << "\ninstead of\n  " << linea(atteso);
}

class PoStrumenti : public prova::ConCartella {
 protected:
  static bool presente(const std::string& comando) { return prova::presente(comando); }
  // Runs a shell command; returns its exit status, its standard output in
  // `uscita` and its standard error in `errori`.
  int esegui(const std::string& comando, std::string* uscita = nullptr, std::string* errori = nullptr) {
    const std::string err = percorso("stderr.txt");
    FILE* p = popen((comando + " 2>'" + err + "'").c_str(), "r");
    if (!p) return -1;
    std::string u;
    char b[4096];
    for (size_t n; (n = fread(b, 1, sizeof b, p)) > 0;) u.append(b, n);
    const int stato = pclose(p);
    if (uscita) *uscita = u;
    if (errori) *errori = prova::leggiTesto(err);
    return WIFEXITED(stato) ? WEXITSTATUS(stato) : -1;
  }
  std::string q(const std::string& nome) { return "'" + percorso(nome) + "'"; }

  // A file as msgfmt -c wants it: a full header, Plural-Forms for the
  // entries with plural forms.
  static std::vector<VocePo> conIntestazione(std::vector<VocePo> voci) {
    voci.insert(voci.begin(), intestazionePo({{"Project-Id-Version", "Velmora 2"},
                                              {"PO-Revision-Date", "2024-06-11 10:00+0200"},
                                              {"Last-Translator", "Traduttore <traduttore@example.com>"},
                                              {"Language-Team", "Italiano"},
                                              {"Language", "it"},
                                              {"MIME-Version", "1.0"},
                                              {"Content-Type", "text/plain; charset=UTF-8"},
                                              {"Content-Transfer-Encoding", "8bit"},
                                              {"Plural-Forms", "nplurals=2; plural=(n != 1);"},
                                              {"X-Generator", "VL2dump"}},
                                             {"Traduzione italiana di Velmora 2."}));
    return voci;
  }
  // Entries of every piece the gettext tools keep as they are: the control
  // characters they write as escapes too, not those they write raw.
  static std::vector<VocePo> vociGettext() {
    std::vector<std::string> pezzi = PEZZI;
    for (const char* c : {"\r", "\a", "\x7f"}) pezzi.push_back(c);
    return conIntestazione(vociDiProva(stringheDiProva(pezzi, 60)));
  }
};

TEST_F(PoStrumenti, MsgfmtLoAccetta) {
  if (!presente("msgfmt")) GTEST_SKIP() << "msgfmt non installato (pacchetto Debian gettext)";
  prova::scriviFile(percorso("it.po"), scriviFilePo(vociGettext()));
  std::string errori;
  EXPECT_EQ(esegui("msgfmt -c --check-format -o /dev/null " + q("it.po"), nullptr, &errori), 0) << errori;
  EXPECT_EQ(errori, "");
}

TEST_F(PoStrumenti, MsgcatLoRiscriveUguale) {
  if (!presente("msgcat")) GTEST_SKIP() << "msgcat non installato (pacchetto Debian gettext)";
  const std::vector<VocePo> voci = vociGettext();
  const std::string file = scriviFilePo(voci);
  prova::scriviFile(percorso("it.po"), file);
  std::string errori;
  ASSERT_EQ(esegui("msgcat --no-wrap -o " + q("nowrap.po") + " " + q("it.po"), nullptr, &errori), 0) << errori;
  stessoTesto(prova::leggiTesto(percorso("nowrap.po")), file);

  // Wrapped at 20 columns, the lines are others, the strings the same.
  ASSERT_EQ(esegui("msgcat --width=20 -o " + q("stretto.po") + " " + q("it.po"), nullptr, &errori), 0) << errori;
  const FilePo f = leggiPo(prova::leggiTesto(percorso("stretto.po")));
  ASSERT_EQ(::errori(f), std::vector<std::string>{});
  stesseStringhe(voci, f.voci);
}

std::string esadecimale(std::string_view t) {
  std::string s;
  char b[4];
  for (const unsigned char c : t) {
    std::snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

std::string daEsadecimale(std::string_view h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    s += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return s;
}

// polib writes a file of entries we give it, and reads our file back; each
// way the strings are the same. polib knows only the escapes \\ \" \n \t \r.
TEST_F(PoStrumenti, Polib) {
  const std::string python = prova::pythonConPolib();
  if (python.empty()) GTEST_SKIP() << "polib non installato (pacchetto Debian python3-polib)";
  std::vector<std::string> pezzi = PEZZI;
  pezzi.push_back("\r");
  std::vector<VocePo> voci = vociDiProva(stringheDiProva(pezzi, 60));
  // An entry written by polib without a context, a long one for polib to wrap.
  voci.push_back(voce("senza contesto", "uno"));
  voci.push_back(voce(std::string(200, 'x') + " " + std::string(100, 'y'), "lunga"));

  std::string script =
      "import sys, polib\n"
      "def t(h): return bytes.fromhex(h).decode('utf-8')\n"
      "def x(s): return 'h' + s.encode('utf-8').hex()\n"
      "po = polib.POFile()\n"
      "po.metadata = {'Project-Id-Version': 'Velmora 2', 'MIME-Version': '1.0', 'Content-Type': "
      "'text/plain; charset=UTF-8', 'Content-Transfer-Encoding': '8bit', 'Language': 'it'}\n";
  for (const VocePo& v : voci) {
    script += "po.append(polib.POEntry(msgctxt=" +
              (v.msgctxt.presente ? "t('" + esadecimale(v.msgctxt.testo) + "')" : std::string("None")) + ", msgid=t('" +
              esadecimale(v.msgid.testo) + "')";
    if (v.msgidPlurale.presente)
      script += ", msgid_plural=t('" + esadecimale(v.msgidPlurale.testo) + "'), msgstr_plural={0: t('" +
                esadecimale(v.msgstrPlurali[0].testo) + "'), 1: t('" + esadecimale(v.msgstrPlurali[1].testo) + "')}";
    else script += ", msgstr=t('" + esadecimale(v.msgstr.testo) + "')";
    script += "))\n";
  }
  script +=
      "po.save(sys.argv[1])\n"
      "for e in polib.pofile(sys.argv[2]):\n"
      "    p = [e.msgstr_plural[k] for k in sorted(e.msgstr_plural)]\n"
      "    print('|'.join(['-' if e.msgctxt is None else x(e.msgctxt), x(e.msgid), x(e.msgid_plural), "
      "x(e.msgstr)] + [x(s) for s in p]))\n";
  prova::scriviFile(percorso("prova.py"), script);
  prova::scriviFile(percorso("nostro.po"), scriviFilePo(conIntestazione(voci)));
  std::string uscita, errori;
  ASSERT_EQ(esegui(python + " " + q("prova.py") + " " + q("polib.po") + " " + q("nostro.po"), &uscita, &errori), 0)
      << errori;

  // polib's file, read here.
  const FilePo f = leggiPo(prova::leggiTesto(percorso("polib.po")));
  ASSERT_EQ(::errori(f), std::vector<std::string>{});
  ASSERT_FALSE(f.voci.empty());
  EXPECT_TRUE(f.voci[0].intestazione());
  EXPECT_EQ(campoIntestazionePo(f, "Language"), "it");
  stesseStringhe(voci, std::vector<VocePo>(f.voci.begin() + 1, f.voci.end()));

  // Our file, read by polib (which keeps the header apart).
  std::vector<VocePo> lette;
  for (size_t inizio = 0; inizio < uscita.size();) {
    const size_t fine = std::min(uscita.find('\n', inizio), uscita.size());
    std::vector<std::string> campi;
    for (size_t a = inizio; a <= fine;) {
      const size_t b = std::min(uscita.find('|', a), fine);
      campi.push_back(uscita.substr(a, b - a));
      a = b + 1;
    }
    inizio = fine + 1;
    ASSERT_GE(campi.size(), 4u) << uscita;
    const auto testo = [](const std::string& c) { return daEsadecimale(std::string_view(c).substr(1)); };
    VocePo v;
    if (campi[0] != "-") v.msgctxt = stringaPo(testo(campi[0]));
    v.msgid = stringaPo(testo(campi[1]));
    if (campi.size() > 4) {
      v.msgidPlurale = stringaPo(testo(campi[2]));
      for (size_t k = 4; k < campi.size(); ++k) v.msgstrPlurali.push_back(stringaPo(testo(campi[k])));
    } else {
      v.msgstr = stringaPo(testo(campi[3]));
    }
    lette.push_back(v);
  }
  stesseStringhe(voci, lette);
}

// po2csv and back with csv2po: the texts come back, the context does not.
// The CSV has columns for the location (the "#:" references), the msgid and
// the msgstr only; csv2po gives a context only to entries whose msgid is
// repeated, and that context is their location. po2csv writes a backslash
// doubled and csv2po reads it so, so there is none here.
TEST_F(PoStrumenti, Po2csvCsv2po) {
  if (!presente("po2csv") || !presente("csv2po"))
    GTEST_SKIP() << "po2csv e csv2po non installati (pacchetto Debian translate-toolkit)";
  std::vector<std::string> pezzi;
  for (const std::string& p : PEZZI)
    if (p != "\\") pezzi.push_back(p);
  std::vector<std::string> stringhe = stringheDiProva(pezzi, 40);
  stringhe.erase(stringhe.begin());  // csv2po takes a row without source text for no entry
  stringhe.push_back(stringhe[0]);   // a msgid twice
  std::vector<VocePo> voci;
  for (const std::string& s : stringhe) {
    VocePo v = voce(s, maiuscole(s));
    v.riferimenti = {"scena01:" + std::to_string(voci.size() + 1)};
    v.msgctxt = stringaPo("stanza " + std::to_string(voci.size() + 1));
    v.flag = {"no-wrap"};
    voci.push_back(v);
  }
  prova::scriviFile(percorso("it.po"), scriviFilePo(conIntestazione(voci)));
  std::string errori;
  ASSERT_EQ(esegui("po2csv " + q("it.po") + " " + q("it.csv"), nullptr, &errori), 0) << errori;
  ASSERT_EQ(esegui("csv2po " + q("it.csv") + " " + q("indietro.po"), nullptr, &errori), 0) << errori;
  const FilePo f = leggiPo(prova::leggiTesto(percorso("indietro.po")));
  ASSERT_EQ(::errori(f), std::vector<std::string>{});
  ASSERT_FALSE(f.voci.empty());
  EXPECT_TRUE(f.voci[0].intestazione());
  for (VocePo& v : voci) {
    const bool ripetuto = std::count(stringhe.begin(), stringhe.end(), v.msgid.testo) > 1;
    v.msgctxt = ripetuto ? stringaPo(v.riferimenti[0]) : StringaPo{};
  }
  stesseStringhe(voci, std::vector<VocePo>(f.voci.begin() + 1, f.voci.end()));
}

}  // namespace
