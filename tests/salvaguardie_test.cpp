// What a translator can do that would silently break the game script or lose
// a translation, through the real program: a last stanza grown past where
// the stanza table lets it end, the document of another data file, ptr and
// ref elements moved out of place, commands deleted, a copy of a shared ref
// deleted, a dump over a translated document, files reached through links,
// and FIFOs. Every refusal leaves every file byte for byte as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "piattaforma/sostituzione.h"
#include "support/fixture.h"
#include "verifica/allineamento.h"

using namespace prova;
using namespace vl2dump;

namespace {

namespace fs = std::filesystem;

const std::string NON_RIUSCITA = " - Operazione non riuscita\n";

class Salvaguardie : public ConCartella {
 protected:
  // A dump over an earlier file that holds its bytes or other bytes, for the
  // data file `sintetico` (see DumpOverAFileOfManyPiecesComparesEveryByte).
  // `grande`: the size of the larger pieces its document goes out in, if any.
  void confrontaAPezzi(const costruttore::OpzioniSintetiche& sintetico, size_t grande);
  // Every file of the folder with its bytes (nothing for what is no regular
  // file: reading a FIFO would wait).
  std::map<std::string, Byte> istantanea() const {
    std::map<std::string, Byte> voci;
    for (const auto& e : fs::directory_iterator(dir_))
      voci[e.path().filename().string()] = e.is_regular_file() ? leggiFile(e.path().string()) : Byte{};
    return voci;
  }

  // -v and -c of `testo` against `dat`: both refuse with `problema` (the
  // problem's "RIGA:COLONNA: message start") among their lines, and every
  // file stays as it was.
  void rifiutato(const std::string& nome, const std::string& testo, const Byte& dat, const std::string& problema) {
    scriviFile(percorso("a.dat"), dat);
    scriviFile(percorso("a.txt"), testo);
    const auto prima = istantanea();
    const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(v.stato, 1) << nome << v;
    EXPECT_NE(v.uscita.find(console(percorso("a.txt") + ":" + problema)), std::string::npos) << nome << v;
    const Esecuzione c = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(c.stato, 1) << nome << c;
    EXPECT_NE(c.uscita.find(console(percorso("a.txt") + ":" + problema)), std::string::npos) << nome << c;
    EXPECT_EQ(istantanea(), prima) << nome;
  }

  // The dump of `dat` as -e writes it.
  std::string dumpDi(const Byte& dat, const std::string& nome = "orig") {
    const Dump d = dumpa(dat, nome);
    EXPECT_EQ(d.run.stato, 0) << d.run;
    return d.doc;
  }
};

// "RIGA:1" of the line that starts with `testo` in a document saved with
// CR LF line ends.
std::string riga(const std::string& doc, const std::string& testo) {
  const size_t p = doc.find("\r\n" + testo);
  EXPECT_NE(p, std::string::npos) << testo;
  return std::to_string(std::count(doc.begin(), doc.begin() + static_cast<long>(p), '\n') + 2) + ":1";
}

// The document with the line that starts with `testo` taken out, and the
// line itself (without its line end).
std::pair<std::string, std::string> senzaRiga(const std::string& doc, const std::string& testo) {
  const size_t p = doc.find("\r\n" + testo);
  EXPECT_NE(p, std::string::npos) << testo;
  const size_t fine = doc.find("\r\n", p + 2);
  return {doc.substr(0, p) + doc.substr(fine), doc.substr(p + 2, fine - p - 2)};
}

// The document with `riga` (a whole line) put before the line that starts
// with `prima`.
std::string conRiga(const std::string& doc, const std::string& prima, const std::string& riga) {
  const size_t p = doc.find("\r\n" + prima);
  EXPECT_NE(p, std::string::npos) << prima;
  return doc.substr(0, p) + "\r\n" + riga + doc.substr(p);
}

// The text with every `da` in it turned into `a`.
std::string ogni(std::string testo, const std::string& da, const std::string& a) {
  for (size_t p = testo.find(da); p != std::string::npos; p = testo.find(da, p + a.size())) testo.replace(p, da.size(), a);
  return testo;
}

// A Windows-1252 text saved as UTF-16 LE without a BOM, as an editor
// would: of the upper half only the two characters the sample's dump has.
std::string utf16SenzaBom(const std::string& w1252) {
  std::string u;
  for (const char c : w1252) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b < 0x80 || b == 0x94 || b >= 0xA0) << int{b};
    if (b == 0x94) u += "\x1D\x20";
    else u += std::string{c, '\0'};
  }
  return u;
}

TEST_F(Salvaguardie, LastStanzaCannotRunPastTheEndTheTableGivesIt) {
  // The largest data area: 41 more characters after the last <text> push
  // the last stanza's end 41 bytes past 524,280.
  const Byte dat = costruttore::fileSintetico({});
  const std::string doc = dumpDi(dat);
  auto allungato = [](const std::string& d, size_t n) {
    const size_t testo = d.rfind("<text>") + 6;
    return d.substr(0, testo) + std::string(n, 'x') + d.substr(testo);
  };
  auto ultima = [](const std::string& d) {
    const size_t p = d.rfind("\r\n<stanza label=\"") + 2;
    return d.substr(p + 15, 4);
  };
  rifiutato("41 characters too many", allungato(doc, 41), dat,
            riga(doc, "<stanza label=\"" + ultima(doc)) + ": testo troppo lungo: la fine della stanza " + ultima(doc) +
                ", l'ultima, andrebbe persa; accorcia di almeno 41 caratteri questa stanza o quelle prima");

  // Text added early enough that the last stanza starts past the limit too:
  // besides the stanza that would start there, how much must go in all.
  const size_t primo = doc.find("<text>") + 6;
  const std::string presto = doc.substr(0, primo) + std::string(3000, 'y') + doc.substr(primo);
  rifiutato("3000 characters early on", presto, dat,
            riga(doc, "<stanza label=\"" + ultima(doc)) + ": testo troppo lungo: accorcia di almeno 3000 caratteri "
                "in tutto la stanza " + ultima(doc) + ", l'ultima, o quelle prima (tagliando in pi\xC3\xB9 stanze "
                "pu\xC3\xB2 servirne qualcuno in pi\xC3\xB9: ricontrolla dopo)");

  // A data area 64 bytes short of that: 65 characters are one byte too many,
  // 64 go in, and the dump of the result has the whole stanza.
  const Byte corto = costruttore::fileSintetico({costruttore::AREA_MASSIMA - 64, 0, 2});
  const std::string docCorto = dumpDi(corto, "corto");
  rifiutato("65 characters too many", allungato(docCorto, 65), corto,
            riga(docCorto, "<stanza label=\"" + ultima(docCorto)) + ": testo troppo lungo: la fine della stanza " +
                ultima(docCorto) + ", l'ultima, andrebbe persa; accorcia di almeno 1 carattere questa stanza o quelle "
                "prima");
  scriviFile(percorso("a.txt"), allungato(docCorto, 64));
  ASSERT_EQ(esegui({"-c", percorso("a.txt"), percorso("a.dat")}).stato, 0);
  ASSERT_EQ(esegui({"-e", percorso("a.dat"), percorso("b.txt")}).stato, 0);
  EXPECT_EQ(leggiTesto(percorso("b.txt")), allungato(docCorto, 64));
}

TEST_F(Salvaguardie, DocumentOfAnotherDataFileWithTheSameLabels) {
  // Two synthetic data files: the same labels, the same number of stanzas,
  // another script.
  const Byte a = costruttore::fileSintetico({32768, 128, 1});
  const Byte b = costruttore::fileSintetico({32768, 128, 4});
  const std::string docA = dumpDi(a, "a0"), docB = dumpDi(b, "b0");
  ASSERT_EQ(docA.substr(0, docA.find('>')), docB.substr(0, docB.find('>')));
  // Another data file's dump is one line, and the summary: with the same
  // labels, and with most of them but not as many stanzas (not the stanzas
  // it lacks or has in more).
  const Byte c = costruttore::fileSintetico({16384, 64, 3});
  const Byte d = costruttore::fileSintetico({16384, 64, 4});
  const std::string docC = dumpDi(c, "c0"), docD = dumpDi(d, "d0");
  const auto stanze = [](const std::string& doc) {
    size_t n = 0;
    for (size_t i = doc.find("<stanza "); i != std::string::npos; i = doc.find("<stanza ", i + 1)) ++n;
    return n;
  };
  ASSERT_NE(stanze(docC), stanze(docD));
  struct Caso {
    const Byte& dati;
    const std::string& documento;
    std::string etichette, stanze;
  };
  for (const Caso& k : {Caso{a, docB, "le etichette delle stanze sono le stesse", "15 stanze su 15"},
                        Caso{c, docD, "molte etichette delle stanze sono le stesse", "6 stanze su 6"}}) {
    scriviFile(percorso("a.dat"), k.dati);
    scriviFile(percorso("a.txt"), k.documento);
    const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(v.stato, 1) << v;
    EXPECT_EQ(v.uscita.substr(0, v.uscita.find('\n') + 1),
              console(percorso("a.txt") + ":1:1: il documento \xC3\xA8 il dump di un altro file dati: " + k.etichette +
                      ", ma in " + k.stanze + " i comandi non sono quelli di questo file dati; serve il documento "
                      "fatto da questo file dati (o il file dati da cui viene il documento)\n"));
    EXPECT_EQ(std::count(v.uscita.begin(), v.uscita.end(), '\n'), 2) << v;
  }
  rifiutato("the other data file's dump", docB, a, "1:1: il documento \xC3\xA8 il dump di un altro file dati");

  // One stanza taken from the other dump: that stanza, in one line.
  auto stanza = [](const std::string& doc, const std::string& etichetta) {
    const size_t da = doc.find("\r\n", doc.find("<stanza label=\"" + etichetta + "\">"));
    return std::make_pair(da, doc.find("\r\n</stanza>", da));
  };
  const auto [daA, aA] = stanza(docA, "0003");
  const auto [daB, aB] = stanza(docB, "0003");
  const std::string misto = docA.substr(0, daA) + docB.substr(daB, aB - daB) + docA.substr(aA);
  rifiutato("one stanza of the other dump", misto, a,
            riga(docA, "<stanza label=\"0003\">") +
                ": i comandi della stanza 0003 non sono quelli che il file dati "
                "ha in questa stanza");
  // That line only: not the stanza's ptr and ref elements one by one too.
  const Esecuzione m = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
  EXPECT_EQ(std::count(m.uscita.begin(), m.uscita.end(), '\n'), 2) << m;
}

// A stanza twice in a data area near the pointers' limit: the copy pushes
// refs past 65,535, but the stanza twice is the cause, and the only line.
TEST_F(Salvaguardie, AStanzaTwiceIsTheCauseNotTheRefsItPushesOut) {
  const Byte dat = costruttore::fileSintetico({65536, 256, 21});
  const std::string doc = dumpDi(dat);
  const size_t da = doc.find("\r\n<stanza label=\"0003\">"), a = doc.find("\r\n</stanza>", da) + 11;
  const std::string due = doc.substr(0, a) + doc.substr(da, a - da) + doc.substr(a);
  scriviFile(percorso("a.dat"), dat);
  scriviFile(percorso("a.txt"), due);
  const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
  EXPECT_EQ(v.stato, 1) << v;
  const size_t seconda = due.find("\r\n<stanza label=\"0003\">", da + 2);
  const std::string luogo =
      std::to_string(std::count(due.begin(), due.begin() + static_cast<long>(seconda), '\n') + 2) + ":1";
  EXPECT_TRUE(v.uscita.starts_with(console(percorso("a.txt") + ":" + luogo + ": la stanza 0003 c'\xC3\xA8 due volte")))
      << v;
  EXPECT_EQ(std::count(v.uscita.begin(), v.uscita.end(), '\n'), 2) << v;
}

TEST_F(Salvaguardie, PointersAndCommandsStayWhereTheScriptHasThem) {
  const Byte esempio = leggiFile(VL2DUMP_ESEMPIO);
  const std::string doc = dumpDi(esempio);
  const auto [senzaPtr, ptr] = senzaRiga(doc, "<ptr ");
  const auto [senzaRef, ref] = senzaRiga(doc, "<ref ");
  const auto [senzaFine, fine] = senzaRiga(doc, "</text>{00}{00}{00}{00}");
  const std::string ptrAltrove = conRiga(senzaPtr, "<selection ", ptr);
  const std::string refAltrove = conRiga(senzaRef, "<text>Welcome", ref);
  const std::string ptrPrima = conRiga(senzaPtr, "<op04 ", ptr);
  struct Caso {
    std::string nome, documento, problema;
  };
  const std::vector<Caso> casi = {
      {"ptr moved into another stanza", ptrAltrove,
       riga(ptrAltrove, "<ptr ") + ": <ptr type=\"10\" num=\"0000\"/> \xC3\xA8 nella stanza 0002, ma il file dati "
                                   "l'ha nella stanza 0100"},
      {"ptr moved before a command of its stanza", ptrPrima,
       riga(ptrPrima, "<ptr ") + ": <ptr type=\"10\" num=\"0000\"/> non \xC3\xA8 al suo posto tra i comandi della "
                                 "stanza: rimettilo subito dopo <op04 value=\"01\"/>, come nel file dati"},
      {"ref moved into another stanza", refAltrove,
       riga(refAltrove, "<ref ") + ": <ref type=\"10\" num=\"0000\"/> \xC3\xA8 nella stanza 0001, ma il file dati l'ha nella "
                                   "stanza 0002: riportalo nella stanza 0002 (un <ref> si sposta solo dentro la sua stanza)"},
      {"the line </text>{00}{00}{00}{00} deleted", senzaFine,
       riga(senzaFine, "</stanza>") + ": manca </text>, che il file dati ha qui, dopo <text>: va rimesso com'era"},
  };
  for (const Caso& c : casi) rifiutato(c.nome, c.documento, esempio, c.problema);

  // A ref moved inside its stanza goes in: the pointer then aims at the
  // item after it.
  const std::string refSpostato = conRiga(senzaRef, "<item num=\"0002\"/>", ref);
  scriviFile(percorso("a.dat"), esempio);
  scriviFile(percorso("a.txt"), refSpostato);
  const Esecuzione c = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
  EXPECT_EQ(c.stato, 0) << c;
  ASSERT_EQ(esegui({"-e", percorso("a.dat"), percorso("b.txt")}).stato, 0);
  EXPECT_EQ(leggiTesto(percorso("b.txt")), refSpostato);
}

TEST_F(Salvaguardie, TwoPointersOfAStanzaSwapped) {
  // Stanza 0001: a pointer to stanza 0002, a command, a pointer to its text.
  const Byte dat = fileDati(bloccoCanonico({
      {{0x00, 0x01}, {0x03, 0x10, 0x10, 0x00, 0x04, 0x01, 0x03, 0x20, 0x12, 0x00}},
      {{0x00, 0x02}, {0x17, 0x01, 'O', 'k', 0x17, 0x00}},
  }));
  const std::string doc = dumpDi(dat);
  const auto [senza0, ptr0] = senzaRiga(doc, "<ptr type=\"10\" num=\"0000\"/>");
  const auto [senzaEntrambi, ptr1] = senzaRiga(senza0, "<ptr type=\"20\" num=\"0001\"/>");
  const std::string scambiati = conRiga(conRiga(senzaEntrambi, "<op04 ", ptr1), "</stanza>", ptr0);
  rifiutato("ptr swapped", scambiati, dat,
            riga(scambiati, "<ptr type=\"10\"") +
                ": <ptr type=\"10\" num=\"0000\"/> non \xC3\xA8 al suo posto tra i "
                "comandi della stanza: rimettilo all'inizio della stanza, come nel file dati");
}

TEST_F(Salvaguardie, EveryCopyOfASharedRefIsKept) {
  // Stanzas 0001 and 0003 share the data area's first 8 bytes (0002 is
  // empty), so the dump has the ref of the pointer at offset 0 in both.
  Byte area = {0x17, 0x01, 'H', 'i', 0x17, 0x00, 0, 0, 0x03, 0x10, 0x00, 0x00, 0, 0, 0, 0};
  const Byte dat = fileDati(costruttore::bloccoLibero({{0x0001, 0}, {0x0002, 1}, {0x0003, 0}}, area));
  const std::string doc = dumpDi(dat);
  const size_t primo = doc.find("<ref "), secondo = doc.find("<ref ", primo + 1);
  ASSERT_NE(secondo, std::string::npos) << doc;
  const size_t lungo = doc.find("\r\n", primo) + 2 - primo;
  for (const size_t p : {primo, secondo}) {
    const std::string senza = doc.substr(0, p) + doc.substr(p + lungo);
    const std::string stanza = doc.substr(doc.rfind("<stanza label=", p) + 15, 4);
    rifiutato("copy of the ref deleted", senza, dat,
              riga(doc, "<stanza label=\"" + stanza) +
                  ": manca <ref type=\"10\" num=\"0000\"/>, che il file dati ha "
                  "anche in questa stanza (in tutto 2 volte)");
  }
  // Both kept: it goes in.
  scriviFile(percorso("a.dat"), dat);
  scriviFile(percorso("a.txt"), doc);
  EXPECT_EQ(esegui({"-c", percorso("a.txt"), percorso("a.dat")}).stato, 0);
}

TEST_F(Salvaguardie, DumpNeverReplacesAnEditedDocument) {
  const Byte esempio = leggiFile(VL2DUMP_ESEMPIO);
  scriviFile(percorso("scena01.dat"), esempio);
  const std::string dat = percorso("scena01.dat"), doc = percorso("scena01.txt");
  ASSERT_EQ(esegui({"-e", dat, doc}).stato, 0);
  const std::string dump = leggiTesto(doc);
  std::string tradotto = dump;
  tradotto.replace(tradotto.find("Welcome"), 7, "Benvenuto");
  // The unchanged dump, the same saved as UTF-8 with LF line ends or as
  // UTF-16 without a BOM, and an empty file are replaced: nothing is lost.
  std::string utf8 = "\xEF\xBB\xBF";
  for (const char c : dump) {
    if (c == '\r') continue;
    if (static_cast<unsigned char>(c) == 0x94) utf8 += "\xE2\x80\x9D";
    else if (static_cast<unsigned char>(c) == 0xE9) utf8 += "\xC3\xA9";
    else utf8 += c;
  }
  // (And the dump with the final line end an editor adds.)
  for (const std::string& prima : {dump, utf8, dump + "\r\n", utf16SenzaBom(dump), std::string()}) {
    scriviFile(doc, prima);
    const Esecuzione e = esegui({"-e", dat, doc});
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_EQ(leggiTesto(doc), dump);
  }
  // A translation, and the dump of another data file, are not; nor is a
  // translation whose start was changed (a blank line or spaces before the
  // root, an XML declaration, its letters' case, its first line deleted),
  // or that was saved as UTF-16 without a BOM.
  const Byte altro = fileDati(bloccoCanonico({{{0x00, 0x01}, {'x'}}}));
  scriviFile(percorso("altro.dat"), altro);
  ASSERT_EQ(esegui({"-e", percorso("altro.dat"), percorso("altro.txt")}).stato, 0);
  std::string maiuscole = tradotto, utf16;
  maiuscole.replace(0, 12, "<VELMORADUMP");
  for (const char c : tradotto) utf16 += std::string{c, '\0'};
  for (const std::string& prima : {tradotto, leggiTesto(percorso("altro.txt")), "\r\n  " + tradotto,
                                    "<?xml version=\"1.0\"?>\r\n" + tradotto, maiuscole, utf16,
                                    tradotto.substr(tradotto.find("\r\n") + 2)}) {
    scriviFile(doc, prima);
    const auto stato = istantanea();
    const Esecuzione e = esegui({"-e", dat, doc});
    EXPECT_EQ(e.stato, 2) << e;
    EXPECT_EQ(e.uscita, console("Il documento " + doc + " esiste gi\xC3\xA0 e non \xC3\xA8 quello che il dump di " + dat +
                                " scriverebbe ora (forse contiene la tua traduzione), quindi resta com'\xC3\xA8: "
                                "scrivi il dump in un altro file, o prima sposta o rinomina questo documento" +
                                NON_RIUSCITA));
    EXPECT_EQ(istantanea(), stato);
  }
}

TEST_F(Salvaguardie, LinksAreFollowed) {
  if (programmaWindows()) GTEST_SKIP() << "wine shows a symbolic link of Linux as a plain file";
  const Byte esempio = leggiFile(VL2DUMP_ESEMPIO);
  fs::create_directory(percorso("vero"));
  scriviFile(percorso("vero/scena01.dat"), esempio);
  fs::create_symlink("vero/scena01.dat", percorso("scena01.dat"));
  // The dump through a link to a document not made yet: the document it
  // names is made, the link stays.
  fs::create_symlink("vero/scena01.txt", percorso("scena01.txt"));
  ASSERT_EQ(esegui({"-e", percorso("scena01.dat"), percorso("scena01.txt")}).stato, 0);
  EXPECT_TRUE(fs::is_symlink(percorso("scena01.txt")));
  std::string doc = leggiTesto(percorso("vero/scena01.txt"));
  ASSERT_NE(doc.find("Welcome"), std::string::npos);
  // The insert through a link to the data file: the data file it names
  // changes, the link stays, and no temporary file is left anywhere.
  doc.replace(doc.find("Welcome"), 7, "Benvenuto");
  scriviFile(percorso("vero/scena01.txt"), doc);
  const Esecuzione c = esegui({"-c", percorso("scena01.txt"), percorso("scena01.dat")});
  ASSERT_EQ(c.stato, 0) << c;
  EXPECT_TRUE(fs::is_symlink(percorso("scena01.dat")));
  EXPECT_NE(leggiFile(percorso("vero/scena01.dat")), esempio);
  ASSERT_EQ(esegui({"-e", percorso("vero/scena01.dat"), percorso("nuovo.txt")}).stato, 0);
  EXPECT_NE(leggiTesto(percorso("nuovo.txt")).find("Benvenuto to the harbour"), std::string::npos);
  // The log goes beside the data file's name as given.
  EXPECT_EQ(contenuto(),
            (std::vector<std::string>{"nuovo.txt", "scena01.dat", "scena01.dat.log", "scena01.txt", "vero"}));
  std::vector<std::string> veri;
  for (const auto& e : fs::directory_iterator(percorso("vero"))) veri.push_back(e.path().filename().string());
  std::sort(veri.begin(), veri.end());
  EXPECT_EQ(veri, (std::vector<std::string>{"scena01.dat", "scena01.dat.log", "scena01.txt"}));

  // A hard link is another name of the same file: the name given gets the
  // new file, the other name keeps the old one.
  scriviFile(percorso("copia.dat"), esempio);
  ASSERT_EQ(::link(percorso("copia.dat").c_str(), percorso("copia2.dat").c_str()), 0);
  ASSERT_EQ(esegui({"-c", percorso("vero/scena01.txt"), percorso("copia.dat")}).stato, 0);
  EXPECT_NE(leggiFile(percorso("copia.dat")), esempio);
  EXPECT_EQ(leggiFile(percorso("copia2.dat")), esempio);
}

// -e, single or of a folder, with or without --po, replaces an existing file
// only when it holds the same text as the new one, in whatever encoding and
// line ends (then nothing is lost); anything else is refused with status 2,
// nothing written, and words that fit what the file seems to be.
TEST_F(Salvaguardie, DumpReplacesOnlyAFileThatHoldsTheSameText) {
  const std::string dat = percorso("scena01.dat"), doc = percorso("scena01.txt"), po = percorso("scena01.po");
  scriviFile(dat, leggiFile(VL2DUMP_ESEMPIO));
  ASSERT_EQ(esegui({"-e", dat, doc}).stato, 0);
  ASSERT_EQ(esegui({"-e", "--po", dat, po}).stato, 0);
  const std::string dump = leggiTesto(doc), esportato = leggiTesto(po);
  fs::remove(doc);
  fs::remove(po);
  // The export as an editor may save it: with CR LF, or as UTF-16 LE (its
  // characters are all of the first plane).
  const std::string poCrLf = ogni(esportato, "\n", "\r\n");
  std::string poUtf16 = "\xFF\xFE";
  for (size_t i = 0; i < esportato.size();) {
    const auto b = static_cast<unsigned char>(esportato[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    char32_t u = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
    for (size_t k = 1; k < n; ++k) u = u << 6 | (static_cast<unsigned char>(esportato[i + k]) & 0x3F);
    poUtf16 += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    i += n;
  }
  const size_t voce = esportato.find("msgstr \"\"", esportato.find("Welcome"));
  ASSERT_NE(voce, std::string::npos);
  const std::string tradotto = esportato.substr(0, voce) + "msgstr \"Benvenuto\"" + esportato.substr(voce + 9);
  const std::string appunti = "appunti: rivedere la scena 1\r\n";

  const std::string altroFile = " esiste gi\xC3\xA0 e non \xC3\xA8 un dump n\xC3\xA9 un file PO, quindi resta "
                                "com'\xC3\xA8 (il suo contenuto andrebbe perso): scrivi il dump di " + dat + " in un "
                                "altro file, o prima sposta, rinomina o cancella questo file";
  struct Caso {
    std::string nome, file, prima;
    bool conPo;
    std::string messaggio;  // empty: replaced by the new file
  };
  const std::vector<Caso> casi = {
      {"notes under the document's name", doc, appunti, false, "Il file " + doc + altroFile},
      {"notes under the PO file's name", po, appunti, true, "Il file " + po + altroFile},
      {"a binary file", doc, std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), false, "Il file " + doc + altroFile},
      {"the dump document under the PO file's name", po, dump, true,
       "Il documento " + po + " esiste gi\xC3\xA0 e non \xC3\xA8 quello che il dump di " + dat +
           " scriverebbe ora (forse contiene la tua traduzione), quindi resta com'\xC3\xA8: scrivi il dump in un "
           "altro file, o prima sposta o rinomina questo documento"},
      {"a translated PO file", po, tradotto, true,
       "Il file PO " + po + " esiste gi\xC3\xA0 e non \xC3\xA8 quello che VL2dump estrarrebbe ora da " + dat +
           " (forse contiene la tua traduzione), quindi resta com'\xC3\xA8. Per portare una traduzione su una nuova versione "
           "del file dati usa msgmerge (vedi il LEGGIMI); altrimenti scrivi il file PO in un altro file, oppure prima "
           "sposta altrove o rinomina quello esistente"},
      {"the export saved with CR LF line ends", po, poCrLf, true, ""},
      {"the export saved with a UTF-8 BOM", po, "\xEF\xBB\xBF" + esportato, true, ""},
      {"the export saved as UTF-16", po, poUtf16, true, ""},
      {"the export without its final line end", po, esportato.substr(0, esportato.size() - 1), true, ""},
      {"an empty file under the PO file's name", po, "", true, ""},
  };
  for (const Caso& c : casi) {
    fs::remove(doc);
    fs::remove(po);
    scriviFile(c.file, c.prima);
    const auto prima = istantanea();
    std::vector<std::string> argomenti = {"-e", dat, c.file};
    if (c.conPo) argomenti.insert(argomenti.begin() + 1, "--po");
    const Esecuzione e = esegui(argomenti);
    if (c.messaggio.empty()) {
      EXPECT_EQ(e.stato, 0) << c.nome << e;
      EXPECT_EQ(leggiTesto(c.file), c.conPo ? esportato : dump) << c.nome;
    } else {
      EXPECT_EQ(e.stato, 2) << c.nome << e;
      EXPECT_EQ(e.uscita, console(c.messaggio + NON_RIUSCITA)) << c.nome;
      EXPECT_EQ(istantanea(), prima) << c.nome;
    }
  }

  // The folder run: notes under one data file's document name are kept, the
  // run fails, and the other data file is dumped.
  fs::remove(doc);
  fs::remove(po);
  fs::create_directory(percorso("dati"));
  fs::create_directory(percorso("documenti"));
  fs::rename(dat, percorso("dati/scena01.dat"));
  scriviFile(percorso("dati/scena02.dat"), leggiFile(VL2DUMP_ESEMPIO));
  scriviFile(percorso("documenti/scena01.txt"), appunti);
  const Esecuzione e = esegui({"-e", percorso("dati"), percorso("documenti")});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_NE(e.uscita.find(console("Il file " + percorso("documenti/scena01.txt") +
                                  ogni(altroFile, dat, percorso("dati/scena01.dat")) + NON_RIUSCITA)),
            std::string::npos)
      << e;
  EXPECT_EQ(leggiTesto(percorso("documenti/scena01.txt")), appunti);
  EXPECT_EQ(leggiTesto(percorso("documenti/scena02.txt")), dump);
}

// A dump over a file of several 64 KiB pieces: the new file is compared
// with the old one piece by piece as it is written, so a difference in any
// piece, the old file ending early (at a piece's end too) or going on after
// the new one's end must each send it through the full check, which keeps
// it; only the same bytes, or the same text with a final line end, are
// replaced. For the document and the PO file alike.
TEST_F(Salvaguardie, DumpOverAFileOfManyPiecesComparesEveryByte) {
  // A block of 200,000 bytes, whose document goes out in pieces of 64 KiB;
  // one of the largest, with 12,000 pointers, whose document goes out in
  // pieces of 1 MiB (staged in room after its block), while the earlier one
  // is read 64 KiB at a time.
  confrontaAPezzi({200000, 800, 5}, 0);
  confrontaAPezzi({524280, 12000, 5}, size_t{1} << 20);
}

void Salvaguardie::confrontaAPezzi(const costruttore::OpzioniSintetiche& sintetico, size_t grande) {
  SCOPED_TRACE(sintetico.dimArea);
  const std::string dat = percorso("scena01.dat");
  scriviFile(dat, costruttore::fileSintetico(sintetico));
  const std::string doc = percorso("scena01.txt"), po = percorso("scena01.po");
  const std::string modificato = " esiste gi\xC3\xA0 e non \xC3\xA8 quello che ";
  const struct {
    std::string file;
    bool conPo;
    std::string messaggio;
  } tipi[] = {
      {doc, false,
       "Il documento " + doc + modificato + "il dump di " + dat +
           " scriverebbe ora (forse contiene la tua traduzione), quindi resta com'\xC3\xA8: scrivi il dump in un "
           "altro file, o prima sposta o rinomina questo documento"},
      {po, true,
       "Il file PO " + po + modificato + "VL2dump estrarrebbe ora da " + dat +
           " (forse contiene la tua traduzione), quindi resta com'\xC3\xA8. Per portare una traduzione su una nuova "
           "versione del file dati usa msgmerge (vedi il LEGGIMI); altrimenti scrivi il file PO in un altro file, "
           "oppure prima sposta altrove o rinomina quello esistente"},
  };
  constexpr size_t PEZZO = size_t{64} << 10;
  for (const auto& t : tipi) {
    std::vector<std::string> argomenti = {"-e", dat, t.file};
    if (t.conPo) argomenti.insert(argomenti.begin() + 1, "--po");
    ASSERT_EQ(esegui(argomenti).stato, 0);
    const std::string nuovo = leggiTesto(t.file);
    ASSERT_GT(nuovo.size(), 3 * PEZZO);
    // The byte at `pos` turned into another letter (never a line end).
    const auto cambiato = [&nuovo](size_t pos) {
      std::string s = nuovo;
      s[pos] = s[pos] == 'x' ? 'y' : 'x';
      return s;
    };
    const std::string fine = t.conPo ? "\n" : "\r\n";
    struct Caso {
      std::string nome, prima;
      bool sostituito;
    };
    const Caso casi[] = {
        {"the same bytes", nuovo, true},
        {"the same with a final line end", nuovo + fine, true},
        {"a byte changed in the first piece", cambiato(10000), false},
        {"a byte changed at the end of a piece", cambiato(PEZZO - 1), false},
        {"a byte changed at the start of the next", cambiato(PEZZO), false},
        {"a byte changed in the last piece", cambiato(nuovo.size() - 2), false},
        {"one byte short", nuovo.substr(0, nuovo.size() - 2) + nuovo.back(), false},
        {"ending at a piece's end", nuovo.substr(0, 2 * PEZZO), false},
        {"one byte more", nuovo + "x", false},
        {"the new file twice", nuovo + nuovo, false},
    };
    std::vector<Caso> tutti(std::begin(casi), std::end(casi));
    if (grande != 0 && !t.conPo) {
      ASSERT_GT(nuovo.size(), grande + 2);
      tutti.push_back({"a byte changed at the end of a large piece", cambiato(grande - 1), false});
      tutti.push_back({"a byte changed at the start of the next", cambiato(grande), false});
      tutti.push_back({"ending at a large piece's end", nuovo.substr(0, grande), false});
    }
    for (const auto& c : tutti) {
      scriviFile(t.file, c.prima);
      const auto prima = istantanea();
      const Esecuzione e = esegui(argomenti);
      if (c.sostituito) {
        EXPECT_EQ(e.stato, 0) << c.nome << e;
        EXPECT_EQ(leggiTesto(t.file), nuovo) << c.nome;
      } else {
        EXPECT_EQ(e.stato, 2) << c.nome << e;
        EXPECT_EQ(e.uscita, console(t.messaggio + NON_RIUSCITA)) << c.nome;
        EXPECT_EQ(istantanea(), prima) << c.nome;
      }
    }
    fs::remove(t.file);
  }
}

// The log beside the data file replaces only a log: a file with other
// content there, or what a link there leads to (the data file itself, a
// translation, another scene's document), is refused before anything is
// written; an old log, through a link too, is replaced and the link kept.
TEST_F(Salvaguardie, TheLogReplacesOnlyALog) {
  const std::string dat = percorso("scena01.dat"), doc = percorso("scena01.txt"), log = dat + ".log";
  const Byte esempio = leggiFile(VL2DUMP_ESEMPIO);
  scriviFile(dat, esempio);
  ASSERT_EQ(esegui({"-e", dat, doc}).stato, 0);
  const std::string dump = leggiTesto(doc), nuovoLog = leggiTesto(log);
  const std::string vecchioLog = crlf("VL2dump 0.1b8 - Opcode sospetti:\n<op03 value=\"0A0B0C\"/>\n"
                                      "Operatori sconosciuti: 05\nCodici non visualizabili usati:\n");
  const std::string tradotto = ogni(dump, "Welcome", "Benvenuto");
  scriviFile(percorso("scena02.txt"), tradotto);
  const bool link = !programmaWindows();  // wine shows a symbolic link of Linux as a plain file
  struct Caso {
    std::string nome;
    std::string contenuto, collegamento;  // the log's content, or the file a link in its place leads to
    bool conPo;
  };
  const std::vector<Caso> casi = {
      {"notes", "appunti\r\n", "", false},
      {"the log with a line of the translator's", nuovoLog + "da controllare\r\n", "", false},
      {"a link to the data file", "", "scena01.dat", false},
      {"a link to the data file, --po", "", "scena01.dat", true},
      {"a link to another scene's translation", "", "scena02.txt", false},
  };
  for (const Caso& c : casi) {
    if (!c.collegamento.empty() && !link) continue;
    fs::remove(log);
    scriviFile(doc, dump);
    if (c.collegamento.empty()) scriviFile(log, c.contenuto);
    else fs::create_symlink(c.collegamento, log);
    const auto prima = istantanea();
    std::vector<std::string> argomenti = {"-e", dat, c.conPo ? percorso("scena01.po") : doc};
    if (c.conPo) argomenti.insert(argomenti.begin() + 1, "--po");
    const Esecuzione e = esegui(argomenti);
    EXPECT_EQ(e.stato, 2) << c.nome << e;
    EXPECT_EQ(e.uscita, console("Il file " + log + ", dove va il log del dump di " + dat +
                                ", esiste gi\xC3\xA0 e non \xC3\xA8 un log di VL2dump, quindi resta com'\xC3\xA8 (il "
                                "suo contenuto andrebbe perso): prima sposta, rinomina o cancella quel file, poi rifai "
                                "il dump" + NON_RIUSCITA))
        << c.nome;
    EXPECT_EQ(istantanea(), prima) << c.nome;
  }
  EXPECT_EQ(leggiFile(dat), esempio);
  EXPECT_EQ(leggiTesto(percorso("scena02.txt")), tradotto);

  // A log of another version, with LF line ends, and an empty file are
  // replaced.
  for (const std::string& prima : {vecchioLog, ogni(vecchioLog, "\r\n", "\n"), std::string()}) {
    fs::remove(log);
    scriviFile(log, prima);
    const Esecuzione e = esegui({"-e", dat, doc});
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_EQ(leggiTesto(log), nuovoLog);
  }
  if (!link) return;
  // Through a link, the old log it leads to is replaced and the link stays.
  fs::remove(log);
  scriviFile(percorso("vecchio.log"), vecchioLog);
  fs::create_symlink("vecchio.log", log);
  const Esecuzione e = esegui({"-e", dat, doc});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_TRUE(fs::is_symlink(log));
  EXPECT_EQ(leggiTesto(percorso("vecchio.log")), nuovoLog);
}

TEST_F(Salvaguardie, FifosAreRefusedWithoutWaiting) {
  // A FIFO nobody writes to: opening it to read would wait for ever.
  const std::string fifo = percorso("tubo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  scriviFile(percorso("a.dat"), leggiFile(VL2DUMP_ESEMPIO));
  ASSERT_EQ(esegui({"-e", percorso("a.dat"), percorso("a.txt")}).stato, 0);
  const auto prima = istantanea();
  for (const auto& argomenti : std::vector<std::vector<std::string>>{
           {"-v", fifo, percorso("a.dat")},
           {"-c", fifo, percorso("a.dat")},
           {"-v", percorso("a.txt"), fifo},
           {"-c", percorso("a.txt"), fifo},
           {"-e", fifo, percorso("b.txt")},
           {"-e", percorso("a.dat"), fifo},
       }) {
    // Windows has no FIFO among its files; wine cannot even give the
    // attributes of a Linux one that the dump would replace.
    if (programmaWindows() && argomenti.back() == fifo && argomenti[0] == "-e") continue;
    const Esecuzione e = esegui(argomenti);
    EXPECT_EQ(e.stato, 2) << e;
    EXPECT_EQ(e.uscita, console("Impossibile aprire " + fifo + ": non \xC3\xA8 un file normale\n")) << e;
  }
  EXPECT_EQ(istantanea(), prima);
}

// A temporary file left by a run that was killed is recognisably VL2dump's.
TEST_F(Salvaguardie, TemporaryFilesCarryTheProgramsName) {
  {
    FileNuovo nuovo(percorso("scena01.dat"));
    ASSERT_FALSE(nuovo.crea());
    const std::vector<std::string> nomi = contenuto();
    ASSERT_EQ(nomi.size(), 1u);
    EXPECT_TRUE(nomi[0].starts_with("scena01.dat.VL2dump-")) << nomi[0];
    EXPECT_TRUE(nomi[0].ends_with(".tmp")) << nomi[0];
    EXPECT_EQ(nomi[0].size(), std::string("scena01.dat.VL2dump-123456.tmp").size()) << nomi[0];
  }
  EXPECT_TRUE(contenuto().empty());
}

// An old log moved aside, before the new one takes its place: in one step,
// to a temporary file's name of its own beside it, never over a file that
// is there; a file that is not there is not moved, and nothing is left.
TEST_F(Salvaguardie, AFileMovedAsideTakesANameOfItsOwn) {
  scriviFile(percorso("scena01.dat.log"), std::string("vecchio"));
  scriviFile(percorso("scena01.dat.log.VL2dump-AAAAAA.tmp"), std::string("altro"));
  std::string nome;
  ASSERT_FALSE(spostaDaParte(percorso("scena01.dat.log"), nome));
  const std::string mosso = nome.substr(nome.rfind('/') + 1);
  EXPECT_TRUE(mosso.starts_with("scena01.dat.log.VL2dump-")) << mosso;
  EXPECT_TRUE(mosso.ends_with(".tmp")) << mosso;
  EXPECT_EQ(mosso.size(), std::string("scena01.dat.log.VL2dump-123456.tmp").size()) << mosso;
  std::vector<std::string> attesi = {"scena01.dat.log.VL2dump-AAAAAA.tmp", mosso};
  std::sort(attesi.begin(), attesi.end());
  EXPECT_EQ(contenuto(), attesi);
  EXPECT_EQ(leggiTesto(nome), "vecchio");
  EXPECT_EQ(leggiTesto(percorso("scena01.dat.log.VL2dump-AAAAAA.tmp")), "altro");

  fs::remove(nome);
  std::string nessuno;
  EXPECT_TRUE(spostaDaParte(percorso("scena01.dat.log"), nessuno));
  EXPECT_TRUE(nessuno.empty());
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat.log.VL2dump-AAAAAA.tmp"}));
}

// The pairing of a stanza's commands: letters stand for commands, the same
// letter in upper and lower case for one kind of command with other
// operands, '*' for a ptr element (which counts half).
TEST(Allineamento, FewestDifferences) {
  struct Caso {
    std::string doc, dati, passi;  // passi: = same, ~ changed, + added, - removed
  };
  const std::vector<Caso> casi = {
      {"abc", "abc", "==="},
      {"ab", "abc", "==-"},
      {"abxc", "abc", "==+="},
      // A changed operand is one change, even where the new value comes
      // again a few commands later.
      {"AcdAcd", "acdAcd", "~====="},
      {"xbc", "abc", "-+=="},
      // A ptr out of place is left out, not the commands around it.
      {"a*b", "ab*", "=+=-"},
      {"", "ab", "--"},
      {"ab", "", "++"},
  };
  for (const Caso& c : casi) {
    auto uguale = [&](uint32_t i, uint32_t j) { return c.doc[i] == c.dati[j]; };
    auto simile = [&](uint32_t i, uint32_t j) {
      return c.doc[i] != '*' && std::tolower(c.doc[i]) == std::tolower(c.dati[j]);
    };
    const auto passi = allinea(
        static_cast<uint32_t>(c.doc.size()), static_cast<uint32_t>(c.dati.size()), uguale, simile,
        [&](uint32_t i) { return c.doc[i] == '*'; }, [&](uint32_t j) { return c.dati[j] == '*'; });
    std::string s;
    for (const PassoAllineamento p : passi) s += "=~+-"[static_cast<int>(p)];
    EXPECT_EQ(s, c.passi) << c.doc << " / " << c.dati;
  }
}

}  // namespace
