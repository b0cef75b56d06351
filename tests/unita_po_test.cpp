// The matcher and the encoder on small cases the end-to-end tests would not
// single out.

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <memory>

#include "comune/versione.h"
#include "formato/caratteri.h"
#include "formato/elementi.h"
#include "formato/modelli.h"
#include "formato/tabella.h"
#include "inserimento/documento.h"
#include "verifica/esame.h"

using namespace vl2dump;

namespace {

TEST(Matcher, Templates) {
  struct Caso {
    const char* modello;
    std::string testo;
    int consumati;
    std::vector<uint8_t> operandi;
  };
  const char* op04 = elementi[el::OP04].modello;
  const std::vector<Caso> casi = {
      {op04, "\n<op04 value=\"0a\"/>", 19, {0x0A}},       // lower-case digits are read
      {op04, "\n<op04 value=\"A\"/>", -1, {}},            // one digit: the quote meets the slash
      {op04, "\n<op04 value=\"FFx", -1, {0xFF}},          // operands stay after a mismatch
      {op04, "", -1, {}},                                 // at the end of the text
      {op04, "\n<op04 value=\" 7\"/>", 19, {0x07}},       // leading space as "%x" skips it
      {op04, "\n<op04 value=\"-1\"/>", 19, {0xFF}},       // a sign, then the low 8 bits
      {op04, "\n<op04 value=\"7g\"/>", 19, {0x07}},       // digits up to the first other character
      {elementi[el::OP1D_2].modello, "\n<op1D value=\"010203\"/>", -1, {0x01, 0x02}},
      {elementi[el::OP1D_3].modello, "\n<op1D value=\"010203\"/>", 23, {0x01, 0x02, 0x03}},
      {RADICE_INIZIO, "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0012\">\n", 46, {0x00, 0x12}},
      {STANZA_FINE, "\n</stanza>", 10, {}},
  };
  for (const Caso& c : casi) {
    uint8_t op[8] = {};
    EXPECT_EQ(VLM2_strCompare(c.modello, c.testo, 0, op), c.consumati) << c.testo;
    for (size_t i = 0; i < c.operandi.size(); ++i) EXPECT_EQ(op[i], c.operandi[i]) << c.testo << " #" << i;
    // The template cut into pieces reads the same.
    uint8_t opPezzi[8] = {};
    EXPECT_EQ(Modello(c.modello).confronta(c.testo, 0, opPezzi), c.consumati) << c.testo;
    for (size_t i = 0; i < c.operandi.size(); ++i) EXPECT_EQ(opPezzi[i], c.operandi[i]) << c.testo << " #" << i;
  }
  // Every element, whole and cut short at every length (where the bytes past
  // the end read as zeros), with operands of each kind: both forms agree.
  for (const Elemento& e : elementi) {
    for (const char* operando : {"0a", " 7", "-1", "zz"}) {
      std::string testo;
      for (const char* t = e.modello; *t; ++t) testo += *t == SEGNAPOSTO ? std::string(operando) : std::string(1, *t);
      const Modello m(e.modello);
      for (size_t n = 0; n <= testo.size(); ++n) {
        uint8_t a[8] = {}, b[8] = {};
        const std::string corto = "xy" + testo.substr(0, n);
        ASSERT_EQ(m.confronta(corto, 2, b), VLM2_strCompare(e.modello, corto, 2, a)) << corto;
        ASSERT_EQ(std::memcmp(a, b, 8), 0) << corto;
      }
    }
  }
  // Every element whole but for one character changed, anywhere (in a
  // literal the match fails, in a digit it reads another operand): both
  // forms agree, the operands stored before a mismatch included.
  for (const Elemento& e : elementi) {
    std::string testo = "xy";
    for (const char* t = e.modello; *t; ++t) testo += *t == SEGNAPOSTO ? std::string("5c") : std::string(1, *t);
    testo += "\n";
    const Modello m(e.modello);
    for (size_t i = 2; i < testo.size() - 1; ++i) {
      std::string cambiato = testo;
      cambiato[i] = cambiato[i] == '#' ? '$' : '#';
      uint8_t a[8] = {}, b[8] = {};
      ASSERT_EQ(m.confronta(cambiato, 2, b), VLM2_strCompare(e.modello, cambiato, 2, a)) << cambiato;
      ASSERT_EQ(std::memcmp(a, b, 8), 0) << cambiato;
    }
  }
  // A placeholder at the very end of the text reads zeros, never past it.
  uint8_t op[2] = {9, 9};
  EXPECT_EQ(VLM2_strCompare(STANZA_INIZIO, std::string_view("\n<stanza label=\"1"), 0, op), -1);
  EXPECT_EQ(op[0], 0x01);
}

struct Codifica {
  std::vector<uint8_t> area;
  std::vector<std::string> problemi;  // "RIGA:COLONNA: messaggio"
  Esito esito;
};

// Encodes one stanza whose content is `corpo` and returns its data area.
Codifica codifica(const std::string& corpo) {
  const std::string doc =
      "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0001\">\n<stanza label=\"0000\">" + corpo +
      "\n</stanza>";
  std::vector<uint8_t> blocco;
  Codifica c;
  c.esito = VLM2_costruisciBlocco(doc, blocco, &c.problemi);
  if (c.esito == Esito::Ok) c.area.assign(blocco.begin() + 12, blocco.end());
  return c;
}

std::vector<uint8_t> allineato(std::vector<uint8_t> b) {
  b.resize((b.size() + 7) & ~size_t{7}, 0);
  return b;
}

// The plain rule of the fold, a character at a time: CR LF and a CR alone
// become one LF.
std::string perByte(const std::string& t) {
  std::string r;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\r') r += t[i];
    else if (i + 1 == t.size() || t[i + 1] != '\n') r += '\n';
  }
  return r;
}

// The line ends folded in place, eight characters at a time, against the
// plain rule: CR LF and a CR alone become one LF, anywhere in a word, at its
// edges, one after another and at the end.
TEST(Encoder, LineEndsFoldedInPlace) {
  const std::vector<std::string> casi = {
      "",           "\r",         "\r\n",         "abcdefg\r\nhijklmno\r\n", "abcdefgh\rijklmnop\r",
      "\r\r\n\n\r", "ab\r\r\r\r\r\r\r\r\rcd", "abcdefg\r",      "1234567\r\n1234567\r\n\r\n",
  };
  for (const std::string& c : casi) {
    // Each case alone, and after 1 to 8 characters, so that its CRs fall
    // at every place of a word.
    for (size_t spinta = 0; spinta <= 8; ++spinta) {
      std::string t = std::string(spinta, '.') + c + "xyz\r\n.";
      const std::string atteso = perByte(t);
      VLM2_normalizzaFineRiga(t);
      EXPECT_EQ(t, atteso) << spinta << ": " << testing::PrintToString(c);
    }
  }
}

// The same rule for a document read from its file, where the fold copies
// each piece into the document's memory (sixteen characters at a time where
// the vector unit is there): the CRs of each case at every place of those
// sixteen, lines of every length up to past sixteen (one CR in sixteen
// characters, two, its LF in the next sixteen, a CR alone among them),
// stretches of sixty-four and more with no CR, and a CR that ends the
// 64 KiB piece before its LF or a character of its own.
TEST(Encoder, LineEndsFoldedAsTheDocumentIsRead) {
  const auto righe = [](const char* fine) {
    std::string r;
    for (size_t n = 0; n <= 18; ++n) r += std::string(n, static_cast<char>('a' + n)) + fine;
    return r;
  };
  auto letto = [](const std::string& t, bool (*senzaPiega)(std::string_view) = nullptr) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::tmpfile(), std::fclose);
    EXPECT_TRUE(f && std::fwrite(t.data(), 1, t.size(), f.get()) == t.size());
    Documento doc;
    EXPECT_TRUE(VLM2_leggiDocumento(f.get(), doc, senzaPiega));
    return std::string(doc.testo());
  };
  const std::vector<std::string> casi = {
      "\r",
      "abcdefghijklmn\r\nopqrstuvwxyz0123\r\n",
      "abcdefghijklmnop\rqrstuvwxyz012345\r",
      "\r\r\n\n\r",
      std::string(20, '\r') + "cd",
      "123456789012345\r\n123456789012345\r\n\r\n",
      righe("\r\n"),
      righe("\r\n") + righe("\r") + righe("\r\n"),
      righe("\n") + std::string(100, 'q') + "\r\n" + std::string(64, 'r') + "\r" + std::string(63, 's') + "\r\n",
  };
  for (const std::string& c : casi) {
    for (size_t spinta = 0; spinta <= 16; ++spinta) {
      const std::string t = std::string(spinta, '.') + c + "xyz\r\n." + c;
      EXPECT_EQ(letto(t), perByte(t)) << spinta << ": " << testing::PrintToString(c);
    }
  }
  const size_t pezzo = size_t{64} << 10;
  for (const std::string& dopo : {std::string("\n<"), std::string("x\r\n"), std::string("\r")}) {
    const std::string t = std::string(pezzo - 1, 'a') + '\r' + dopo;
    EXPECT_EQ(letto(t), perByte(t)) << testing::PrintToString(dopo);
  }
  // A start the caller says is to be kept as it is (asked once, of the
  // first piece): every byte comes back, in every piece; otherwise folded.
  const auto si = +[](std::string_view inizio) { return inizio.size() <= (size_t{64} << 10); };
  const auto no = +[](std::string_view) { return false; };
  for (const size_t n : {size_t{1}, size_t{17}, pezzo - 1, pezzo, pezzo + 1, 3 * pezzo + 5}) {
    std::string t(n, 'b');
    for (size_t i = 0; i < n; i += 5) t[i] = i % 3 ? '\r' : '\n';
    EXPECT_EQ(letto(t, si), t) << n;
    EXPECT_EQ(letto(t, no), perByte(t)) << n;
  }
}

TEST(Encoder, CharactersAndElements) {
  // Characters that nothing explains are dropped, each a problem at its
  // place; the rest is encoded.
  struct Caso {
    std::string corpo;
    std::vector<uint8_t> byte;
    std::vector<std::string> problemi;
  };
  const std::string nonValido = "carattere non valido ";
  const auto byteDi = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
  const std::vector<Caso> casi = {
      {"\n<text>Hi\n\n<wait/>\n</text>", {0x17, 0x01, 0x48, 0x69, 0x1F, 0x1B, 0x17, 0x00}, {}},
      {"{17}{{}}<;\x94\xE8", {0x17, 0x7B, 0x7D, 0x3C, 0x22, 0xE8}, {}},
      {"\n<new/>x\n<pause/>\n<op1D value=\"FF0F\"/>", {0x1A, 'x', 0x1D, 0xFF, 0x0F, 0x1D, 0xFF, 0x0F}, {}},
      // The brace of an escape that is none, told once with its closing brace.
      {"{0a}", {0x30, 0x61}, {"2:22: " + nonValido + "'{' (byte 7B): codice {XX} non riconosciuto (due cifre "
                             "da 0 a 9 o lettere maiuscole da A a F); una \"{\" nel testo si scrive \"{{\""}},
      {"\"", {}, {"2:22: " + nonValido + "'\"' (byte 22): virgolette: nel testo usa solo le virgolette alte "
                 "chiuse \xE2\x80\x9D (Alt+0148)"}},
      // An accented letter saved as UTF-8, in a text given as Windows-1252:
      // its two bytes are one problem, told for the whole document.
      {"\xC3\xA0", {}, {"2:22: il documento sembra salvato in UTF-8 senza BOM (1 carattere scritto in UTF-8, qui): "
                       "salvalo come UTF-8 con BOM (nel Blocco note: File, Salva con nome, Codifica) e ricontrollalo"}},
      // A short operand is no element: one problem, the command quoted, the
      // rest text.
      {"\n<op04 value=\"A\"/>", {0x1F, 'o', 'p', '0', '4', ' ', 'v', 'a', 'l', 'u', 'e', '=', 'A', '/', '>'},
       {"3:1: comando non riconosciuto: <op04 value=\"A\"/> (ricopialo com'era nel dump); per scrivere < nel testo "
        "usa <;"}},
      // A command the game does not have, closing or not, in the text; a
      // "<" that no name follows, or with no ">" after it on its line, is
      // the character.
      {"a<aspetta/>b</Fine>", byteDi("aaspetta/>b/Fine>"),
       {"2:23: comando non riconosciuto: <aspetta/> (ricopialo com'era nel dump); per scrivere < nel testo usa <;",
        "2:34: comando non riconosciuto: </Fine> (ricopialo com'era nel dump); per scrivere < nel testo usa <;"}},
      {"1 < 2 >\n<x", {'1', ' ', ' ', '2', ' ', '>', 0x1F, 'x'},
       {"2:24: " + nonValido + "'<' (byte 3C): elemento non riconosciuto (controllare il nome e le cifre "
        "esadecimali); un \"<\" nel testo si scrive \"<;\"",
        "3:1: " + nonValido + "'<' (byte 3C): elemento non riconosciuto (controllare il nome e le cifre "
        "esadecimali); un \"<\" nel testo si scrive \"<;\""}},
      // Quoted as the console shows it, and cut when it is long.
      {"<b\xE8 " + std::string(70, 'x') + ">", byteDi("b\xE8 " + std::string(70, 'x') + ">"),
       {"2:22: comando non riconosciuto: <b\xC3\xA8 " + std::string(56, 'x') +
        "... (ricopialo com'era nel dump); per scrivere < nel testo usa <;"}},
      {"\n<op10 value=\"0102030405060a\"/>\n<item num=\"0001\"/>", {0x10, 1, 2, 3, 4, 5, 6, 0x0A, 0x17, 0x80, 0, 1}, {}},
      // The encoder is given text whose line ends are already folded: a CR
      // there is a character the table lacks.
      {"a\rb", {'a', 'b'}, {"2:23: " + nonValido + "(byte 0D)"}},
  };
  for (const Caso& c : casi) {
    const Codifica r = codifica(c.corpo);
    EXPECT_EQ(r.esito, Esito::Ok) << c.corpo;
    EXPECT_EQ(r.area, allineato(c.byte)) << c.corpo;
    EXPECT_EQ(r.problemi, c.problemi) << c.corpo;
  }
}

TEST(Encoder, EveryTableEntryEncodesToItsByte) {
  for (int b = 0; b < 256; ++b) {
    const Codifica r = codifica("\n<text>" + std::string(tbl[b]) + "\n</text>");
    EXPECT_EQ(r.area, allineato({0x17, 0x01, static_cast<uint8_t>(b), 0x17, 0x00})) << b;
  }
}

// One character of the document: every table entry, whatever follows it,
// is read back as one character of its own length; the PO text and whether
// it asks for a translation follow from it.
TEST(Caratteri, OgniVoceDellaTabellaEUnCarattere) {
  for (int b = 0; b < 256; ++b)
    for (const std::string_view dopo : {"", "x", "}", "{", ";", "\n", "\n<new/>", "\n<text>"}) {
      const std::string t = std::string(tbl[b]) + std::string(dopo);
      EXPECT_EQ(lunghezzaCarattere(t, 0), tbl[b].size()) << "byte " << b << " before '" << dopo << "'";
    }
  const struct {
    std::string_view testo;
    size_t lunghezza;
  } casi[] = {{"{41}", 4}, {"{{41}", 2}, {"{4", 1}, {"{", 1}, {"}}", 2}, {"}", 1}, {"<;", 2},
              {"\n<new/>", 7}, {"\n<wait/>", 8}, {"\n<new", 1}, {"\n", 1}, {"\xE8", 1}};
  for (const auto& c : casi) EXPECT_EQ(lunghezzaCarattere(c.testo, 0), c.lunghezza) << c.testo;

  const auto& car = caratteri();
  EXPECT_EQ(car[BYTE_NEW].testoPo(), "<new/>");
  EXPECT_EQ(car[0x22].testoPo(), "\xE2\x80\x9D");  // the quotation mark, in UTF-8
  EXPECT_EQ(car[0x3C].testoPo(), "<;");
  EXPECT_EQ(car[BYTE_A_CAPO].righe, 1);
  EXPECT_EQ(car[BYTE_WAIT].righe, 1);
  for (const int b : {0x00, 0x20, int{BYTE_A_CAPO}, int{BYTE_NEW}, int{BYTE_WAIT}}) EXPECT_FALSE(car[b].daTradurre) << b;
  for (const int b : {0x41, 0x3C, 0x7B, 0x22, 0xE8}) EXPECT_TRUE(car[b].daTradurre) << b;
}

TEST(Encoder, PointersTakeTheirRefPositions) {
  // Two refs with one number: the later wins, both count. Pointers whose
  // numbers have gaps each get their own ref; a pointer with no ref gets 0
  // and nothing else is written.
  const Codifica r = codifica(
      "AB\n<ref type=\"10\" num=\"0005\"/>C\n<ref type=\"10\" num=\"0005\"/>D"
      "\n<ptr type=\"10\" num=\"0005\"/>\n<ptr type=\"20\" num=\"0007\"/>\n<ptr type=\"10\" num=\"0005\"/>"
      "\n<ref type=\"20\" num=\"FFFF\"/>\n<ptr type=\"20\" num=\"FFFF\"/>");
  EXPECT_EQ(r.esito, Esito::Ok);
  // With no data file to compare with, the document's own pairing is told.
  EXPECT_EQ(r.problemi, (std::vector<std::string>{
                            "4:1: un altro <ref type=\"10\" num=\"0005\"/> si trova alla riga 3: il puntatore userebbe solo l'ultimo, togli quello in pi\xC3\xB9",
                            "6:1: il puntatore <ptr type=\"20\" num=\"0007\"/> non ha un <ref> con lo stesso numero",
                            "7:1: un altro <ptr type=\"10\" num=\"0005\"/> si trova alla riga 5: ogni puntatore ha un numero suo, togli quello in pi\xC3\xB9",
                        }));
  EXPECT_EQ(r.area, allineato({'A', 'B', 'C', 'D', 0x03, 0x10, 3, 0, 0x03, 0x20, 0, 0, 0x03, 0x10, 3, 0, 0x03,
                               0x20, 16, 0}));
}

}  // namespace
