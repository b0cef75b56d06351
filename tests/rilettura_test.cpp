// Text that writes the bytes of a command, through the real program: the new
// text block is read back as the game (and the dump) reads it, and a command
// the document did not ask for is an error of -v and of -c, at the text that
// wrote it; -c then writes nothing.

#include <algorithm>

#include "support/fixture.h"

using namespace prova;

namespace {

// Two stanzas, a pointer in the first aiming at the second. Its dump:
//  1 root   2 stanza 0001   3 <text>Ciao   4 </text>
//  5 <ptr type="10" num="0000"/>{00}{00}{00}{00}   6 </stanza>
//  7 stanza 0002   8 ref   9 <text>Bene   10 </text>   11 </stanza>   12 root end
Byte datoBase() {
  const Byte s0 = {0x17, 0x01, 'C', 'i', 'a', 'o', 0x17, 0x00, 0x03, 0x10, 0x10, 0x00};
  const Byte s1 = {0x17, 0x01, 'B', 'e', 'n', 'e', 0x17, 0x00};
  return fileDati(bloccoCanonico({{{0x00, 0x01}, s0}, {{0x00, 0x02}, s1}}));
}

std::string sostituito(std::string s, const std::string& da, const std::string& a) {
  const size_t p = s.find(da);
  EXPECT_NE(p, std::string::npos) << da;
  if (p != std::string::npos) s.replace(p, da.size(), a);
  return s;
}

const std::string UN_CODICE = "Un codice {XX} che forma un comando non si pu\xC3\xB2 usare nel testo: scrivi il testo in "
                              "un altro modo";

std::string formaComando(const std::string& testo, const std::string& byte, const std::string& comando) {
  return testo + " forma un comando: il gioco (e il dump) leggerebbe i byte " + byte + " che cominciano qui come " +
         comando + ", un comando che qui non hai scritto. " + UN_CODICE;
}

std::string conQuestiValori(const std::string& elemento, const std::string& byte, const std::string& comando) {
  return elemento + " non si pu\xC3\xB2 reinserire con questi valori: il gioco (e il dump) leggerebbe i byte " + byte +
         " che cominciano qui come " + comando + "; rimettilo com'era nel dump del file dati";
}

class Rilettura : public ConCartella {};

TEST_F(Rilettura, TextThatWritesACommandIsRefusedWhereItWasTyped) {
  struct Caso {
    const char* nome;
    std::string da, a;                // one edit of the dump
    std::vector<std::string> righe;   // "RIGA:COLONNA: messaggio"
    std::string dimensioni;           // the summary's sizes and progress
    std::string cambiati = "";        // -v's line counting commands written as the document has them
  };
  const std::string UN_COMANDO_CAMBIATO =
      "1 comando del documento \xC3\xA8 diverso da quello del file dati e viene scritto come nel documento: se il "
      "file dati viene da una versione pi\xC3\xB9 nuova del gioco, rifai il dump e riporta la traduzione\n";
  const std::string SENZA_MODIFICHE = "blocco di testo da 40 a 48 byte (+8), 1 stanza su 2 con testo modificato";
  const std::vector<Caso> casi = {
      {"a pointer aimed at 0000 before a sentence", "<text>Ciao", "<text>{03}{10}{00}{00}Ciao",
       {"3:7: " + formaComando("{03}{10}{00}{00}", "03 10 00 00", "<ptr type=\"10\" num=\"0000\"/>")},
       SENZA_MODIFICHE},
      {"the end of a text and a portrait, each told", "Ciao", "Ci{17}{00}{18}{00}{07}ao",
       {"3:9: " + formaComando("{17}{00}", "17 00", "</text>"),
        "3:17: " + formaComando("{18}{00}{07}", "18 00 07", "<portrait num=\"0007\"/>")},
       SENZA_MODIFICHE},
      {"a code that takes the element after it", "Ciao", "Ciao{1D}",
       {"3:11: " + formaComando("{1D}, con quello che lo segue,", "1D 17 00 03", "<op1D value=\"170003\"/>")},
       SENZA_MODIFICHE},
      {"a code at a stanza's end, with the padding", "{00}{00}{00}{00}", "{17}",
       {"5:28: " + formaComando("{17}, con i byte 00 che il reinserimento aggiunge alla fine della stanza,", "17 00",
                                "</text>")},
       "blocco di testo da 40 a 40 byte (+0), 1 stanza su 2 con testo modificato"},
      {"an element whose bytes are a pointer", "</text>", "<op03 value=\"100000\"/>\n</text>",
       {"4:1: " + conQuestiValori("<op03 value=\"100000\"/>", "03 10 00 00", "<ptr type=\"10\" num=\"0000\"/>"),
        "4:1: avviso: <op03 value=\"100000\"/> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto "
        "apposta, toglilo"},
       "blocco di testo da 40 a 48 byte (+8), 0 stanze su 2 con testo modificato", UN_COMANDO_CAMBIATO},
      {"an element that takes the byte after it", "</text>", "<op1D value=\"0102\"/>\n</text>",
       {"4:1: " + conQuestiValori("<op1D value=\"0102\"/>", "1D 01 02 17", "<op1D value=\"010217\"/>"),
        "4:1: avviso: <op1D value=\"0102\"/> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto "
        "apposta, toglilo"},
       "blocco di testo da 40 a 48 byte (+8), 0 stanze su 2 con testo modificato", UN_COMANDO_CAMBIATO},
  };
  const Byte dat = datoBase();
  const Dump d = dumpa(dat, "a");
  ASSERT_EQ(d.run.stato, 0) << d.run;
  ASSERT_NE(d.doc.find("<ptr type=\"10\" num=\"0000\"/>{00}{00}{00}{00}\r\n"), std::string::npos) << d.doc;
  const std::string doc = percorso("a.txt"), datPath = percorso("a.dat");
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    scriviFile(doc, sostituito(d.doc, c.da, c.a));
    const std::vector<std::string> prima = contenuto();
    std::string righe;
    size_t errori = 0, avvisi = 0;
    for (const std::string& r : c.righe) {
      righe += doc + ":" + r + "\n";
      (r.find(": avviso: ") == std::string::npos ? errori : avvisi) += 1;
    }
    std::string conti = ", " + std::to_string(errori) + (errori == 1 ? " errore" : " errori");
    if (avvisi > 0) conti += ", " + std::to_string(avvisi) + (avvisi == 1 ? " avviso" : " avvisi");

    const Esecuzione v = esegui({"-v", doc, datPath});
    EXPECT_EQ(v.stato, 1) << v;
    EXPECT_EQ(v.uscita, console(righe + c.cambiati + "Verifica di " + doc + ": 2 stanze, 1 puntatore, " + c.dimensioni + conti +
                                "\n"))
        << v;
    EXPECT_EQ(v.errori, "");

    const Esecuzione i = esegui({"-c", doc, datPath});
    EXPECT_EQ(i.stato, 1) << i;
    EXPECT_EQ(i.uscita, console(righe + "Il file dati " + datPath + " non \xC3\xA8 stato modificato: " +
                                std::to_string(errori) + (errori == 1 ? " errore" : " errori") +
                                " nel documento, da correggere prima di reinserirlo\n"))
        << i;
    EXPECT_EQ(i.errori, "");
    EXPECT_EQ(leggiFile(datPath), dat);
    EXPECT_EQ(contenuto(), prima);
  }
}

TEST_F(Rilettura, CodesThatMakeNoCommandGoInAndDumpBackAsTyped) {
  // 17 followed by a letter, or by a byte that starts no command of its
  // own, is no command: the insert writes them, and the dump of what it
  // wrote is the document that was inserted.
  const Dump d = dumpa(datoBase(), "a");
  ASSERT_EQ(d.run.stato, 0) << d.run;
  // The padding after the pointer is the one the longer text takes (17
  // bytes to 24), so that the dump writes it back the same.
  const std::string tradotto = sostituito(sostituito(d.doc, "Ciao", "Ci{17}Aao{17}{02}\xE8"), "{00}{00}{00}{00}",
                                          "{00}{00}{00}{00}{00}{00}{00}");
  scriviFile(percorso("a.txt"), tradotto);
  const Esecuzione i = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
  ASSERT_EQ(i.stato, 0) << i;
  EXPECT_EQ(i.uscita, console(RIUSCITA));
  const Dump di = dumpa(leggiFile(percorso("a.dat")), "b");
  ASSERT_EQ(di.run.stato, 0) << di.run;
  EXPECT_EQ(di.doc, tradotto);
}

}  // namespace

namespace {

TEST_F(Rilettura, ATranslationInAPoFileIsToldAtItsPlaceThere) {
  const Byte dat = datoBase();
  scriviFile(percorso("a.dat"), dat);
  ASSERT_EQ(esegui({"-e", "--po", percorso("a.dat"), percorso("a.po")}).stato, 0);
  const std::string po = sostituito(leggiTesto(percorso("a.po")), "msgid \"Ciao\"\nmsgstr \"\"",
                                    "msgid \"Ciao\"\nmsgstr \"{17}{00}Salve\"");
  scriviFile(percorso("a.po"), po);
  // The place is the msgstr's "{", on the line after the msgid's.
  const size_t riga = static_cast<size_t>(std::count(po.begin(), po.begin() + po.find("msgstr \"{17}"), '\n')) + 1;
  const Esecuzione i = esegui({"-c", percorso("a.po"), percorso("a.dat")});
  EXPECT_EQ(i.stato, 1) << i;
  EXPECT_EQ(i.uscita, console(percorso("a.po") + ":" + std::to_string(riga) + ":9: voce 0001:1: " +
                              formaComando("{17}{00}", "17 00", "</text>") + "\nIl file dati " + percorso("a.dat") +
                              " non \xC3\xA8 stato modificato: 1 errore nel documento, da correggere prima di "
                              "reinserirlo\n"))
      << i;
  EXPECT_EQ(leggiFile(percorso("a.dat")), dat);
}

}  // namespace
