// The dump in UTF-8 (-e --utf8), through the real program: the same document
// as the Windows-1252 dump, character for character, after a BOM; the same
// log; and the same data file when the document goes back in.

#include <filesystem>
#include <string>
#include <vector>

#include "formato/codifica.h"
#include "support/fixture.h"

using namespace prova;
using namespace vl2dump;
namespace fs = std::filesystem;

namespace {

// Windows-1252 as its published table has it, bytes 80 to 9F (0 where the
// byte is undefined); every other byte is the character of its number.
constexpr char32_t CP1252_80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// A Windows-1252 document as UTF-8, by the table above, with the BOM first.
std::string inUtf8ConBom(const std::string& w) {
  std::string s = "\xEF\xBB\xBF";
  for (unsigned char b : w) {
    const char32_t c = b >= 0x80 && b < 0xA0 ? CP1252_80[b - 0x80] : b;
    EXPECT_NE(c, 0u) << "undefined Windows-1252 byte in a dump: " << int(b);
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | c >> 6);
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | c >> 12);
      s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return s;
}

class DumpUtf8 : public ConCartella {
 protected:
  // -e with the option in the given place; the document and the log.
  Dump dumpaUtf8(bool opzioneInFondo, const std::string& nome = "scena01") {
    const std::string dat = percorso(nome + ".dat"), txt = percorso(nome + ".u8.txt");
    Dump d;
    d.run = opzioneInFondo ? esegui({"-e", dat, txt, "--utf8"}) : esegui({"-e", "--utf8", dat, txt});
    if (esiste(txt)) d.doc = leggiTesto(txt);
    if (esiste(dat + ".log")) d.log = leggiTesto(dat + ".log");
    return d;
  }
  // Both dumps of a data file must say the same, in their own encodings.
  void confronta(const Byte& file, bool opzioneInFondo, const std::string& caso) {
    // The documents of the case before: not dumps of this data file, which
    // -e would refuse to replace.
    fs::remove(percorso("scena01.txt"));
    fs::remove(percorso("scena01.u8.txt"));
    const Dump w = dumpa(file);
    ASSERT_EQ(w.run.stato, 0) << caso << w.run.uscita;
    const Dump u = dumpaUtf8(opzioneInFondo);
    ASSERT_EQ(u.run.stato, 0) << caso << u.run.uscita;
    EXPECT_EQ(u.run.uscita, w.run.uscita) << caso;
    EXPECT_EQ(u.doc, inUtf8ConBom(w.doc)) << caso;
    EXPECT_EQ(u.log, w.log) << caso;
    // The conversion the insert will read it through gives the Windows-1252
    // document back, and detection knows either document for what it is.
    const Conversione c = daUtf8(u.doc);
    EXPECT_EQ(c.testo, w.doc) << caso;
    EXPECT_TRUE(c.problemi.empty()) << caso;
    EXPECT_EQ(rilevaCodifica(u.doc), Codifica::Utf8ConBom) << caso;
    EXPECT_EQ(rilevaCodifica(w.doc), Codifica::Windows1252) << caso;
  }
};

TEST_F(DumpUtf8, SampleDataFile) {
  const Byte dat = leggiFile(VL2DUMP_ESEMPIO);
  confronta(dat, false, "sample");
  const std::string u = leggiTesto(percorso("scena01.u8.txt"));
  // The sample's accented letter and quotation marks, as UTF-8.
  EXPECT_NE(u.find("\xC3\xA9"), std::string::npos);
  EXPECT_NE(u.find("\xE2\x80\x9D"), std::string::npos);
  // Saved again without its BOM it is still told for UTF-8.
  EXPECT_EQ(rilevaCodifica(u.substr(3)), Codifica::Utf8SenzaBom);

  // It inserts into the very same data file, with its BOM and without, and
  // the check names its encoding.
  for (const std::string& documento : {u, u.substr(3)}) {
    scriviFile(percorso("u8.txt"), documento);
    const Esecuzione v = esegui({"-v", percorso("u8.txt"), percorso("scena01.dat")});
    EXPECT_EQ(v.stato, 0) << v;
    EXPECT_NE(v.uscita.find(console(documento.size() == u.size() ? " (UTF-8 con BOM): " : " (UTF-8 senza BOM): ")),
              std::string::npos)
        << v;
    const Esecuzione r = esegui({"-c", percorso("u8.txt"), percorso("scena01.dat")});
    ASSERT_EQ(r.stato, 0) << r;
    EXPECT_EQ(r.uscita, console(RIUSCITA));
    EXPECT_EQ(leggiFile(percorso("scena01.dat")), dat);
  }
}

TEST_F(DumpUtf8, GeneratedDataFiles) {
  std::mt19937 rng(14);
  for (int i = 0; i < 60; ++i) {
    const bool canonico = i % 3 != 0;
    const Generato g = generaCasuale(rng, canonico);
    const Byte dat = fileDati(g.blocco);
    confronta(dat, i % 2 == 1, "case " + std::to_string(i));
    if (HasFatalFailure()) return;
    if (!canonico) continue;
    // The UTF-8 dump itself goes back in.
    const Esecuzione r = esegui({"-c", percorso("scena01.u8.txt"), percorso("scena01.dat")});
    ASSERT_EQ(r.stato, 0) << "case " << i << r;
    ASSERT_EQ(leggiFile(percorso("scena01.dat")), dat) << "case " << i;
  }
}

TEST_F(DumpUtf8, OptionPlacementAndUsageErrors) {
  const std::string dat = percorso("a.dat"), txt = percorso("a.txt");
  const Byte file = fileDati(bloccoCanonico({{{0, 1}, {'C', 'a', 'f', 'f', 0xE8, 0x22}}}));
  scriviFile(dat, file);

  const std::string uso = BANNER + " - USO:\nVL2dump -e originale.dat documento.txt\n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-e", "--utf8"},
           {"-e", "--utf8", dat},
           {"-e", dat, "--utf8"},               // would name the document "--utf8"
           {"-e", dat, "--utf8", txt},          // between the paths
           {"-e", "--utf8", dat, "--utf8"},     // twice
           {"-e", "--utf8", "--utf8", dat},
           {"-e", "--utf8", dat, txt, "--utf8"},
           {"-e", "--utf8", dat, txt, "x"},
           {"--utf8", "-e", dat, txt},
           {"-c", "--utf8", txt, dat},          // only the dump has the option
           {"-c", txt, dat, "--utf8"},
           {"-c", txt, "--utf8"},
           {"-v", "--utf8", txt, dat},
           {"-v", txt, dat, "--utf8"},
       }) {
    const Esecuzione e = esegui(args);
    std::string riga;
    for (const std::string& a : args) riga += a + " ";
    EXPECT_EQ(e.stato, 1) << riga;
    EXPECT_EQ(e.uscita.rfind(console(uso), 0), 0u) << riga << "\n" << e.uscita;
    EXPECT_NE(e.uscita.find("--utf8"), std::string::npos) << "the usage text names the option";
  }
  EXPECT_EQ(contenuto(), std::vector<std::string>{"a.dat"});
  EXPECT_EQ(leggiFile(dat), file);

  // Either place, any letter case: the same document.
  const std::string atteso =
      "\xEF\xBB\xBF" +
      crlf(documento("0001", "\n<stanza label=\"0001\">Caff\xC3\xA8\xE2\x80\x9D{00}{00}\n</stanza>"));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-e", "--utf8", dat, txt},
           {"-e", dat, txt, "--utf8"},
           {"-E", "--UTF8", dat, txt},
           {"-e", dat, txt, "--Utf8"},
       }) {
    std::filesystem::remove(txt);
    const Esecuzione e = esegui(args);
    EXPECT_EQ(e.stato, 0) << args[1] << e.uscita;
    EXPECT_EQ(e.uscita, console(RIUSCITA));
    EXPECT_EQ(leggiTesto(txt), atteso) << args[1];
  }
}

}  // namespace
