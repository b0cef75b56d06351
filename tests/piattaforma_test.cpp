// What the Linux and the Windows program must do alike, though the platforms
// differ: file names with accented letters (UTF-8 on Linux, UTF-16 on
// Windows, shown on the Windows console in code page 850), and the line ends
// and bytes of the document, which both read as bytes.
// The same tests run against both programs.

#include "comune/versione.h"
#include "support/fixture.h"

using namespace prova;

namespace {

class Platform : public ConCartella {};

const std::string STANZA_HI = "\n<stanza label=\"0005\">\n<text>Hi\n\n<wait/>\n</text>\n</stanza>";
const Byte SCRIPT_HI = {0x17, 0x01, 0x48, 0x69, 0x1F, 0x1B, 0x17, 0x00};

TEST_F(Platform, AccentedNamesOpenAndNameTheLog) {
  const Dump d = dumpa(fileDati(bloccoCanonico({{{0x00, 0x05}, SCRIPT_HI}})), "citt\xC3\xA0");
  EXPECT_EQ(d.run.stato, 0);
  EXPECT_EQ(d.run.uscita, console(RIUSCITA));
  EXPECT_EQ(d.doc, crlf(documento("0001", STANZA_HI)));
  EXPECT_EQ(d.log, crlf("VL2dump " VL2DUMP_VERSIONE_DUMP
                        " - Opcode sospetti:\nOperatori sconosciuti:\nCodici non visualizabili usati:\n"));
  const std::vector<std::string> nomi = {"citt\xC3\xA0.dat", "citt\xC3\xA0.dat.log", "citt\xC3\xA0.txt"};
  EXPECT_EQ(contenuto(), nomi);

  // The edited document goes back into the same data file, replaced in place.
  scriviFile(percorso("citt\xC3\xA0.txt"),
             crlf(documento("0001", "\n<stanza label=\"0005\">\n<text>Hello there\n\n<wait/>\n</text>\n</stanza>")));
  const Esecuzione e = esegui({"-c", percorso("citt\xC3\xA0.txt"), percorso("citt\xC3\xA0.dat")});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  const Byte nuovo =
      bloccoCanonico({{{0x00, 0x05}, {0x17, 0x01, 'H', 'e', 'l', 'l', 'o', ' ', 't', 'h', 'e', 'r', 'e', 0x1F, 0x1B,
                                      0x17, 0x00}}});
  OpzioniFile o;
  o.sezioneExtra = static_cast<uint32_t>(nuovo.size() - bloccoCanonico({{{0x00, 0x05}, SCRIPT_HI}}).size());
  EXPECT_EQ(leggiFile(percorso("citt\xC3\xA0.dat")), fileDati(nuovo, o));
  EXPECT_EQ(contenuto(), nomi);
}

TEST_F(Platform, MessagesShowAccentedNames) {
  const std::string manca = percorso("perch\xC3\xA9.dat");
  Esecuzione e = esegui({"-e", manca, percorso("perch\xC3\xA9.txt")});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + manca + ": il file non esiste\n"));

  const std::string corto = percorso("citt\xC3\xA0.dat");
  scriviFile(corto, Byte(100, 0));
  e = esegui({"-e", corto, percorso("citt\xC3\xA0.txt")});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile leggere il file " + corto +
                              ": non sembra un file dati del gioco (o \xC3\xA8 rovinato): ha solo 100 byte, meno dei 128 "
                              "della sua intestazione - Operazione non riuscita\n"));

  const std::string vecchio = percorso("per\xC3\xB2.txt");
  scriviFile(vecchio, "<velmoraDump version=\"0.1b8\" numStanze=\"0000\">");
  scriviFile(percorso("a.dat"), fileDati(bloccoCanonico({})));
  e = esegui({"-c", vecchio, percorso("a.dat")});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita,
            console("Il file " + vecchio + " non \xC3\xA8 un dump di questa versione - Operazione non riuscita\n"));

  // The check run names the document the same way, on its lines and its summary.
  e = esegui({"-v", vecchio, percorso("a.dat")});
  EXPECT_EQ(e.stato, 1);
  EXPECT_EQ(e.uscita.rfind(console(vecchio + ":1:1: "), 0), 0u) << e.uscita;
  EXPECT_NE(e.uscita.find(console("\nVerifica di " + vecchio + ": ")), std::string::npos) << e.uscita;
}

TEST_F(Platform, EveryLineEndIsOneAndEveryByteIsRead) {
  // CR LF, LF and a CR alone are one line end each, in both programs: the
  // CR CR LF between "a" and "b" is two line breaks.
  const Byte dat = fileDati(bloccoCanonico({{{0, 5}, {'x'}}}));
  scriviFile(percorso("a.dat"), dat);
  scriviFile(percorso("a.txt"), documento("0001", "\r\n<stanza label=\"0005\">a\r\r\nb\n</stanza>"));
  Esecuzione e = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(leggiFile(percorso("a.dat")), fileDati(bloccoCanonico({{{0, 5}, {'a', 0x1F, 0x1F, 'b'}}})));

  // A byte 1A in the text is read as any other (a C library's text mode
  // would end the document there on Windows): an invalid character at its
  // line and column, the same in both programs.
  scriviFile(percorso("a.dat"), dat);
  scriviFile(percorso("a.txt"), documento("0001", "\r\n<stanza label=\"0005\">a\x1A" "b\r\n</stanza>"));
  e = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_EQ(e.uscita, console(percorso("a.txt") + ":2:23: carattere non valido (byte 1A)\nVerifica di " +
                              percorso("a.txt") + ": 1 stanza, 0 puntatori, blocco di testo da 20 a 20 byte (+0), 1 "
                                                  "stanza su 1 con testo modificato, 1 errore\n"));
}

}  // namespace
