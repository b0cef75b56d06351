// The check run (-v) through the real program: one line per problem with its
// line and column in the document as saved, a summary, the exit status, and
// nothing written.

#include <algorithm>

#include "comune/versione.h"
#include "support/fixture.h"

using namespace prova;

namespace {

// Two stanzas, a pointer in the first aiming into the second. Lines:
//  1 root   2 stanza 0001   3 <text>Ciao   4 </text>   5 ptr   6 </stanza>
//  7 stanza 0002   8 ref   9 <text>Bene   10 </text>   11 </stanza>   12 root end
const std::string BASE = documento("0002",
                                   "\n<stanza label=\"0001\">\n<text>Ciao\n</text>\n<ptr type=\"10\" num=\"0000\"/>"
                                   "\n</stanza>\n<stanza label=\"0002\">\n<ref type=\"10\" num=\"0000\"/>"
                                   "\n<text>Bene\n</text>\n</stanza>");

// The data file whose dump BASE is, but for the padding after the first
// stanza (text, which a document may change freely): its pointer aims at the
// second stanza's start.
const Byte S0 = {0x17, 0x01, 'C', 'i', 'a', 'o', 0x17, 0x00, 0x03, 0x10, 0x10, 0x00};
const Byte S1 = {0x17, 0x01, 'B', 'e', 'n', 'e', 0x17, 0x00};
Byte datBase() { return fileDati(bloccoCanonico({{{0x00, 0x01}, S0}, {{0x00, 0x02}, S1}})); }

std::string sostituisci(std::string s, const std::string& da, const std::string& a) {
  const size_t p = s.find(da);
  EXPECT_NE(p, std::string::npos) << da;
  if (p != std::string::npos) s.replace(p, da.size(), a);
  return s;
}

class VerifyRun : public ConCartella {
 protected:
  void SetUp() override {
    ConCartella::SetUp();
    doc_ = percorso("a.txt");
    dat_ = percorso("a.dat");
  }

  // Saves the document (its line feeds as CR LF, as the dump writes them,
  // unless told otherwise) and runs -v on it and the data file.
  Esecuzione verifica(const std::string& doc, const Byte& dat, bool finiCrLf = true) {
    scriviFile(doc_, finiCrLf ? crlf(doc) : doc);
    scriviFile(dat_, dat);
    return esegui({"-v", doc_, dat_});
  }
  Esecuzione verifica(const std::string& doc, bool finiCrLf = true) {
    return verifica(doc, datBase(), finiCrLf);
  }

  // The problem lines of a run, each "RIGA:COLONNA: messaggio", prefixed
  // with the document's path as the program prints them.
  std::string righe(const std::vector<std::string>& problemi) const {
    std::string s;
    for (const std::string& p : problemi) s += doc_ + ":" + p + "\n";
    return console(s);
  }
  // Everything before the summary lines (the figures of the translation's
  // texts, then the summary proper).
  static std::string problemi(const Esecuzione& e) {
    size_t p = e.uscita.rfind("Verifica di ");
    if (const size_t t = e.uscita.rfind("Testi di ", p); t != std::string::npos) p = t;
    return p == std::string::npos ? e.uscita : e.uscita.substr(0, p);
  }
  static std::string riepilogo(const Esecuzione& e) {
    const size_t p = e.uscita.rfind("Verifica di ");
    return p == std::string::npos ? "" : e.uscita.substr(p);
  }

  // -c on the document and data file of the last check: status 1, the
  // problem lines the check printed, one line that says nothing was written,
  // and the data file as it was.
  void rifiuta(size_t errori, const std::string& righeProblemi) {
    const Byte prima = leggiFile(dat_);
    const Esecuzione c = esegui({"-c", doc_, dat_});
    EXPECT_EQ(c.stato, 1) << c;
    EXPECT_EQ(c.uscita, righeProblemi + console("Il file dati " + dat_ + " non \xC3\xA8 stato modificato: " +
                                                std::to_string(errori) + (errori == 1 ? " errore" : " errori") +
                                                " nel documento, da correggere prima di reinserirlo\n"))
        << c;
    EXPECT_EQ(leggiFile(dat_), prima);
  }

  std::string doc_, dat_;
};

const std::string VIRGOLETTE =
    "carattere non valido '\"' (byte 22): virgolette: nel testo usa solo le virgolette alte chiuse \xE2\x80\x9D "
    "(Alt+0148)";

TEST_F(VerifyRun, CleanDocumentPassesWithItsSummaryAndWritesNothing) {
  // A dump of a data file with a pointer, checked unchanged, then with longer
  // text: the summary's new size is the one the insert then writes (the
  // first stanza grows by 10 bytes, from 16 to 32 with its padding).
  const Byte s0 = {0x17, 0x01, 'H', 'i', 0x17, 0x00, 0x03, 0x10, 0x10, 0x00};
  const Byte s1 = {0x04, 0x01, 0x17, 0x01, 'O', 'k', 0x17, 0x00};
  const Byte file = fileDati(bloccoCanonico({{{0x00, 0x05}, s0}, {{0x01, 0x00}, s1}}));
  const Dump d = dumpa(file, "a");
  ASSERT_EQ(d.run.stato, 0);
  ASSERT_NE(d.doc.find("<ref type=\"10\" num=\"0000\"/>"), std::string::npos);
  const std::vector<std::string> prima = contenuto();

  for (const char* sw : {"-v", "-V"}) {
    const Esecuzione e = esegui({sw, doc_, dat_});
    EXPECT_EQ(e.stato, 0);
    EXPECT_EQ(e.uscita,
              console("Testi di " + doc_ + ": 0 testi tradotti, 2 come nell'originale\nVerifica di " + doc_ +
                      ": 2 stanze, 1 puntatore, blocco di testo da 40 a 40 byte (+0), 0 stanze su 2 con testo "
                      "modificato, nessun problema\n"));
    EXPECT_EQ(e.errori, "");
  }
  EXPECT_EQ(leggiFile(dat_), file);
  EXPECT_EQ(contenuto(), prima);

  scriviFile(doc_, sostituisci(d.doc, "Hi", "Hello, world"));
  const Esecuzione e = esegui({"-v", doc_, dat_});
  EXPECT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita,
            console("Testi di " + doc_ + ": 1 testo tradotto, 1 come nell'originale\nVerifica di " + doc_ +
                    ": 2 stanze, 1 puntatore, blocco di testo da 40 a 56 byte (+16), 1 stanza su 2 con testo "
                    "modificato, nessun problema\n"));
  ASSERT_EQ(esegui({"-c", doc_, dat_}).stato, 0);
  EXPECT_EQ(leggi32(leggiFile(dat_), 120), 56u);
}

TEST_F(VerifyRun, EveryBrokenDocumentShowsLineAndColumn) {
  struct Caso {
    std::string da, a;                  // one edit of BASE
    std::vector<std::string> problemi;  // "RIGA:COLONNA: messaggio", in order
  };
  const std::string ptr0 = "\n<ptr type=\"10\" num=\"0000\"/>";
  const std::string ref0 = "\n<ref type=\"10\" num=\"0000\"/>";
  // The ref of the data file's pointer, in the stanza that has it.
  const std::string refManca =
      "7:1: manca <ref type=\"10\" num=\"0000\"/>, che il file dati ha in questa stanza: senza, il puntatore non sa "
      "dove puntare";
  const std::string radiceN = "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0002\">";
  const std::string radice = "il documento deve cominciare con " + radiceN;
  const std::string dopoRadice =
      "testo dopo </velmoraDump>, la fine del documento: non entrerebbe nel gioco; toglilo, o spostalo nella "
      "stanza dove va";
  const std::vector<Caso> casi = {
      {"Ciao", "Ci\"ao", {"3:9: " + VIRGOLETTE}},
      {"Ciao", "Per\xF2", {"3:10: carattere non valido '\xC3\xB2' (byte F2): la tabella dei caratteri del gioco non ha "
                           "la o con l'accento grave: scrivi o'"}},
      // A broken element or {XX} code is one problem, told at its start.
      {"</text>\n<ptr", "</text>\n<op04 value=\"1\"/>\n<ptr",
       {"5:1: comando non riconosciuto: <op04 value=\"1\"/> (ricopialo com'era nel dump); per scrivere < nel "
        "testo usa <;"}},
      {"Ciao", "Ciao{0a}\"",
       {"3:11: carattere non valido '{' (byte 7B): codice {XX} non riconosciuto (due cifre da 0 a 9 o lettere maiuscole da A a F); "
        "una \"{\" nel testo si scrive \"{{\"",
        "3:15: " + VIRGOLETTE}},
      {"<stanza label=\"0002\">", "<stanza label=\"02\">",
       // The content of a stanza with a broken start is still checked.
       {"7:1: inizio di stanza non valido: si scrive <stanza label=\"XXXX\"> con quattro cifre da 0 a 9 o lettere da A a F"}},
      {"<stanza label=\"0002\">\n<ref type=\"10\" num=\"0000\"/>\n<text>Bene", "<stanza label=0002>\n<text>Be\"ne",
       {"7:1: inizio di stanza non valido: si scrive <stanza label=\"XXXX\"> con quattro cifre da 0 a 9 o lettere da A a F", refManca,
        "8:9: " + VIRGOLETTE}},
      {"</stanza>\n<stanza", "</stanza>\n\n<stanza",
       {"7:1: testo fuori dalle stanze: qui deve cominciare una stanza, <stanza label=\"XXXX\">; togli questo testo o rimetti com'era la riga <stanza ...>"}},
      {"</stanza>\n<stanza", "</stanza>xy\n<stanza",
       {"6:10: testo fuori dalle stanze: qui deve cominciare una stanza, <stanza label=\"XXXX\">; togli questo testo o rimetti com'era la riga <stanza ...>"}},
      {"\n</stanza>\n<stanza", "\n<stanza",
       {"2:1: la stanza 0001 non ha il comando di chiusura </stanza> (rimettilo prima della riga 6)"}},
      {"\n</stanza>\n</velmoraDump>", "\n</velmoraDump>",
       {"7:1: la stanza 0002 non ha il comando di chiusura </stanza> (rimettilo prima della riga 11)"}},
      {"\n</stanza>\n</velmoraDump>", "",
       {"7:1: la stanza 0002 non ha il comando di chiusura </stanza> (il documento finisce prima)"}},
      {"numStanze=\"0002\"", "numStanze=\"0003\"",
       {"1:1: numStanze=\"0003\" dice 3 stanze, ma il documento ne ha 2: rimetti la prima riga com'era"}},
      {"numStanze=\"0002\"", "numStanze=\"0001\"",
       {"1:1: numStanze=\"0001\" dice 1 stanza, ma il documento ne ha 2: rimetti la prima riga com'era"}},
      {"version=\"" VL2DUMP_VERSIONE_DUMP "\"", "version=\"0.1b8\"",
       {"1:1: il documento non inizia con <velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP
        "\" numStanze=\"XXXX\">: la prima riga \xC3\xA8 stata modificata, o il file non \xC3\xA8 un documento di VL2dump"}},
      // Lines before the root start, or spaces: what to take away, and the
      // rest checked.
      {"<velmoraDump", "\n<velmoraDump", {"1:1: " + radice + ", che qui \xC3\xA8 alla riga 2: togli la riga vuota prima"}},
      {"<velmoraDump", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n\n<velmoraDump",
       {"1:1: " + radice + ", che qui \xC3\xA8 alla riga 3: togli le 2 righe prima"}},
      {"<velmoraDump", "\n \n\t<velmoraDump",
       {"1:1: " + radice + ", che qui \xC3\xA8 alla riga 3: togli le 2 righe vuote prima"}},
      {"<velmoraDump", "  <velmoraDump", {"1:1: " + radice + ", che qui \xC3\xA8 alla riga 1: togli gli spazi prima"}},
      // Spaces and tabs no editor shows, named.
      {"</stanza>\n<stanza", "</stanza> \n<stanza",
       {"6:10: uno spazio dopo </stanza>: toglilo, dopo </stanza> la riga finisce"}},
      {"</stanza>\n<stanza", "</stanza>\t\t\n<stanza",
       {"6:10: 2 tabulazioni dopo </stanza>: togliele, dopo </stanza> la riga finisce"}},
      {"</stanza>\n<stanza", "</stanza> \t \n<stanza",
       {"6:10: 3 spazi e tabulazioni dopo </stanza>: toglili, dopo </stanza> la riga finisce"}},
      {"numStanze=\"0002\">", "numStanze=\"0002\">  ",
       {"1:" + std::to_string(radiceN.size() + 1) + ": 2 spazi dopo <velmoraDump ...>: toglili, dopo "
        "<velmoraDump ...> la riga finisce"}},
      // Text after the last stanza, before or after the root end: nothing
      // of it would reach the game.
      {"\n</stanza>\n</velmoraDump>", "\n</stanza>\nCiao\n</velmoraDump>",
       {"12:1: testo fuori dalle stanze: qui deve cominciare una stanza, <stanza label=\"XXXX\">; togli questo testo o "
        "rimetti com'era la riga <stanza ...>"}},
      {"\n</stanza>\n</velmoraDump>", "\n</stanza>\n</velmoraDump>\n\n  Una frase\n", {"14:3: " + dopoRadice}},
      {"\n</stanza>\n</velmoraDump>", "\n</stanza>\n</velmoraDump>Una frase", {"12:15: " + dopoRadice}},
      {"\n</stanza>\n</velmoraDump>",
       "\n</stanza>\n</velmoraDump>\n<stanza label=\"0003\">\n<text>Ciao\n</text>\n</stanza>\n</velmoraDump>",
       {"13:1: " + dopoRadice}},
      {ref0, "", {refManca}},
      {ref0, "\n<ref type=\"10\" num=\"0001\"/>",
       {refManca, "8:1: il file dati non ha il riferimento <ref type=\"10\" num=\"0001\"/>: un <ref> non si aggiunge e il suo "
                  "numero non si cambia: se l'hai aggiunto toglilo, se ne hai cambiato il numero rimettilo com'era"}},
      {ptr0, ptr0 + ptr0,
       {"6:1: un altro <ptr type=\"10\" num=\"0000\"/> si trova alla riga 5: ogni puntatore ha un numero suo, togli quello in pi\xC3\xB9"}},
      {ref0, ref0 + ref0,
       {"9:1: un altro <ref type=\"10\" num=\"0000\"/> si trova alla riga 8: il puntatore userebbe solo l'ultimo, togli quello in pi\xC3\xB9"}},
      // A type changed: the message gives the one to put back.
      {ref0, "\n<ref type=\"20\" num=\"0000\"/>",
       {"8:1: il riferimento <ref type=\"20\" num=\"0000\"/> ha type=\"10\" nel file dati, qui type=\"20\": rimetti "
         "type=\"10\""}},
      // A command of the data file deleted.
      {"Ciao\n</text>", "Ciao",
       {"4:1: manca </text>, che il file dati ha qui, dopo <text>: va rimesso com'era"}},
      // A ptr or ref moved to the other stanza, a ptr moved among the
      // commands of its stanza.
      {"\n</stanza>\n<stanza label=\"0002\">" + ref0, ref0 + "\n</stanza>\n<stanza label=\"0002\">",
       {"6:1: <ref type=\"10\" num=\"0000\"/> \xC3\xA8 nella stanza 0001, ma il file dati l'ha nella stanza 0002: riportalo nella stanza 0002 (un <ref> si sposta solo dentro la sua stanza)"}},
      {ptr0 + "\n</stanza>\n<stanza label=\"0002\">", "\n</stanza>\n<stanza label=\"0002\">" + ptr0,
       {"7:1: <ptr type=\"10\" num=\"0000\"/> \xC3\xA8 nella stanza 0002, ma il file dati l'ha nella stanza 0001: "
        "riportalo nella stanza 0001, al suo posto tra i comandi"}},
      {"Ciao\n</text>" + ptr0, "Ciao" + ptr0 + "\n</text>",
       {"4:1: <ptr type=\"10\" num=\"0000\"/> non \xC3\xA8 al suo posto tra i comandi della stanza: rimettilo "
        "subito dopo </text>, come nel file dati"}},
  };
  for (const Caso& c : casi) {
    for (const bool finiCrLf : {true, false}) {
      const Esecuzione e = verifica(sostituisci(BASE, c.da, c.a), finiCrLf);
      EXPECT_EQ(e.stato, 1) << c.a << e;
      EXPECT_EQ(problemi(e), righe(c.problemi)) << c.a << e;
      const size_t n = c.problemi.size();
      EXPECT_NE(riepilogo(e).find(console(", " + std::to_string(n) + (n == 1 ? " errore\n" : " errori\n"))),
                std::string::npos)
          << e;
      // The insert makes the same checks, prints the same lines, and leaves
      // the data file as it was.
      if (!c.a.starts_with("version=")) rifiuta(n, problemi(e));
    }
  }

  // Several problems, sorted by place although found by different checks.
  const std::string doc = sostituisci(sostituisci(BASE, ref0, ""), "Bene", "Be\"ne");
  const Esecuzione e = verifica(doc);
  EXPECT_EQ(problemi(e), righe({refManca, "8:9: " + VIRGOLETTE}));
}

TEST_F(VerifyRun, BlankLinesAfterTheRootEndAreNoProblem) {
  // Blank lines, spaces and tabs after </velmoraDump> (an editor's last line
  // end) are nothing: -v passes, -c writes what the document without them
  // gives.
  scriviFile(doc_, crlf(BASE));
  scriviFile(dat_, datBase());
  ASSERT_EQ(esegui({"-c", doc_, dat_}).stato, 0);
  const Byte atteso = leggiFile(dat_);
  for (const std::string coda : {"\n", "\n\n \t\n  "}) {
    const Esecuzione e = verifica(BASE + coda);
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_EQ(problemi(e), "") << e;
    const Esecuzione c = esegui({"-c", doc_, dat_});
    EXPECT_EQ(c.stato, 0) << c;
    EXPECT_EQ(leggiFile(dat_), atteso);
  }
}

TEST_F(VerifyRun, LimitsAreReportedAndCheckingGoesOn) {
  // The first stanza grows to 65,544 bytes with its padding, so the ref at
  // the second one's start lands past what a pointer holds; a problem after
  // it is still found; the text then pushes the end of the last stanza 8
  // bytes past 524,280, where the stanza table says it ends.
  const std::string grande = documento(
      "0002", "\n<stanza label=\"0001\">\n<text>" + std::string(65530, 'a') +
                  "\n</text>\n<ptr type=\"10\" num=\"0000\"/>\n</stanza>\n<stanza label=\"0002\">"
                  "\n<ref type=\"10\" num=\"0000\"/>\n<text>\"" +
                  std::string(524280 - 65548 + 8, 'b') + "\n</text>\n</stanza>");
  const Esecuzione e = verifica(grande);
  EXPECT_EQ(e.stato, 1);
  EXPECT_EQ(problemi(e),
            righe({"7:1: testo troppo lungo: la fine della stanza 0002, l'ultima, andrebbe persa; accorcia di "
                   "almeno 8 caratteri questa stanza o quelle prima",
                   "8:1: testo troppo lungo: <ref type=\"10\" num=\"0000\"/> cadrebbe oltre il limite dei puntatori; accorcia di "
                   "almeno 9 caratteri il testo prima di questo <ref>, in questa stanza o in quelle prima",
                   "9:7: " + VIRGOLETTE}));
  EXPECT_NE(riepilogo(e).find(console(", 3 errori\n")), std::string::npos) << e;
  rifiuta(3, problemi(e));
}

TEST_F(VerifyRun, OtherElementChangesAreWarningsAndTheInsertGoesOn) {
  // Elements that the data file's dump has elsewhere or not at all: each a
  // warning at its place. -v exits 0, -c prints them and writes.
  struct Caso {
    std::string da, a;
    std::vector<std::string> avvisi;
    Byte area;  // the new data area
  };
  const Byte S0nuovo = {0x17, 0x01, 'C', 'i', 'a', 'o', 0x17, 0x00, 0x03, 0x10, 0x10, 0x00, 0, 0, 0, 0};
  auto area = [](Byte a, const Byte& b) {
    a.insert(a.end(), b.begin(), b.end());
    a.resize((a.size() + 7) / 8 * 8, 0);
    return a;
  };
  const std::vector<Caso> casi = {
      // A changed command and an added one.
      {"\n<text>Bene", "\n<portrait num=\"0003\"/>\n<text>Bene\n<pause/>",
       {"9:1: avviso: <portrait num=\"0003\"/> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto apposta, toglilo",
        "11:1: avviso: <pause/> aggiunto: il file dati qui non ha questo comando; se non l'hai aggiunto apposta, toglilo"},
       area(S0nuovo, {0x18, 0x00, 0x03, 0x17, 0x01, 'B', 'e', 'n', 'e', 0x1D, 0xFF, 0x0F, 0x17, 0x00})},
  };
  // The line that counts them, before the last line of -v and -c.
  const std::string contati = console(
      "2 comandi del documento sono diversi da quelli del file dati e vengono scritti come nel documento: se il file "
      "dati viene da una versione pi\xC3\xB9 nuova del gioco, rifai il dump e riporta la traduzione\n");
  for (const Caso& c : casi) {
    const Esecuzione e = verifica(sostituisci(BASE, c.da, c.a));
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_EQ(problemi(e), righe(c.avvisi) + contati) << e;
    const size_t n = c.avvisi.size();
    EXPECT_NE(riepilogo(e).find(console(", " + std::to_string(n) + (n == 1 ? " avviso\n" : " avvisi\n"))),
              std::string::npos)
        << e;
    const Esecuzione i = esegui({"-c", doc_, dat_});
    EXPECT_EQ(i.stato, 0) << i;
    EXPECT_EQ(i.uscita, righe(c.avvisi) + contati + console(RIUSCITA)) << i;
    const Byte dat = leggiFile(dat_);
    ASSERT_GE(dat.size(), 256u + 16 + c.area.size()) << c.a;
    EXPECT_EQ(Byte(dat.begin() + 256 + 16, dat.begin() + 256 + 16 + static_cast<long>(c.area.size())), c.area) << c.a;
  }
}

TEST_F(VerifyRun, DocumentsSavedAsUtf8) {
  // "è" and "à" saved as UTF-8 without a BOM: read as UTF-8, the summary says
  // so, and columns count characters; the straight quotation marks are still
  // problems.
  Esecuzione e = verifica(sostituisci(BASE, "Bene", "\xC3\xA8 gi\xC3\xA0 \"bene\""));
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_EQ(problemi(e), righe({"9:13: " + VIRGOLETTE, "9:18: " + VIRGOLETTE}));
  EXPECT_EQ(riepilogo(e).rfind(console("Verifica di " + doc_ + " (UTF-8 senza BOM): 2 stanze"), 0), 0u) << e;

  // With a BOM, and nothing wrong: no problem at all.
  e = verifica("\xEF\xBB\xBF" + sostituisci(BASE, "Bene", "Fin\xC3\xA9"));
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console("Testi di " + doc_ + ": 1 testo tradotto, 1 come nell'originale\nVerifica di " + doc_ +
                              " (UTF-8 con BOM): 2 stanze, 1 puntatore, blocco di testo da 40 a 40 byte (+0), 2 stanze "
                              "su 2 con testo modificato, nessun problema\n"));

  // With a BOM, a character Windows-1252 lacks and a broken sequence, each
  // at its line and column.
  e = verifica("\xEF\xBB\xBF" + sostituisci(BASE, "Bene", "B\xE2\x86\x92" "e\xC3(ne"));
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_EQ(problemi(e), righe({"9:8: carattere '\xE2\x86\x92' (U+2192), che il gioco non ha: sostituiscilo con un carattere che il gioco ha (capitolo 8 della guida)",
                                "9:10: sequenza UTF-8 non valida (byte C3): il carattere qui si \xC3\xA8 rovinato, va "
                                "riscritto"}));

  // Without a BOM, letters in UTF-8 next to a character Windows-1252 lacks:
  // the document is read as Windows-1252, and told once.
  e = verifica(sostituisci(BASE, "Bene", "\xC3\xA8 \xE2\x86\x92"));
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_EQ(problemi(e),
            righe({"9:7: il documento sembra salvato in UTF-8 senza BOM (2 caratteri scritti in UTF-8, il primo qui): "
                   "salvalo come UTF-8 con BOM (nel Blocco note: File, Salva con nome, Codifica) e ricontrollalo"}));

  // Windows-1252 letters of the table next to each other can look like UTF-8
  // bytes; where they decode to characters Windows-1252 lacks, the document
  // is Windows-1252 and nothing is said.
  e = verifica(sostituisci(BASE, "Bene", "\xC8\x94 \xC2\x94"));
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(riepilogo(e).rfind(console("Verifica di " + doc_ + ": ")), 0u) << e;
}

TEST_F(VerifyRun, BrokenDataFilesAreReadFailuresWithTheirReason) {
  // As for -c: the reason in the line, status 2, nothing else printed.
  const Byte blocco = bloccoCanonico({{{0, 1}, Byte(40, 'x')}});
  Byte fuori = fileDati(blocco);
  fuori[120] = 0xFF;
  fuori[121] = 0xFF;
  OpzioniFile dentro;
  dentro.posBlocco = 200;
  const std::string rotto = "non sembra un file dati del gioco (o \xC3\xA8 rovinato): ";
  const std::vector<std::pair<Byte, std::string>> casi = {
      {Byte(100, 0), "ha solo 100 byte, meno dei 236 della sua intestazione"},
      {fileDati(blocco, dentro), "il suo blocco di testo comincerebbe al byte 200, dentro l'intestazione (che "
                                 "finisce al byte 236)"},
      {fuori, "il suo blocco di testo (65535 byte dal byte 256) uscirebbe dal file, che ha " +
                  std::to_string(fuori.size()) + " byte"},
  };
  for (const auto& [file, motivo] : casi) {
    for (const char* comando : {"-v", "-c"}) {
      scriviFile(doc_, crlf(BASE));
      scriviFile(dat_, file);
      const Esecuzione e = esegui({comando, doc_, dat_});
      EXPECT_EQ(e.stato, 2) << e;
      EXPECT_EQ(e.uscita, console("Impossibile leggere il file " + dat_ + ": " + rotto + motivo +
                                  " - Operazione non riuscita\n"));
      EXPECT_EQ(leggiFile(dat_), file);
    }
  }
}

TEST_F(VerifyRun, FilesThatCannotBeOpenedAreNamed) {
  Esecuzione e = esegui({"-v", doc_, dat_});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + doc_ + ": il file non esiste\n"));
  scriviFile(doc_, crlf(BASE));
  e = esegui({"-v", doc_, dat_});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + dat_ + ": il file non esiste\n"));
  EXPECT_EQ(contenuto(), std::vector<std::string>{"a.txt"});

  // The usage text names the mode.
  e = esegui({"-v", doc_});
  EXPECT_EQ(e.stato, 1);
  EXPECT_NE(e.uscita.find("VL2dump -v documento.txt originale.dat"), std::string::npos);
}

}  // namespace
