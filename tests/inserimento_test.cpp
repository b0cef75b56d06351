// The insert run through the real program: the rewritten data file, the
// console and the exit status, byte for byte; every failure leaves the data
// file as it was.

#include <sys/stat.h>

#include "comune/versione.h"
#include "support/fixture.h"

using namespace prova;

namespace {

class InsertRun : public ConCartella {
 protected:
  struct Insert {
    Esecuzione run;
    Byte dat;
  };
  // Writes the document and the data file, runs -c, reads the data file back.
  Insert inserisci(const std::string& doc, const Byte& dat) {
    scriviFile(percorso("scena01.txt"), doc);
    scriviFile(percorso("scena01.dat"), dat);
    Insert r;
    r.run = esegui({"-c", percorso("scena01.txt"), percorso("scena01.dat")});
    r.dat = leggiFile(percorso("scena01.dat"));
    return r;
  }
  // A failure: the message, the status, the data file untouched, no stray file.
  void fallisce(const std::string& doc, const Byte& dat, int stato, const std::string& messaggio) {
    const Insert r = inserisci(doc, dat);
    EXPECT_EQ(r.run.stato, stato) << doc << r.run;
    EXPECT_EQ(r.run.uscita, console(messaggio)) << doc << r.run;
    EXPECT_EQ(r.dat, dat) << doc;
    EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.txt"}));
  }
  // Problem lines of the document, each "RIGA:COLONNA: messaggio" after its
  // path.
  std::string righe(std::initializer_list<std::string> problemi) const {
    std::string s;
    for (const std::string& p : problemi) {
      s += percorso("scena01.txt");
      s += p;
      s += '\n';
    }
    return s;
  }
  // The line with which -c refuses a document with errors.
  std::string rifiutato(int errori) const {
    return "Il file dati " + percorso("scena01.dat") + " non \xC3\xA8 stato modificato: " + std::to_string(errori) +
           (errori == 1 ? " errore" : " errori") + " nel documento, da correggere prima di reinserirlo\n";
  }
  std::string falliscePerLettura(const std::string& motivo) const {
    return "Impossibile leggere il file " + percorso("scena01.dat") +
           ": non sembra un file dati del gioco (o \xC3\xA8 rovinato): " + motivo + " - Operazione non riuscita\n";
  }
};

const std::string STANZA_HI = "\n<stanza label=\"0005\">\n<text>Hi\n\n<wait/>\n</text>\n</stanza>";
const Byte SCRIPT_HI = {0x17, 0x01, 0x48, 0x69, 0x1F, 0x1B, 0x17, 0x00};

TEST_F(InsertRun, RebuildsTheTextBlockAndShiftsTheHeader) {
  // The old block holds two short stanzas; the document's text makes them
  // longer, so the sections after the block move by the difference.
  const Byte x = {0x17, 0x01, 'x', 0x17, 0x00};
  const Byte vecchio = bloccoCanonico({{{0x00, 0x05}, x}, {{0x00, 0x05}, x}});
  const Byte dat = fileDati(vecchio);
  const Insert r = inserisci(crlf(documento("0002", STANZA_HI + STANZA_HI)), dat);
  EXPECT_EQ(r.run.stato, 0);
  EXPECT_EQ(r.run.uscita, console(RIUSCITA));

  const Byte nuovo = bloccoCanonico({{{0x00, 0x05}, SCRIPT_HI}, {{0x00, 0x05}, SCRIPT_HI}});
  const uint32_t delta = static_cast<uint32_t>(nuovo.size() - vecchio.size());
  // fileDati aims the section words just past the block: the old block's
  // words, moved by the change in size, are the new block's.
  OpzioniFile o;
  o.sezioneExtra = delta;
  EXPECT_EQ(r.dat, fileDati(nuovo, o));
  EXPECT_EQ(leggi32(r.dat, 120), nuovo.size());
  EXPECT_EQ(leggi32(r.dat, 124), 256u);
  EXPECT_EQ(leggi32(r.dat, 132), leggi32(dat, 132) + delta);
  EXPECT_EQ(leggi32(r.dat, 140), 0u);        // absent sections stay absent
  EXPECT_EQ(leggi32(r.dat, 232), delta);     // the word at 232 moves even from 0
  EXPECT_EQ(leggi32(r.dat, 212), leggi32(dat, 212));
}

TEST_F(InsertRun, ShorterTextShrinksTheFile) {
  const Byte vecchio = bloccoCanonico({{{1, 2}, Byte(40, 'a')}, {{1, 3}, {'b'}}});
  OpzioniFile o;
  o.sezioneExtra = 1000;
  const Byte dat = fileDati(vecchio, o);
  const Insert r = inserisci(documento("0002", "\n<stanza label=\"0102\">a\n</stanza>\n<stanza label=\"0103\">b\n</stanza>"), dat);
  ASSERT_EQ(r.run.stato, 0);
  const Byte nuovo = bloccoCanonico({{{1, 2}, {'a'}}, {{1, 3}, {'b'}}});
  EXPECT_EQ(r.dat.size(), dat.size() - 32);
  EXPECT_EQ(leggi32(r.dat, 232), 1000u - 32);
  EXPECT_EQ(leggi32(r.dat, 132), leggi32(dat, 132) - 32);
  EXPECT_EQ(Byte(r.dat.begin() + 256, r.dat.begin() + 256 + static_cast<long>(nuovo.size())), nuovo);
  EXPECT_EQ(Byte(r.dat.end() - 7, r.dat.end()), o.coda);
}

TEST_F(InsertRun, TextManyTimesAsLongAsTheOriginalInsertsWhole) {
  // The new data area is far larger than the room the insert first makes
  // for it (about twice the old one): the room grows while the document is
  // encoded, with the data file's bytes before and after the block.
  const Byte vecchio = bloccoCanonico({{{1, 2}, {'a'}}, {{1, 3}, {'b'}}});
  OpzioniFile o;
  o.sezioneExtra = 1000;
  const Byte dat = fileDati(vecchio, o);
  const std::string lungo(150000, 'a');
  const Insert r = inserisci(documento("0002", "\n<stanza label=\"0102\">" + lungo +
                                                   "\n</stanza>\n<stanza label=\"0103\">b" + lungo + "\n</stanza>"),
                             dat);
  ASSERT_EQ(r.run.stato, 0) << r.run;
  Byte secondo(lungo.size() + 1, 'a');
  secondo[0] = 'b';
  const Byte nuovo = bloccoCanonico({{{1, 2}, Byte(lungo.size(), 'a')}, {{1, 3}, secondo}});
  const uint32_t delta = static_cast<uint32_t>(nuovo.size() - vecchio.size());
  EXPECT_EQ(r.dat.size(), dat.size() + delta);
  EXPECT_EQ(Byte(r.dat.begin(), r.dat.begin() + 120), Byte(dat.begin(), dat.begin() + 120));
  EXPECT_EQ(Byte(r.dat.begin() + 256, r.dat.begin() + 256 + static_cast<long>(nuovo.size())), nuovo);
  EXPECT_EQ(leggi32(r.dat, 232), 1000u + delta);
  EXPECT_EQ(Byte(r.dat.end() - 7, r.dat.end()), o.coda);
}

TEST_F(InsertRun, LongerTextMovesPointers) {
  // A pointer in stanza 1 aims at the second item of stanza 0; the text
  // before that item grows by 13 characters.
  const Byte area0 = {'a', 'b', 0, 0, 0, 0, 0, 0, 0x03, 0x10, 0x01, 0x00, 0, 0, 0, 0};
  const Byte dat = fileDati(bloccoLibero({{0x0000, 0}, {0x0001, 1}}, area0));
  scriviFile(percorso("orig.dat"), dat);
  ASSERT_EQ(esegui({"-e", percorso("orig.dat"), percorso("orig.txt")}).stato, 0);
  std::string doc = leggiTesto(percorso("orig.txt"));
  const size_t a = doc.find(">a");
  ASSERT_NE(a, std::string::npos);
  doc.insert(a + 2, "0123456789ABC");
  const Insert r = inserisci(doc, dat);
  ASSERT_EQ(r.run.stato, 0);
  // Stanza 0: "a0123456789ABCb" and six zeros from the old padding = 21
  // bytes, then padding to 24; stanza 1 at 24 with the pointer's slot at 26.
  const size_t area = 256 + 16;
  EXPECT_EQ(r.dat[area + 1], '0');
  EXPECT_EQ(r.dat[area + 14], 'b');
  EXPECT_EQ(leggi32(r.dat, 256 + 4), 0x00000000u);
  EXPECT_EQ(r.dat[256 + 10], 3);  // stanza 1 starts at 24 = 3 units
  EXPECT_EQ(r.dat[area + 24], 0x03);
  EXPECT_EQ(r.dat[area + 26], 14);  // the b, moved from 1 to 14
  EXPECT_EQ(r.dat[area + 27], 0);
}

TEST_F(InsertRun, CrLfAndLfDocumentsGiveTheSameBytes) {
  const Byte dat = fileDati(bloccoCanonico({{{0, 5}, {'x'}}}));
  const std::string lf = documento("0001", STANZA_HI);
  const Byte conLf = inserisci(lf, dat).dat;
  const Byte conCrLf = inserisci(crlf(lf), dat).dat;
  EXPECT_EQ(conLf, conCrLf);
  EXPECT_EQ(conLf, fileDati(bloccoCanonico({{{0, 5}, SCRIPT_HI}})));
}

TEST_F(InsertRun, EmptyDocumentGivesAnEightByteBlock) {
  const Byte dat = fileDati(Byte{8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  const Insert r = inserisci(documento("0000", ""), dat);
  ASSERT_EQ(r.run.stato, 0) << r.run;
  EXPECT_EQ(r.run.uscita, console(RIUSCITA));
  EXPECT_EQ(r.dat, dat);
}

TEST_F(InsertRun, PointerTheDataFileCannotPairIsAWarning) {
  // The data file's pointer aims inside its own command: its dump has no ref
  // for it, so the unchanged dump inserts with a warning, the count line, and
  // the pointer set to 0.
  const Byte dat = fileDati(bloccoCanonico({{{0, 5}, {0x03, 0x10, 0x01, 0x00, 'a', 'b', 0, 0}}}));
  scriviFile(percorso("orig.dat"), dat);
  ASSERT_EQ(esegui({"-e", percorso("orig.dat"), percorso("orig.txt")}).stato, 0);
  const Insert r = inserisci(leggiTesto(percorso("orig.txt")), dat);
  EXPECT_EQ(r.run.stato, 0) << r.run;
  EXPECT_EQ(r.run.uscita, console(percorso("scena01.txt") +
                                  ":3:1: avviso: il puntatore <ptr type=\"10\" num=\"0000\"/> non ha un <ref> nemmeno nel file dati: "
                                  "non c'\xC3\xA8 niente da correggere\n"
                                  "Riferimenti e puntatori in numero diverso O___O\n" +
                                  RIUSCITA));
  EXPECT_EQ(r.dat, fileDati(bloccoCanonico({{{0, 5}, {0x03, 0x10, 0x00, 0x00, 'a', 'b', 0, 0}}})));
}

TEST_F(InsertRun, SlotsPastSixtyFourKiBAreWrittenWhereTheyStand) {
  // A long first stanza; the pointer after it sits beyond 65,535 and aims at
  // the first stanza's start.
  const std::string lungo(70000, 'z');
  const std::string doc = documento("0002", "\n<stanza label=\"0001\">\n<ref type=\"20\" num=\"0000\"/>q" + lungo +
                                                "\n</stanza>\n<stanza label=\"0002\">\n<ptr type=\"20\" num=\"0000\"/>"
                                                "\n</stanza>");
  const Insert r = inserisci(doc, fileDati(bloccoCanonico({{{0, 1}, {'q'}}, {{0, 2}, {0x03, 0x20, 0x00, 0x00}}})));
  ASSERT_EQ(r.run.stato, 0) << r.run;
  const size_t area = 256 + 16;
  const size_t secondo = (70001 + 7) / 8 * 8;
  EXPECT_EQ(r.dat[256 + 10] | r.dat[256 + 11] << 8, static_cast<int>(secondo / 8));
  EXPECT_EQ(Byte(r.dat.begin() + static_cast<long>(area + secondo), r.dat.begin() + static_cast<long>(area + secondo + 4)),
            (Byte{0x03, 0x20, 0x00, 0x00}));
  EXPECT_EQ(r.dat[area], 'q');
}

TEST_F(InsertRun, DocumentsThatCannotBeInsertedLeaveTheDataFile) {
  const Byte dat = fileDati(bloccoCanonico({{{0, 5}, {'x'}}}));
  const std::string testoLungo(0x10000, 'z');
  const std::string doc = percorso("scena01.txt");
  struct Caso {
    std::string documento;
    int stato;
    std::string messaggio;
  };
  const std::vector<Caso> casi = {
      {"<velmoraDump version=\"0.1b8\" numStanze=\"0001\">" + STANZA_HI, 2,
       "Il file " + doc + " non \xC3\xA8 un dump di questa versione - Operazione non riuscita\n"},
      // A blank line before the root start: told, with what to do, and the
      // rest checked.
      {"\n" + documento("0001", STANZA_HI), 1,
       righe({":1:1: il documento deve cominciare con <velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP
              "\" numStanze=\"0001\">, che qui \xC3\xA8 alla riga 2: togli la riga vuota prima",
              ":4:1: avviso: <text> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto apposta, toglilo",
              ":7:1: avviso: </text> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto apposta, toglilo"}) +
           rifiutato(1)},
      {"", 2, "Il file " + doc + " non \xC3\xA8 un dump di questa versione - Operazione non riuscita\n"},
      // More stanzas announced than written.
      {documento("0002", STANZA_HI), 1,
       righe({":1:1: numStanze=\"0002\" dice 2 stanze, ma il documento ne ha 1: rimetti la prima riga com'era",
              ":3:1: avviso: <text> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto apposta, toglilo",
              ":6:1: avviso: </text> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto apposta, toglilo"}) +
           rifiutato(1)},
      {documento("0001", "\n<stanza label=\"5\">\n</stanza>"), 1,
       righe({":2:1: inizio di stanza non valido: si scrive <stanza label=\"XXXX\"> con quattro cifre da 0 a 9 o lettere da A a F"}) +
           rifiutato(1)},
      // The end element is missing.
      {"<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0001\">\n<stanza label=\"0005\">abc", 1,
       righe({":2:1: la stanza 0005 non ha il comando di chiusura </stanza> (il documento finisce prima)"}) +
           rifiutato(1)},
      // A ref at 65,536: no 16-bit pointer can aim there; nor is it the data
      // file's.
      {documento("0001", "\n<stanza label=\"0005\">" + testoLungo + "\n<ref type=\"10\" num=\"002A\"/>\n</stanza>"), 1,
       righe({":3:1: testo troppo lungo: <ref type=\"10\" num=\"002A\"/> cadrebbe oltre il limite dei puntatori; accorcia di "
              "almeno 1 carattere il testo prima di questo <ref>, in questa stanza o in quelle prima",
              ":3:1: il file dati non ha il riferimento <ref type=\"10\" num=\"002A\"/>: un <ref> non si aggiunge e il suo numero "
              "non si cambia: se l'hai aggiunto toglilo, se ne hai cambiato il numero rimettilo com'era"}) +
           rifiutato(2)},
  };
  for (const Caso& c : casi) fallisce(c.documento, dat, c.stato, c.messaggio);
}

TEST_F(InsertRun, StanzaStartPastTheTableLimit) {
  // Eight stanzas of 65,536 bytes: the ninth would start at 524,288.
  const std::string pieno(0x10000, 'z');
  std::string corpo;
  for (char i = '0'; i <= '8'; ++i) {
    corpo += "\n<stanza label=\"000";
    corpo += i;
    corpo += "\">" + pieno + "\n</stanza>";
  }
  std::vector<StanzaProva> stanze;
  for (uint8_t i = 0; i <= 8; ++i) stanze.push_back({{0, i}, {'z'}});
  fallisce(documento("0009", corpo), fileDati(bloccoCanonico(stanze)), 1,
           percorso("scena01.txt") +
               ":18:1: testo troppo lungo: la stanza 0008 comincerebbe oltre il limite del file dati; accorcia di "
               "almeno 8 caratteri le stanze prima di questa\n" +
               percorso("scena01.txt") +
               ":18:1: testo troppo lungo: accorcia di almeno 65544 caratteri in tutto la stanza 0008, l'ultima, o "
               "quelle prima (tagliando in pi\xC3\xB9 stanze pu\xC3\xB2 servirne qualcuno in pi\xC3\xB9: ricontrolla "
               "dopo)\n" +
               rifiutato(2));
}

TEST_F(InsertRun, DataFilesThatCannotTakeTheBlock) {
  const std::string doc = documento("0001", STANZA_HI);
  const Byte buono = fileDati(bloccoCanonico({{{0, 5}, {'x'}}}));
  Byte fuori = buono;
  fuori[120] = 0xF0;  // the old block runs past the end of the file
  OpzioniFile presto;
  presto.posBlocco = 232;  // the header words would land inside the new block
  fallisce(doc, Byte(235, 0), 2, falliscePerLettura("ha solo 235 byte, meno dei 236 della sua intestazione"));
  fallisce(doc, fileDati(bloccoCanonico({}), presto), 2,
           falliscePerLettura("il suo blocco di testo comincerebbe al byte 232, dentro l'intestazione (che finisce al "
                              "byte 236)"));
  fallisce(doc, fuori, 2,
           falliscePerLettura("il suo blocco di testo (240 byte dal byte 256) uscirebbe dal file, che ha " +
                              std::to_string(fuori.size()) + " byte"));
}

TEST_F(InsertRun, FilesThatCannotBeOpenedAreNamed) {
  const std::string doc = percorso("a.txt"), dat = percorso("a.dat");
  Esecuzione e = esegui({"-C", doc, dat});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + doc + ": il file non esiste\n"));
  scriviFile(doc, documento("0000", ""));
  e = esegui({"-c", doc, dat});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + dat + ": il file non esiste\n"));
  EXPECT_EQ(contenuto(), std::vector<std::string>{"a.txt"});
}

TEST_F(InsertRun, RewriteKeepsThePermissions) {
  if (programmaWindows()) GTEST_SKIP() << "Windows files have no permission bits to keep";
  const std::string dat = percorso("scena01.dat");
  scriviFile(dat, fileDati(bloccoCanonico({{{0, 5}, {'x'}}})));
  ASSERT_EQ(::chmod(dat.c_str(), 0640), 0);
  scriviFile(percorso("scena01.txt"), documento("0001", STANZA_HI));
  ASSERT_EQ(esegui({"-c", percorso("scena01.txt"), dat}).stato, 0);
  struct stat st {};
  ASSERT_EQ(::stat(dat.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.txt"}));
}

}  // namespace
