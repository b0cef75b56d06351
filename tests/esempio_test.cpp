// The sample data file shipped in esempi/ against its expected dump, checked
// in beside it (esempi/atteso/): the document and the log a dump writes, byte
// for byte, and the sample again when that document goes back in. Any change
// to what a translator gets from the sample shows here first; a deliberate
// one rewrites the expected files from a dump of the sample. The guide's
// worked example is run here as the guide tells it, on the same sample.

#include <algorithm>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "formato/codifica.h"
#include "support/fixture.h"

using namespace prova;

namespace {

class Esempio : public ConCartella {
 protected:
  const Byte esempio_ = leggiFile(VL2DUMP_ESEMPIO);
  const std::string documento_ = leggiTesto(VL2DUMP_ATTESO "/scena01.txt");
  const std::string log_ = leggiTesto(VL2DUMP_ATTESO "/scena01.dat.log");
};

TEST_F(Esempio, DumpWritesTheExpectedDocumentAndLog) {
  const Dump d = dumpa(esempio_);
  EXPECT_EQ(d.run.stato, 0);
  EXPECT_EQ(d.run.uscita, console(RIUSCITA));
  EXPECT_EQ(d.doc, documento_);
  EXPECT_EQ(d.log, log_);
}

TEST_F(Esempio, InsertOfTheExpectedDocumentGivesTheSampleBack) {
  scriviFile(percorso("scena01.dat"), esempio_);
  scriviFile(percorso("scena01.txt"), documento_);
  const Esecuzione e = esegui({"-c", percorso("scena01.txt"), percorso("scena01.dat")});
  EXPECT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  EXPECT_EQ(leggiFile(percorso("scena01.dat")), esempio_);
}

// A text of the guide (UTF-8) as Notepad saves it in ANSI: Windows-1252.
std::string inWindows1252(const std::string& utf8) {
  std::string s;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    const int w = vl2dump::inWindows1252(c);
    if (w < 0) throw std::runtime_error("the guide's example holds a character Windows-1252 lacks");
    s += static_cast<char>(w);
    i += n;
  }
  return s;
}

std::string daWindows1252(const std::string& testo) {
  std::string s;
  for (const char b : testo) {
    char u[4];
    s.append(u, vl2dump::inUtf8(vl2dump::daWindows1252(static_cast<uint8_t>(b)), u));
  }
  return s;
}

std::string senzaCr(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

// Chapter 6 of the guide, as a translator follows it: every line indented by
// four spaces is a command to type, text the document shows, or what the
// program answers, in the order the chapter gives them. The commands are run
// in a folder holding the sample, with the names the chapter writes; the
// output the chapter shows must be the program's, byte for byte.
TEST_F(Esempio, TheGuidesWorkedExampleIsWhatTheProgramDoes) {
  const std::string guida = leggiTesto(VL2DUMP_GUIDA);
  const size_t inizio = guida.find("\n6. Un esempio completo");
  const size_t fine = guida.find("\n7. Che cosa tradurre");
  ASSERT_NE(inizio, std::string::npos);
  ASSERT_NE(fine, std::string::npos);
  const std::string capitolo = guida.substr(inizio, fine - inizio);
  // The blocks: runs of lines indented by four spaces, without the indent.
  std::vector<std::vector<std::string>> blocchi;
  bool dentro = false;
  for (size_t p = 0, q; p < capitolo.size(); p = q + 1) {
    q = capitolo.find('\n', p);
    if (q == std::string::npos) q = capitolo.size();
    const std::string riga = capitolo.substr(p, q - p);
    const bool diBlocco = riga.rfind("    ", 0) == 0 && riga.size() > 4 && riga[4] != ' ';
    if (diBlocco && !dentro) blocchi.emplace_back();
    if (diBlocco) blocchi.back().push_back(riga.substr(4));
    dentro = diBlocco;
  }
  // Dump; open; two passages of the dump; the same translated; check; its
  // answer; the answer once corrected; the insert into a copy.
  ASSERT_EQ(blocchi.size(), 10u) << capitolo;
  const auto unisci = [](const std::vector<std::string>& righe) {
    std::string s;
    for (const std::string& r : righe) s += r + "\n";
    return s;
  };
  const auto parole = [](const std::string& comando) {
    std::vector<std::string> p;
    for (size_t i = 0, j; i < comando.size(); i = j + 1) {
      j = comando.find(' ', i);
      if (j == std::string::npos) j = comando.size();
      p.push_back(comando.substr(i, j - i));
    }
    return p;
  };
  // A VL2dump command of the guide, run in the folder; a path of the
  // guide's Windows form for the Linux program.
  const auto lancia = [&](const std::string& comando) {
    std::vector<std::string> argomenti = parole(comando);
    EXPECT_EQ(argomenti.at(0), "VL2dump");
    argomenti.erase(argomenti.begin());
    if (!programmaWindows())
      for (std::string& a : argomenti) std::replace(a.begin(), a.end(), '\\', '/');
    return esegui(argomenti, dir_);
  };
  scriviFile(percorso("scena01.dat"), esempio_);

  // Step 1: the dump, and the two files the chapter says it leaves.
  ASSERT_EQ(blocchi[0].size(), 1u);
  Esecuzione e = lancia(blocchi[0][0]);
  ASSERT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.dat.log", "scena01.txt"}));
  EXPECT_EQ(blocchi[1], std::vector<std::string>{"notepad scena01.txt"});

  // Step 2: the passages are in the document as Notepad shows it, and
  // become the translation, saved as it was (ANSI, CR LF).
  std::string documento = daWindows1252(senzaCr(leggiTesto(percorso("scena01.txt"))));
  for (size_t i = 2; i < 4; ++i) {
    const std::string originale = unisci(blocchi[i]);
    const size_t dove = documento.find("\n" + originale);
    ASSERT_NE(dove, std::string::npos) << originale << "\nis not in the dump:\n" << documento;
    documento.replace(dove + 1, originale.size(), unisci(blocchi[i + 2]));
  }
  scriviFile(percorso("scena01.txt"), crlf(inWindows1252(documento)));

  // Step 3: the check answers as the chapter shows; the correction it then
  // names, and the check again.
  ASSERT_EQ(blocchi[6].size(), 1u);
  e = lancia(blocchi[6][0]);
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_EQ(e.uscita, console(unisci(blocchi[7]))) << e;
  std::smatch correzione;
  const std::string passo3 = capitolo.substr(capitolo.find("Passo 3"));
  ASSERT_TRUE(std::regex_search(passo3, correzione, std::regex("correggete \"([^\"]+)\" in \"([^\"]+)\"")));
  const size_t errore = documento.find(correzione[1].str());
  ASSERT_NE(errore, std::string::npos);
  documento.replace(errore, correzione[1].length(), correzione[2].str());
  scriviFile(percorso("scena01.txt"), crlf(inWindows1252(documento)));
  e = lancia(blocchi[6][0]);
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(unisci(blocchi[8]))) << e;

  // Step 4: a copy of the original in a new folder, and the insert into it.
  ASSERT_EQ(blocchi[9].size(), 3u);
  EXPECT_EQ(blocchi[9][0], "mkdir tradotti");
  EXPECT_EQ(blocchi[9][1], "copy scena01.dat tradotti\\scena01.dat");
  std::filesystem::create_directory(percorso("tradotti"));
  std::filesystem::copy_file(percorso("scena01.dat"), percorso("tradotti/scena01.dat"));
  e = lancia(blocchi[9][2]);
  ASSERT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  EXPECT_EQ(leggiFile(percorso("scena01.dat")), esempio_) << "the original stays as it was";
  // The translated data file holds the translation: its dump is the
  // corrected document, but for the zero bytes that pad a stanza's end,
  // which follow its new length.
  const Byte tradotto = leggiFile(percorso("tradotti/scena01.dat"));
  EXPECT_NE(tradotto, esempio_);
  const Dump d = dumpa(tradotto, "tradotto");
  EXPECT_EQ(d.run.stato, 0) << d.run;
  const std::regex riempimento("</text>(\\{00\\})+");
  EXPECT_EQ(std::regex_replace(d.doc, riempimento, "</text>"),
            std::regex_replace(crlf(inWindows1252(documento)), riempimento, "</text>"));
}

}  // namespace
