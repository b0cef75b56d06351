// Faults through the real program. Whatever goes wrong, the data file is
// afterwards byte for byte either what it was or what the insert had to make
// of it, no temporary file is left next to it, and the console shows the
// documented message with the documented exit status.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "comune/versione.h"
#include "support/fixture.h"

using namespace prova;

namespace {

namespace fs = std::filesystem;

const std::string NON_RIUSCITA = " - Operazione non riuscita\n";

// A data file with two stanzas and a pointer from the first to the second,
// and a translator's edit of its dump.
class Guasti : public ConCartella {
 protected:
  void SetUp() override {
    ConCartella::SetUp();
    dat = percorso("scena01.dat");
    doc = percorso("scena01.txt");
    vecchio = fileDati(bloccoCanonico({
        {{0x00, 0x01}, {0x17, 0x01, 'H', 'i', 0x03, 0x10, 0x10, 0x00, 0x17, 0x00}},
        {{0x00, 0x02}, {'x', 0x1B}},
    }));
    scriviFile(dat, vecchio);
  }

  // The edited document, with its line ends as an editor on the home
  // platform saves them.
  static std::string tradotto(const std::string& primaStanza = "\n<text>Ciao\n<ptr type=\"10\" num=\"0000\"/>\n</text>",
                              const std::string& secondaStanza = "\n<ref type=\"10\" num=\"0000\"/>x\n<wait/>") {
    return crlf(documento("0002", "\n<stanza label=\"0001\">" + primaStanza + "\n</stanza>\n<stanza label=\"0002\">" +
                                      secondaStanza + "\n</stanza>"));
  }

  Esecuzione inserisci(const std::string& testo) {
    scriviFile(doc, testo);
    return esegui({"-c", doc, dat});
  }

  // What the insert of `testo` makes of the untranslated data file, from a
  // run on a copy of both in a folder of its own.
  Byte atteso(const std::string& testo) {
    const std::string altrove = cartellaTemporanea();
    scriviFile(altrove + "/a.dat", vecchio);
    scriviFile(altrove + "/a.txt", testo);
    const Esecuzione e = esegui({"-c", altrove + "/a.txt", altrove + "/a.dat"});
    EXPECT_EQ(e.stato, 0) << e.uscita;
    Byte b = leggiFile(altrove + "/a.dat");
    fs::remove_all(altrove);
    return b;
  }

  std::string nonRiuscita(const std::string& messaggio) { return console(messaggio + NON_RIUSCITA); }

  // A refusal of -c: status 1, the problems, then the line that says the
  // data file was not touched, which it was not.
  void rifiutato(const Esecuzione& e, const std::string& nome) {
    EXPECT_EQ(e.stato, 1) << nome << e;
    const std::string riga = console("Il file dati " + dat + " non \xC3\xA8 stato modificato: ");
    const size_t p = e.uscita.rfind(riga);
    EXPECT_NE(p, std::string::npos) << nome << e;
    EXPECT_NE(e.uscita.find(doc + ":"), std::string::npos) << nome << e;  // at least one problem, with its place
    EXPECT_EQ(leggiFile(dat), vecchio) << nome;
  }

  // The folder holds the data file and the document and nothing else.
  void nienteAltro() { EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.txt"})); }

  std::string dat, doc;
  Byte vecchio;
};

TEST_F(Guasti, DataFileThatCannotBeRewrittenStaysAsItWas) {

  // Missing: named at once, and no data file appears.
  fs::remove(dat);
  Esecuzione e = inserisci(tradotto());
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + dat + ": il file non esiste\n"));
  EXPECT_EQ(contenuto(), std::vector<std::string>{"scena01.txt"});

  // Read-only: refused, even for a user the system would let write it.
  scriviFile(dat, vecchio);
  fs::permissions(dat, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  e = inserisci(tradotto());
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, nonRiuscita("Impossibile scrivere il file " + dat + ": il file \xC3\xA8 in sola lettura, togli la sola lettura (clic con il tasto destro sul file, Propriet\xC3\xA0, casella \"Sola lettura\") o usa una copia; il file non \xC3\xA8 stato modificato"));
  EXPECT_EQ(leggiFile(dat), vecchio);
  EXPECT_EQ(fs::status(dat).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  nienteAltro();

  // A folder in its place: a folder next to a file is a usage error.
  fs::remove(dat);
  fs::create_directory(dat);
  e = inserisci(tradotto());
  EXPECT_EQ(e.stato, 1);
  EXPECT_EQ(e.uscita, console(dat + " \xC3\xA8 una cartella e " + doc +
                              " no: VL2dump lavora su due file (VL2dump -c documento.txt copia-dell-originale.dat) o su due "
                              "cartelle (VL2dump -c documenti tradotti)\n"));
  EXPECT_TRUE(fs::is_directory(dat));
  EXPECT_TRUE(fs::is_empty(dat));
  nienteAltro();

  // Header words that place the text block outside the file.
  fs::remove(dat);
  Byte rotto = vecchio;
  rotto[120] = 0xFF;
  rotto[121] = 0xFF;
  scriviFile(dat, rotto);
  e = inserisci(tradotto());
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, nonRiuscita("Impossibile leggere il file " + dat +
                                  ": non sembra un file dati del gioco (o \xC3\xA8 rovinato): il suo blocco di testo "
                                  "(65535 byte dal byte 256) uscirebbe dal file, che ha " +
                                  std::to_string(rotto.size()) + " byte"));
  EXPECT_EQ(leggiFile(dat), rotto);
  nienteAltro();
}

// Another program replaces the data file while the insert runs, after it was
// read and before the new content takes its place: the insert must not put
// content made from the old file over the new one.
TEST_F(Guasti, DataFileReplacedDuringTheInsertIsLeftToTheOtherProgram) {
#ifndef VL2DUMP_SOSTITUZIONE
  GTEST_SKIP() << "needs LD_PRELOAD";
#else
  const char* lanciatore = std::getenv("VL2DUMP_LANCIATORE");
  if (lanciatore && *lanciatore) GTEST_SKIP() << "the program runs under " << lanciatore;
  const Byte altro = fileDati(bloccoCanonico({{{0x00, 0x09}, {'n', 'u', 'o', 'v', 'o'}}}));
  const std::string pronto = percorso("altro.tmp");

  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  ::setenv("LD_PRELOAD", VL2DUMP_SOSTITUZIONE, 1);
  // A sanitizer runtime wants to be the first library loaded; here it is not.
  ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
  ::setenv("VL2DUMP_PROVA_BERSAGLIO", dat.c_str(), 1);

  for (const std::string azione : {"altro", "rimuovi", "cartella"}) {
    fs::remove_all(dat);
    scriviFile(dat, vecchio);
    if (azione == "altro") scriviFile(pronto, altro);
    ::setenv("VL2DUMP_PROVA_AZIONE", azione == "altro" ? pronto.c_str() : azione.c_str(), 1);
    const Esecuzione e = inserisci(tradotto());
    EXPECT_EQ(e.stato, 2) << azione;
    EXPECT_EQ(e.uscita, nonRiuscita("Impossibile scrivere il file " + dat +
                                    ": un altro programma l'ha cambiato nel frattempo, riprova; il file non \xC3\xA8 "
                                    "stato modificato"))
        << azione;
    if (azione == "altro") {
      EXPECT_EQ(leggiFile(dat), altro);
      nienteAltro();
    } else if (azione == "rimuovi") {
      EXPECT_FALSE(esiste(dat));
      EXPECT_EQ(contenuto(), std::vector<std::string>{"scena01.txt"});
    } else {
      EXPECT_TRUE(fs::is_directory(dat) && fs::is_empty(dat));
      nienteAltro();
    }
  }
  ::unsetenv("LD_PRELOAD");
  ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
  ::unsetenv("VL2DUMP_PROVA_BERSAGLIO");
  ::unsetenv("VL2DUMP_PROVA_AZIONE");
#endif
}

TEST_F(Guasti, DocumentThatIsNoDumpLeavesTheDataFileAlone) {
  const std::string nonDump = nonRiuscita("Il file " + doc + " non \xC3\xA8 un dump di questa versione");
  struct Caso {
    std::string nome, testo, uscita;
    int stato;
  };
  const std::vector<Caso> casi = {
      {"empty", "", nonDump, 2},
      {"another version", crlf("<velmoraDump version=\"0.1b8\" numStanze=\"0000\">"), nonDump, 2},
  };
  for (const Caso& c : casi) {
    const Esecuzione e = inserisci(c.testo);
    EXPECT_EQ(e.stato, c.stato) << c.nome;
    EXPECT_EQ(e.uscita, c.uscita) << c.nome;
    EXPECT_EQ(leggiFile(dat), vecchio) << c.nome;
    nienteAltro();
  }
  rifiutato(inserisci(crlf(documento("FFFF", ""))), "FFFF stanzas promised, none there");
  nienteAltro();

  fs::remove(doc);
  const Esecuzione e = esegui({"-c", doc, dat});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + doc + ": il file non esiste\n"));
  EXPECT_EQ(leggiFile(dat), vecchio);
  EXPECT_EQ(contenuto(), std::vector<std::string>{"scena01.dat"});
}

// The document cut short before every element it holds, and at its end: the
// data file is left alone until every stanza the root element promises is
// there; from then on the rest of the document (the root end) is not needed.
TEST_F(Guasti, DocumentTruncatedAtEveryElementBoundary) {
  const std::string intero = tradotto();
  const Byte nuovo = atteso(intero);
  const std::string fineStanza = crlf("\n</stanza>");

  std::vector<size_t> tagli = {0, intero.size()};
  for (size_t p = intero.find("\r\n<"); p != std::string::npos; p = intero.find("\r\n<", p + 1)) tagli.push_back(p);
  ASSERT_EQ(tagli.size(), 2u + 10u);

  for (size_t taglio : tagli) {
    const std::string testo = intero.substr(0, taglio);
    const Esecuzione e = inserisci(testo);
    // Stanzas complete before the cut, and the stanza the cut falls in.
    size_t complete = 0;
    for (size_t p = testo.find(fineStanza); p != std::string::npos; p = testo.find(fineStanza, p + 1)) ++complete;
    const size_t aperte = testo.rfind("<stanza label=\"");
    const bool dentro = aperte != std::string::npos && (testo.rfind(fineStanza) == std::string::npos ||
                                                        testo.rfind(fineStanza) < aperte);
    if (taglio < intero.find('>') + 1) {
      EXPECT_EQ(e.stato, 2) << taglio;
      EXPECT_EQ(e.uscita, nonRiuscita("Il file " + doc + " non \xC3\xA8 un dump di questa versione")) << taglio;
    } else if (complete == 2) {
      EXPECT_EQ(e.stato, 0) << taglio;
      EXPECT_EQ(e.uscita, console(RIUSCITA)) << taglio;
      EXPECT_EQ(leggiFile(dat), nuovo) << taglio;
      scriviFile(dat, vecchio);
      continue;
    } else {
      rifiutato(e, "cut at " + std::to_string(taglio));
      if (dentro) {
        const std::string etichetta = testo.substr(aperte + 15, 4);
        EXPECT_NE(e.uscita.find("la stanza " + etichetta + " non ha il comando di chiusura </stanza>"),
                  std::string::npos)
            << taglio << e;
      }
    }
    EXPECT_EQ(leggiFile(dat), vecchio) << taglio;
    nienteAltro();
  }
}

// Characters no element and no table entry explains, and pointer and ref
// elements that do not pair up as in the data file: the document is refused,
// each problem at its line and column, and the data file left alone.
TEST_F(Guasti, OddDocumentsAreRefusedAtTheirPlace) {
  struct Caso {
    std::string nome, testo, problema;
  };
  const std::vector<Caso> casi = {
      {"NUL byte", tradotto(std::string("\n<text>Ci\0ao", 12) + "\n<ptr type=\"10\" num=\"0000\"/>\n</text>"),
       ":3:9: carattere non valido (byte 00)"},
      {"UTF-8 letter Windows-1252 lacks",
       "\xEF\xBB\xBF" + tradotto("\n<text>Citt\xE2\x86\x92\n<ptr type=\"10\" num=\"0000\"/>\n</text>"),
       ":3:11: carattere '\xE2\x86\x92' (U+2192), che il gioco non ha: sostituiscilo con un carattere che il gioco ha (capitolo 8 della guida)"},
      {"pointer number FFFF",
       tradotto("\n<text>Ciao\n<ptr type=\"10\" num=\"FFFF\"/>\n</text>", "\n<ref type=\"10\" num=\"FFFF\"/>x\n<wait/>"),
       ":4:1: il file dati non ha un puntatore con il numero FFFF"},
      {"ref with no ptr", tradotto("\n<text>Ciao\n</text>"), ":2:1: manca <ptr type=\"10\" num=\"0000\"/>"},
      {"ptr with no ref", tradotto("\n<text>Ciao\n<ptr type=\"10\" num=\"0000\"/>\n</text>", "x\n<wait/>"),
       ":7:1: manca <ref type=\"10\" num=\"0000\"/>"},
  };
  for (const Caso& c : casi) {
    const Esecuzione e = inserisci(c.testo);
    rifiutato(e, c.nome);
    EXPECT_NE(e.uscita.find(console(doc + c.problema)), std::string::npos) << c.nome << e;
    nienteAltro();
  }
}

TEST_F(Guasti, HundredThousandInvalidCharacters) {
  const std::string testo = tradotto("\n<text>Ciao" + std::string(100000, '"') + "\n<ptr type=\"10\" num=\"0000\"/>\n</text>");
  const Esecuzione e = inserisci(testo);
  rifiutato(e, "100000 quotation marks");
  // The first hundred, one line for the rest, and the refusal that counts
  // them all.
  EXPECT_EQ(std::count(e.uscita.begin(), e.uscita.end(), '\n'), 102);
  EXPECT_NE(e.uscita.find(console(doc + ":3:110: carattere non valido")), std::string::npos) << e;
  EXPECT_NE(e.uscita.find(console("\n" + doc + ": altri 99900 problemi non mostrati (99900 errori): correggi i primi "
                                  "e ricontrolla\n")),
            std::string::npos)
      << e;
  EXPECT_NE(e.uscita.find(console("100000 errori nel documento")), std::string::npos);
  nienteAltro();
}

TEST_F(Guasti, TheProblemsNotShownAgreeWithTheirNumber) {
  struct Caso {
    size_t virgolette;
    std::string riga;
  };
  const std::vector<Caso> casi = {
      {101, ": 1 altro problema non mostrato (1 errore): correggi i primi e ricontrolla\n"},
      {102, ": altri 2 problemi non mostrati (2 errori): correggi i primi e ricontrolla\n"},
  };
  for (const Caso& c : casi) {
    const Esecuzione e =
        inserisci(tradotto("\n<text>Ciao" + std::string(c.virgolette, '"') + "\n<ptr type=\"10\" num=\"0000\"/>\n</text>"));
    rifiutato(e, std::to_string(c.virgolette) + " quotation marks");
    EXPECT_NE(e.uscita.find(console("\n" + doc + c.riga)), std::string::npos) << e;
    nienteAltro();
  }
}

// The dump run never writes the data file, whatever happens to its outputs.
TEST_F(Guasti, DumpOutputsThatCannotBeWrittenLeaveTheDataFileAlone) {
  struct Caso {
    std::string nome, destinazione, uscita;
    std::vector<std::string> resta;
  };
  std::vector<Caso> casi = {
      {"document in a missing folder", percorso("manca/a.txt"),
       console("Impossibile aprire " + percorso("manca/a.txt") + ": la cartella non esiste\n"), {"scena01.dat"}},
      {"log name taken by a folder", percorso("a.txt"),
       console("Impossibile aprire " + dat + ".log: \xC3\xA8 una cartella, non un file\n"),
       {"scena01.dat", "scena01.dat.log"}},
  };
  if (esiste("/dev/full") && !programmaWindows())
    casi.push_back({"document on a device", "/dev/full",
                    console("Impossibile aprire /dev/full: non \xC3\xA8 un file normale\n"), {"scena01.dat"}});
  for (const Caso& c : casi) {
    fs::remove_all(dat + ".log");
    fs::remove_all(percorso("a.txt"));
    if (c.nome == "log name taken by a folder") fs::create_directory(dat + ".log");
    const Esecuzione e = esegui({"-e", dat, c.destinazione});
    EXPECT_EQ(e.stato, 2) << c.nome;
    EXPECT_EQ(e.uscita, c.uscita) << c.nome;
    EXPECT_EQ(leggiFile(dat), vecchio) << c.nome;
    EXPECT_EQ(contenuto(), c.resta) << c.nome;
  }
}

// The largest text block the format allows: 65,535 stanzas (the count has
// four hexadecimal digits), a data area of 524,280 bytes (the last stanza
// ends where the terminator's upper half, FFFF, times 8 says), and 65,536
// pointers (the numbers 0000 to FFFF), every one aimed at an item below
// 64 KiB. Laid out as the rebuild lays it, the dump inserts back byte for
// byte.
TEST_F(Guasti, LargestDataFileDumpsAndInsertsBackByteForByte) {
  constexpr uint32_t STANZE = 0xFFFF;
  static const uint8_t testo[] = {'a', 'Z', '0', ' ', 0x1F, 0x1A, 0x1B, 0x22, 0x3C, 0x7B, 0x7D, 0x94, 0xE8, 0xFF, 0x00, 0x80};
  uint32_t k = 0;
  auto puntatore = [&](Byte& s) {
    // Targets spread over stanzas 1 to 8,191: the pointer or one of the text
    // bytes of a stanza.
    const uint32_t stanza = 1 + (k * 7919u) % 8191u;
    static const uint32_t scarto[] = {0, 4, 5, 6, 7};
    const uint32_t t = stanza * 8 + scarto[k % 5];
    s.insert(s.end(), {0x03, static_cast<uint8_t>(k % 2 ? 0x20 : 0x10), static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)});
    ++k;
  };
  // Eight bytes each: two pointers in the first stanza, a pointer and four
  // text bytes in every other.
  std::vector<StanzaProva> stanze(STANZE);
  for (uint32_t i = 0; i < STANZE; ++i) {
    StanzaProva& s = stanze[i];
    s.etichetta[0] = static_cast<uint8_t>(i >> 8);
    s.etichetta[1] = static_cast<uint8_t>(i);
    puntatore(s.script);
    if (i == 0) puntatore(s.script);
    else
      for (uint32_t j = 0; j < 4; ++j) s.script.push_back(testo[(i * 3 + j) % sizeof testo]);
  }
  ASSERT_EQ(k, 0x10000u);
  const Byte blocco = bloccoCanonico(stanze);
  ASSERT_EQ(blocco.size(), 8u + 4u * STANZE + 524280u);
  vecchio = fileDati(blocco);
  scriviFile(dat, vecchio);

  Esecuzione e = esegui({"-e", dat, doc});
  ASSERT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  const std::string d = leggiTesto(doc);
  EXPECT_EQ(d.rfind("<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"FFFF\">", 0), 0u);
  EXPECT_NE(d.find("num=\"FFFF\"/>"), std::string::npos);

  e = esegui({"-c", doc, dat});
  EXPECT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  EXPECT_TRUE(leggiFile(dat) == vecchio);
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.dat.log", "scena01.txt"}));
}

}  // namespace

namespace {

// Runs the program with the fault library preloaded and the given variables
// set, restoring the environment afterwards.
class ConGuasto {
 public:
  explicit ConGuasto(const std::vector<std::pair<std::string, std::string>>& variabili) {
    imposta("ASAN_OPTIONS", vecchio("ASAN_OPTIONS") + ":verify_asan_link_order=0");
#ifdef VL2DUMP_SOSTITUZIONE
    imposta("LD_PRELOAD", VL2DUMP_SOSTITUZIONE);
#endif
    for (const auto& [nome, valore] : variabili) imposta(nome, valore);
  }
  ~ConGuasto() {
    for (const auto& [nome, valore] : salvati_) {
      if (valore) ::setenv(nome.c_str(), valore->c_str(), 1);
      else ::unsetenv(nome.c_str());
    }
  }

 private:
  static std::string vecchio(const char* nome) { return std::getenv(nome) ? std::getenv(nome) : ""; }
  void imposta(const std::string& nome, const std::string& valore) {
    const char* v = std::getenv(nome.c_str());
    salvati_.emplace_back(nome, v ? std::optional<std::string>(v) : std::nullopt);
    ::setenv(nome.c_str(), valore.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> salvati_;
};

// Every file of the folder with its bytes.
std::map<std::string, Byte> istantanea(const std::string& dir) {
  std::map<std::string, Byte> voci;
  for (const auto& e : fs::directory_iterator(dir)) voci[e.path().filename().string()] = leggiFile(e.path().string());
  return voci;
}

// A disk that fails while the dump's document and log, or the insert's data
// file, are being synced or put in place: every file is afterwards as it
// was, no temporary file is left, and the message names the file that could
// not be written and why.
TEST_F(Guasti, DiskThatFailsWhileTheNewFilesArePutInPlace) {
#ifndef VL2DUMP_SOSTITUZIONE
  GTEST_SKIP() << "needs LD_PRELOAD";
#else
  const char* lanciatore = std::getenv("VL2DUMP_LANCIATORE");
  if (lanciatore && *lanciatore) GTEST_SKIP() << "the program runs under " << lanciatore;
  const std::string log = dat + ".log";
  const std::string pieno = ": il disco \xC3\xA8 pieno, libera spazio e riprova";
  const std::string io = ": errore di sistema (Input/output error)";
  struct Caso {
    std::string nome;
    bool traduzione, vecchioLog;  // a document and a log from an earlier dump are there
    std::vector<std::pair<std::string, std::string>> guasto;
    std::vector<std::string> argomenti;
    std::string messaggio;
  };
  const std::vector<Caso> casi = {
      {"-e, full disk, over an earlier dump", true, true, {{"VL2DUMP_PROVA_FSYNC_ERRNO", "28"}}, {"-e", dat, doc},
       "4 Impossibile scrivere il file " + doc + pieno},
      {"-e, full disk, first dump", false, false, {{"VL2DUMP_PROVA_FSYNC_ERRNO", "28"}}, {"-e", dat, doc},
       "4 Impossibile scrivere il file " + doc + pieno},
      {"-e, failing disk", true, true, {{"VL2DUMP_PROVA_FSYNC_ERRNO", "5"}}, {"-e", dat, doc},
       "4 Impossibile scrivere il file " + doc + io},
      // The renames: the old log aside, the new log in, the document in.
      {"-e, old log cannot be moved aside", true, true, {{"VL2DUMP_PROVA_RENAME_FALLITO", "1"}}, {"-e", dat, doc},
       "5 Impossibile scrivere il file " + log + io},
      {"-e, new log cannot be put in place", true, true, {{"VL2DUMP_PROVA_RENAME_FALLITO", "2"}}, {"-e", dat, doc},
       "5 Impossibile scrivere il file " + log + io},
      {"-e, document cannot be put in place after the log", true, true, {{"VL2DUMP_PROVA_RENAME_FALLITO", "3"}},
       {"-e", dat, doc}, "4 Impossibile scrivere il file " + doc + io},
      {"-e, document cannot be put in place after a first log", true, false, {{"VL2DUMP_PROVA_RENAME_FALLITO", "2"}},
       {"-e", dat, doc}, "4 Impossibile scrivere il file " + doc + io},
      {"-c, full disk", true, false, {{"VL2DUMP_PROVA_FSYNC_ERRNO", "28"}}, {"-c", doc, dat},
       "Impossibile scrivere il file " + dat + pieno + "; il file non \xC3\xA8 stato modificato"},
      {"-c, data file cannot be put in place", true, false, {{"VL2DUMP_PROVA_RENAME_FALLITO", "1"}}, {"-c", doc, dat},
       "Impossibile scrivere il file " + dat + io + "; il file non \xC3\xA8 stato modificato"},
  };
  // The document of an earlier dump, which a dump may replace (a
  // translation it would refuse to replace).
  ASSERT_EQ(esegui({"-e", dat, doc}).stato, 0);
  const std::string dumpPrima = leggiTesto(doc);
  for (const Caso& c : casi) {
    fs::remove(doc);
    fs::remove(log);
    if (c.traduzione) scriviFile(doc, c.argomenti[0] == "-e" ? dumpPrima : tradotto());
    if (c.vecchioLog)
      scriviFile(log, crlf("VL2dump " VL2DUMP_VERSIONE_DUMP " - Opcode sospetti:\nOperatori sconosciuti:\nCodici non "
                           "visualizabili usati: 8C\n"));
    const auto prima = istantanea(dir_);
    Esecuzione e;
    {
      ConGuasto guasto(c.guasto);
      e = esegui(c.argomenti);
    }
    const std::string mostra = c.nome + "\nstdout: " + e.uscita + "\nstderr: " + e.errori;
    EXPECT_EQ(e.stato, 2) << mostra;
    EXPECT_EQ(e.uscita, nonRiuscita(c.messaggio)) << mostra;
    EXPECT_EQ(istantanea(dir_), prima) << mostra;
  }

  // Without the fault the same runs succeed.
  scriviFile(doc, dumpPrima);
  EXPECT_EQ(esegui({"-e", dat, doc}).stato, 0);
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.dat.log", "scena01.txt"}));
#endif
}

// A folder of originals the user cannot write to (a disc, a share, the
// game's folder under Program Files): the log goes beside the document, and
// the console says where, once per run. Root writes in a chmod'd folder, so
// the fault library stands for the folder: every temporary file the program
// tries to make in it fails as a protected folder fails.
TEST_F(Guasti, LogBesideTheDocumentWhenTheDataFilesFolderIsProtected) {
#ifndef VL2DUMP_SOSTITUZIONE
  GTEST_SKIP() << "needs LD_PRELOAD";
#else
  const char* lanciatore = std::getenv("VL2DUMP_LANCIATORE");
  if (lanciatore && *lanciatore) GTEST_SKIP() << "the program runs under " << lanciatore;
  const std::string dati = percorso("dati"), documenti = percorso("documenti");
  fs::create_directory(dati);
  fs::create_directory(documenti);
  ASSERT_EQ(esegui({"-e", dat, doc}).stato, 0);
  const std::string dump = leggiTesto(doc), log = leggiTesto(dat + ".log");
  fs::rename(dat, dati + "/scena01.dat");
  scriviFile(dati + "/scena02.dat", vecchio);
  fs::remove(doc);
  fs::remove(dat + ".log");
  const auto datiPrima = istantanea(dati);
  const std::string protetta = ": non hai il permesso di scrivere nella sua cartella";
  const auto riga = [&](const std::string& nome, const std::string& fine) {
    return "Il log non pu\xC3\xB2 stare accanto a " + dati + "/" + nome + protetta +
           ": VL2dump lo scrive accanto al documento, in " + documenti + "/" + nome + ".log" + fine +
           "; non serve fare nulla\n";
  };

  Esecuzione e;
  {
    ConGuasto guasto({{"VL2DUMP_PROVA_CARTELLA_PROTETTA", dati}});
    e = esegui({"-e", dati + "/scena01.dat", documenti + "/uno.txt"});
  }
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(riga("scena01.dat", "") + RIUSCITA));
  EXPECT_EQ(leggiTesto(documenti + "/uno.txt"), dump);
  EXPECT_EQ(leggiTesto(documenti + "/scena01.dat.log"), log);
  // Once there, the log beside the document is replaced as a log.
  {
    ConGuasto guasto({{"VL2DUMP_PROVA_CARTELLA_PROTETTA", dati}});
    e = esegui({"-e", dati + "/scena01.dat", documenti + "/uno.txt"});
  }
  EXPECT_EQ(e.stato, 0) << e;
  fs::remove_all(documenti);

  // The folder run: every document written, every log beside it, said once.
  {
    ConGuasto guasto({{"VL2DUMP_PROVA_CARTELLA_PROTETTA", dati}});
    e = esegui({"-e", dati, documenti});
  }
  EXPECT_EQ(e.stato, 0) << e;
  const std::string detto = riga("scena01.dat", " (e cos\xC3\xAC ogni altro log di questa cartella che non pu\xC3\xB2 "
                                                "stare accanto al suo file dati)");
  const size_t dove = e.uscita.find(console(detto));
  EXPECT_NE(dove, std::string::npos) << e;
  EXPECT_EQ(e.uscita.find("Il log non pu", dove + 1), std::string::npos) << e;
  for (const char* nome : {"scena01", "scena02"}) {
    EXPECT_EQ(leggiTesto(documenti + "/" + nome + ".txt"), dump) << nome;
    EXPECT_EQ(leggiTesto(documenti + "/" + nome + ".dat.log"), log) << nome;
  }
  EXPECT_EQ(istantanea(dati), datiPrima);
#endif
}

}  // namespace

namespace {

// A folder insert whose every document passed writes every new data file,
// synced, before it replaces any: a data file that another program replaces
// before its turn, or a disk that fills up at the second file, leaves every
// data file as it was and no temporary file behind, and says so. Only a
// rename that fails (the game holding the file) leaves the others replaced:
// the run names them, and the same command run again finishes the job,
// giving exactly the files of a clean run.
TEST_F(Guasti, FolderInsertReplacesNothingUntilEveryFileIsWritten) {
#ifndef VL2DUMP_SOSTITUZIONE
  GTEST_SKIP() << "needs LD_PRELOAD";
#else
  const char* lanciatore = std::getenv("VL2DUMP_LANCIATORE");
  if (lanciatore && *lanciatore) GTEST_SKIP() << "the program runs under " << lanciatore;
  const std::string documenti = percorso("documenti"), dati = percorso("dati");
  const std::string a = dati + "/a.dat", b = dati + "/b.dat", c = dati + "/c.dat";
  const std::string pronto = percorso("altro.tmp");
  fs::create_directory(documenti);
  fs::create_directory(dati);
  for (const char* n : {"a", "b", "c"}) scriviFile(documenti + "/" + n + ".txt", tradotto());
  const Byte nuovo = atteso(tradotto());
  const Byte altro = fileDati(bloccoCanonico({{{0x00, 0x09}, {'n', 'u', 'o', 'v', 'o'}}}));
  const std::string progresso = "[1/3] a.txt ... nessun problema\n"
                                "[2/3] b.txt ... nessun problema\n"
                                "[3/3] c.txt ... nessun problema\n";
  const std::string testata = "File    Stanze  Modificate  Errori  Avvisi\n";
  const std::string nonModificato = "; il file non \xC3\xA8 stato modificato - Operazione non riuscita\n";
  const std::string nessuno = "Nessun file dati della cartella " + dati + " \xC3\xA8 stato modificato: " + b +
                              " non si pu\xC3\xB2 scrivere (vedi sopra), e gli altri restano com'erano "
                              "perch\xC3\xA9 il gioco resti intero; risolvi il problema e rilancia lo stesso comando - "
                              "Operazione non riuscita\n";
  const std::string soloB = testata +
                            "a.txt        2           2       0       0\n"
                            "b.txt        2           2       1       0  non sostituito\n"
                            "c.txt        2           2       0       0\n"
                            "Totale       6           6       1       0\n";
  struct Caso {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> guasto;
    std::string uscita;
    std::map<std::string, Byte> dopo;
  };
  const std::vector<Caso> casi = {
      {"b.dat replaced before its turn",
       {{"VL2DUMP_PROVA_BERSAGLIO", b}, {"VL2DUMP_PROVA_AZIONE", pronto}},
       progresso + "Impossibile scrivere il file " + b + ": un altro programma l'ha cambiato nel frattempo, riprova" +
           nonModificato + soloB + nessuno,
       {{"a.dat", vecchio}, {"b.dat", altro}, {"c.dat", vecchio}}},
      {"the disk fills up at b.dat",
       {{"VL2DUMP_PROVA_FSYNC_ERRNO", "28"}, {"VL2DUMP_PROVA_FSYNC_NUMERO", "2"}},
       progresso + "Impossibile scrivere il file " + b + ": il disco \xC3\xA8 pieno, libera spazio e riprova" +
           nonModificato + soloB + nessuno,
       {{"a.dat", vecchio}, {"b.dat", vecchio}, {"c.dat", vecchio}}},
      {"b.dat cannot take its place",
       {{"VL2DUMP_PROVA_RENAME_FALLITO", "2"}},
       progresso + "Impossibile scrivere il file " + b + ": errore di sistema (Input/output error)" + nonModificato +
           testata +
           "a.txt        2           2       0       0  sostituito\n"
           "b.txt        2           2       1       0  non sostituito\n"
           "c.txt        2           2       0       0  sostituito\n"
           "Totale       6           6       1       0\n"
           "Sostituiti solo " + a + ", " + c +
           ": quando hai risolto il problema, rilancia lo stesso comando per finire il reinserimento\n"
           "Reinserimento della cartella " + documenti + " in " + dati +
           ": 2 file dati sostituiti, 1 non sostituito (vedi sopra) - Operazione non riuscita\n",
       {{"a.dat", nuovo}, {"b.dat", vecchio}, {"c.dat", nuovo}}},
  };
  for (const Caso& k : casi) {
    for (const char* n : {"a", "b", "c"}) scriviFile(dati + "/" + n + ".dat", vecchio);
    scriviFile(pronto, altro);
    Esecuzione e;
    {
      ConGuasto guasto(k.guasto);
      e = esegui({"-c", documenti, dati});
    }
    EXPECT_EQ(e.stato, 2) << k.nome << "\n" << e;
    EXPECT_EQ(e.uscita, k.uscita) << k.nome;
    EXPECT_EQ(istantanea(dati), k.dopo) << k.nome;

    // The same command again, once the fault is gone: every data file as a
    // clean run makes it.
    if (k.dopo.at("b.dat") == altro) scriviFile(b, vecchio);
    e = esegui({"-c", documenti, dati});
    EXPECT_EQ(e.stato, 0) << k.nome << "\n" << e;
    EXPECT_EQ(istantanea(dati), (std::map<std::string, Byte>{{"a.dat", nuovo}, {"b.dat", nuovo}, {"c.dat", nuovo}}))
        << k.nome;
  }
#endif
}

// A 32-bit program has 2 to 4 GiB of address space in all: a text block, a
// document, or a data file to rebuild larger than that cannot be held. The
// run ends with the out-of-memory message and status 2 and changes nothing;
// a size is never cut to 32 bits (a document of 4 GiB and a few bytes read as
// those few bytes would insert a different translation). The large files are
// sparse, holes the disk does not store, so the test costs no space.
TEST_F(Guasti, WhatDoesNotFitInA32BitProgramEndsOutOfMemory) {
  if (!programma32Bit()) GTEST_SKIP() << "for the 32-bit exe: a 64-bit program has the memory to read these files";
  constexpr uint64_t GIB = uint64_t{1} << 30;
  const std::string testo = tradotto();
  struct Caso {
    const char* nome;
    const char* comando;
    uint64_t bloccoDichiarato;  // the text block the data file's header claims; 0: its own
    uint64_t dimDati;           // the data file grown (with zeros) to this size; 0: as it is
    uint64_t dimDocumento;      // the document grown to this size; 0: as it is
  };
  const Caso casi[] = {
      {"a data file whose text block claims 3 GiB", "-e", 3 * GIB, 4 * GIB, 0},
      {"a document of 3 GiB", "-c", 0, 0, 3 * GIB},
      {"a document of 3 GiB checked", "-v", 0, 0, 3 * GIB},
      {"a document of 4 GiB and a few bytes", "-c", 0, 0, 4 * GIB + testo.size()},
      {"a data file of 5 GiB to rebuild", "-c", 0, 5 * GIB, 0},
  };
  for (const Caso& c : casi) {
    fs::remove_all(doc);
    Byte dati = vecchio;
    if (c.bloccoDichiarato) costruttore::scrivi32(dati, 120, static_cast<uint32_t>(c.bloccoDichiarato));
    scriviFile(dat, dati);
    if (c.dimDati) fs::resize_file(dat, c.dimDati);
    const std::string comando = c.comando;
    if (comando != "-e") {
      scriviFile(doc, testo);
      if (c.dimDocumento) fs::resize_file(doc, c.dimDocumento);
    }
    const auto scritto = fs::last_write_time(dat);
    const Esecuzione e = comando == "-e" ? esegui({"-e", dat, doc}) : esegui({c.comando, doc, dat});
    EXPECT_EQ(e.stato, 2) << c.nome << "\n" << e;
    EXPECT_EQ(e.uscita, nonRiuscita("Errore nell'allocazione della memoria: chiudi altri programmi e riprova")) << c.nome;
    // The data file untouched (its bytes compared where the test wrote
    // them: the rest is the holes), and nothing written beside it.
    EXPECT_EQ(fs::file_size(dat), c.dimDati ? c.dimDati : dati.size()) << c.nome;
    EXPECT_EQ(fs::last_write_time(dat), scritto) << c.nome;
    std::ifstream in(dat, std::ios::binary);
    Byte inizio(dati.size());
    in.read(reinterpret_cast<char*>(inizio.data()), static_cast<std::streamsize>(inizio.size()));
    EXPECT_EQ(inizio, dati) << c.nome;
    const std::vector<std::string> restano =
        comando == "-e" ? std::vector<std::string>{"scena01.dat"} : std::vector<std::string>{"scena01.dat", "scena01.txt"};
    EXPECT_EQ(contenuto(), restano) << c.nome;
  }
}

}  // namespace
