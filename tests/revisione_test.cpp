// The checks of a translation before it ships (-v and -c), through the real
// program: lines and boxes over the box learnt from the original text (or
// set by --larghezza and --righe), one sentence translated two ways, codes
// of the original lost or doubled, and the figures of the translation's
// progress; all of them warnings, for documents and PO files alike.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "costruttore/costruttore.h"
#include "support/fixture.h"
#include "support/strumenti.h"
#include "verifica/mappa_righe.h"

using namespace prova;
using namespace costruttore;
namespace fs = std::filesystem;

namespace {

// A line of the original text of exactly `n` characters.
std::string rigaDi(int numero, size_t n) {
  std::string s = "Line " + std::to_string(100 + numero).substr(1) + " ";
  s.resize(n, '.');
  return s;
}

// Stanza 0001: 24 lines of 20 characters in boxes of three. Stanza 0003:
// a line with the code run {12}{13} twice. Stanza 0004: one line of 40
// characters, which the learnt box sets aside (it is one of 39), so lines
// are 20 wide and boxes 3 high. Stanza 0002 (scriptScelte): a question and
// two choices of at most 12 characters ("Buy a ticket").
Byte conTesto(const std::string& t) {
  Byte s = {0x17, 0x01};
  s.insert(s.end(), t.begin(), t.end());
  s.insert(s.end(), {0x17, 0x00});
  return s;
}

Byte scriptTesto() {
  std::string t;
  for (int i = 0; i < 24; ++i) {
    if (i > 0) t += i % 3 == 0 ? '\x1A' : '\x1F';
    t += rigaDi(i, 20);
  }
  return conTesto(t);
}

Byte scriptScelte(const std::string& seconda = "Leave") {
  Byte s = {0x17, 0x01};
  const std::string domanda = "What now?";
  s.insert(s.end(), domanda.begin(), domanda.end());
  s.insert(s.end(), {0x17, 0x40, 0x00, 0x02, 0x17, 0x80, 0x00, 0x01});
  const std::string prima = "Buy a ticket";
  s.insert(s.end(), prima.begin(), prima.end());
  s.insert(s.end(), {0x17, 0x80, 0x00, 0x02});
  s.insert(s.end(), seconda.begin(), seconda.end());
  s.insert(s.end(), {0x17, 0x00});
  return s;
}

// Stanza 0006 (datiDiProva): one short line, "Hello". Stanza 0005: twelve boxes of one line, and twenty choices of 13
// characters (the one "Buy a ticket" of 12 is set aside): enough boxes and choices to learn from.
Byte altriRiquadri() {
  std::string t;
  for (int i = 0; i < 12; ++i) t += (i ? "\x1A" : "") + ("Box " + std::to_string(i));
  Byte s = conTesto(t);
  s.resize(s.size() - 2);
  s.insert(s.end(), {0x17, 0x40, 0x00, 0x14});
  for (int i = 0; i < 20; ++i) {
    s.insert(s.end(), {0x17, 0x80, 0x00, static_cast<uint8_t>(i + 1)});
    const std::string scelta = "Choice " + std::to_string(100 + i).substr(1) + " abc";
    s.insert(s.end(), scelta.begin(), scelta.end());
  }
  s.insert(s.end(), {0x17, 0x00});
  return s;
}

Byte datiDiProva(const std::string& seconda = "Leave") {
  return fileDati(bloccoCanonico({{{0x00, 0x01}, scriptTesto()},
                                  {{0x00, 0x02}, scriptScelte(seconda)},
                                  {{0x00, 0x03}, conTesto("Go\x12\x13now\x12\x13!")},
                                  {{0x00, 0x04}, conTesto(rigaDi(99, 40))},
                                  {{0x00, 0x05}, altriRiquadri()},
                                  {{0x00, 0x06}, conTesto("Hello")}}));
}

std::string sostituisci(std::string s, const std::string& da, const std::string& a) {
  const size_t p = s.find(da);
  EXPECT_NE(p, std::string::npos) << da;
  if (p != std::string::npos) s.replace(p, da.size(), a);
  return s;
}

class Revisione : public ConCartella {
 protected:
  void SetUp() override {
    ConCartella::SetUp();
    const Dump d = dumpa(datiDiProva());
    ASSERT_EQ(d.run.stato, 0) << d.run;
    originale_ = d.doc;
  }
  // -v of the document `doc` against scena01.dat, with `opzioni` before the paths.
  Esecuzione verifica(const std::string& doc, std::vector<std::string> opzioni = {}) {
    scriviFile(percorso("tradotto.txt"), doc);
    std::vector<std::string> a = {"-v"};
    a.insert(a.end(), opzioni.begin(), opzioni.end());
    a.push_back(percorso("tradotto.txt"));
    a.push_back(percorso("scena01.dat"));
    return esegui(a);
  }
  std::string originale_;
};

}  // namespace

const std::string LIMITI =
    "Riquadri del gioco, testo: righe fino a 20 caratteri, 3 righe per riquadro, dal testo originale; scelte: righe "
    "fino a 13 caratteri, 1 riga per riquadro, dal testo originale\n";

std::string lunga(const std::string& chi, size_t n, size_t limite, const char* da = "delle righe del testo originale") {
  return chi + " troppo lunga: " + std::to_string(n) + " caratteri, " + std::to_string(n - limite) +
         " oltre il limite di " + std::to_string(limite) + " " + da + ": accorciala" +
         (chi == "riga" ? " o va' a capo prima" : "");
}
std::string pieno(size_t n, size_t limite, const char* da = "dei riquadri del testo originale") {
  return "riquadro troppo pieno: " + std::to_string(n) + " righe, " + std::to_string(n - limite) +
         " oltre il limite di " + std::to_string(limite) + " " + da +
         ": accorcia il testo o dividilo in due riquadri con <new/>";
}

// Lines and boxes at, one over and far over the learnt box, counted as the
// game stores them ({12} one byte, {{ one character): the same warnings at
// the same places in a document and in a PO file, and the exit status 0;
// -c gives the same warnings against the same box, learnt from the whole
// original text (the stanzas left as they are too), and writes the data
// file.
TEST_F(Revisione, TestoCheNonEntraNelRiquadro) {
  struct Caso {
    const char* nome;
    std::string da, a;           // what the translation changes in the document
    int riga, colonna;           // the warning's place in the document (0: none)
    std::string avviso, conti;   // the warning, and the figures' warnings
  };
  const std::string r0 = rigaDi(0, 20);
  const std::vector<Caso> casi = {
      {"al limite", r0, "Riga 00 ............", 0, 0, "", ""},
      {"uno oltre", r0, "Riga 00 .............", 3, 7, lunga("riga", 21, 20), "; avvisi: 1 riga troppo lunga"},
      {"molto oltre", r0, std::string("Riga 00 ") + std::string(27, '.'), 3, 7, lunga("riga", 35, 20),
       "; avvisi: 1 riga troppo lunga"},
      {"codici e {{ al limite", r0, "Riga 00 ..........{12}{{", 0, 0, "", ""},
      {"codici e {{ uno oltre", r0, "Riga 00 ...........{12}{{", 3, 7, lunga("riga", 21, 20),
       "; avvisi: 1 riga troppo lunga"},
      {"riquadro al limite", r0 + "\r\n" + rigaDi(1, 20), "Riga 00\r\nRiga 01", 0, 0, "", ""},
      {"riquadro uno oltre", r0, "Riga 00\r\nRiga 00 bis", 3, 7, pieno(4, 3), "; avvisi: 1 riquadro troppo pieno"},
      {"riquadro molto oltre", r0, "Riga 00\na\r\nb\nc\r\nd", 3, 7, pieno(7, 3), "; avvisi: 1 riquadro troppo pieno"},
      {"scelta al limite", "Buy a ticket", "Compra biglie", 0, 0, "", ""},
      {"scelta uno oltre", "Buy a ticket", "Compra bigliet", 32, 19, lunga("scelta", 14, 13, "delle scelte del testo originale"),
       "; avvisi: 1 riga troppo lunga"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const Esecuzione e = verifica(sostituisci(originale_, c.da, c.a));
    EXPECT_EQ(e.stato, 0) << e;
    const std::string doc = percorso("tradotto.txt");
    const std::string avviso = c.riga ? doc + ":" + std::to_string(c.riga) + ":" + std::to_string(c.colonna) +
                                            ": avviso: " + c.avviso + "\n"
                                      : "";
    const std::string inizio = avviso + LIMITI + "Testi di " + doc + ": 1 testo tradotto, 27 come nell'originale" +
                               c.conti + "\n";
    EXPECT_EQ(e.uscita.substr(0, std::min(e.uscita.size(), console(inizio).size())), console(inizio)) << e;

    scriviFile(percorso("copia.dat"), datiDiProva());
    const Esecuzione c2 = esegui({"-c", doc, percorso("copia.dat")});
    EXPECT_EQ(c2.stato, 0) << c2;
    EXPECT_EQ(c2.uscita, console(avviso + (c.riga ? LIMITI : "") + RIUSCITA)) << c2;
    EXPECT_NE(leggiFile(percorso("copia.dat")), datiDiProva());
  }
}

// A command written with other operands (a warning of its own) and the
// padding after </text> taken out: the text beside them is still found and
// checked, at its place, and every text is counted.
TEST_F(Revisione, IlTestoAccantoAUnComandoCambiato) {
  std::string doc = sostituisci(originale_, "<selection value=\"0002\"/>", "<selection value=\"0003\"/>");
  doc = sostituisci(doc, "Buy a ticket", "Compra bigliet");
  doc = sostituisci(doc, "</text>{00}", "</text>");
  const Esecuzione e = verifica(doc);
  EXPECT_EQ(e.stato, 0) << e;
  const std::string nome = percorso("tradotto.txt");
  EXPECT_NE(e.uscita.find(console(nome + ":32:19: avviso: " +
                                  lunga("scelta", 14, 13, "delle scelte del testo originale") + "\n")),
            std::string::npos)
      << e;
  EXPECT_NE(e.uscita.find(console("Testi di " + nome +
                                  ": 1 testo tradotto, 27 come nell'originale; avvisi: 1 riga troppo lunga\n")),
            std::string::npos)
      << e;
}

// A command added in one stanza: that stanza's texts (three) are left out
// (its elements are no longer the data file's one for one), the texts of
// every other stanza, before it and after it, are still paired with their
// originals and checked, and no text is taken for another's (no code
// counted missing that is there).
TEST_F(Revisione, UnComandoAggiuntoLasciaFuoriSoloLaSuaStanza) {
  std::string doc = sostituisci(originale_, "What now?", "E ora?\r\n<pause/>");
  doc = sostituisci(doc, rigaDi(0, 20), "Riga 00 .............");
  doc = sostituisci(doc, "<text>Hello", "<text>Ciao");
  const Esecuzione e = verifica(doc);
  EXPECT_EQ(e.stato, 0) << e;
  const std::string nome = percorso("tradotto.txt");
  EXPECT_NE(e.uscita.find(console(nome + ":3:7: avviso: " + lunga("riga", 21, 20) + "\n")), std::string::npos) << e;
  EXPECT_NE(e.uscita.find(console("Testi di " + nome +
                                  ": 2 testi tradotti, 23 come nell'originale; avvisi: 1 riga troppo lunga\n")),
            std::string::npos)
      << e;
  EXPECT_EQ(e.uscita.find("codice"), std::string::npos) << e;
}

// --larghezza and --righe set the box by hand, before the paths or after
// them, for -v and for -c, whose insert goes on with its warnings.
TEST_F(Revisione, LimitiAMano) {
  // Within the learnt box (20 by 3), over the one given by hand (18 by 1).
  const std::string doc = sostituisci(originale_, rigaDi(99, 40), "Riga 99 ...........\r\nRiga 99 ter");
  const std::string nome = percorso("tradotto.txt");
  const std::string attesi = nome + ":41:7: avviso: " + lunga("riga", 19, 18, "dato con --larghezza") + "\n" + nome +
                             ":41:7: avviso: " + pieno(2, 1, "dato con --righe") + "\n";
  const std::string limiti =
      "Riquadri del gioco, testo: righe fino a 18 caratteri (--larghezza), 1 riga per riquadro (--righe); scelte: "
      "righe fino a 18 caratteri (--larghezza), 1 riga per riquadro (--righe)\n";
  EXPECT_EQ(verifica(doc).uscita.find("avviso"), std::string::npos);
  Esecuzione e = verifica(doc, {"--larghezza", "18", "--RIGHE", "1"});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita.substr(0, console(attesi + limiti).size()), console(attesi + limiti)) << e;

  // After the paths, with -c: the same warnings, then the data file written.
  scriviFile(percorso("copia.dat"), datiDiProva());
  e = esegui({"-c", nome, percorso("copia.dat"), "--righe", "1", "--larghezza", "18"});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(attesi + limiti + RIUSCITA)) << e;
  EXPECT_NE(leggiFile(percorso("copia.dat")), datiDiProva());
}

// A bad value is told before the usage text, status 1, nothing read; an
// option given twice, without its value, or with -e is a usage error.
TEST_F(Revisione, ValoriSbagliatiDelleOpzioni) {
  const std::string dat = percorso("scena01.dat"), doc = percorso("scena01.txt");
  const Esecuzione uso = esegui({});
  for (const char* valore : {"0", "1000", "abc", "-3", "12x", ""}) {
    SCOPED_TRACE(valore);
    const Esecuzione e = esegui({"-v", "--larghezza", valore, doc, dat});
    EXPECT_EQ(e.stato, 1) << e;
    EXPECT_EQ(e.uscita,
              console("\"--larghezza " + std::string(valore) +
                      "\" non va bene: dopo --larghezza scrivi quanti caratteri al massimo ha una riga, dopo --righe "
                      "quante righe al massimo ha un riquadro, un numero intero da 1 a 999 (per esempio -v --larghezza "
                      "36 --righe 3 documento.txt originale.dat)\n") +
                  uso.uscita)
        << e;
  }
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"-c", doc, dat, "--righe"}, {"-v", "--righe", "3", "--righe", "4", doc, dat},
        {"-e", "--larghezza", "20", dat, percorso("altro.txt")}}) {
    const Esecuzione e = esegui(a);
    EXPECT_EQ(e.stato, 1) << e;
    EXPECT_EQ(e.uscita, uso.uscita) << e;
  }
  EXPECT_FALSE(esiste(percorso("altro.txt")));
}

// A code run of the original that the translation lacks, has fewer or more
// times: a warning at its place (the first time the translation has it, or
// the start of the text), in a document and in a PO file; the same codes
// elsewhere in the text are no warning.
TEST_F(Revisione, CodiciDelTestoOriginale) {
  struct Caso {
    const char* traduzione;
    int colonna;
    std::string avviso;
  };
  const std::vector<Caso> casi = {
      {"Vai{12}{13}ora{12}{13}!", 0, ""},
      {"{12}{13}{{Vai{12}{13}}}", 0, ""},
      {"Vai ora!", 7, "manca il codice {12}{13} del testo originale (che ce l'ha 2 volte): rimettilo nella traduzione, "
                      "dove il testo originale lo ha"},
      {"Vai ora{12}{13}!", 14,
       "il codice {12}{13} \xC3\xA8 1 volta nella traduzione e 2 volte nel testo originale: tienilo tante volte quante "
       "nell'originale"},
      {"Vai{12}{13}ora{12}{13}e{12}{13}!", 10,
       "il codice {12}{13} \xC3\xA8 3 volte nella traduzione e 2 volte nel testo originale: tienilo tante volte quante "
       "nell'originale"},
      {"Vai{12}{13}{12}{13}ora!", 7,
       "manca il codice {12}{13} del testo originale (che ce l'ha 2 volte): rimettilo nella traduzione, "
       "dove il testo originale lo ha"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.traduzione);
    const Esecuzione e = verifica(sostituisci(originale_, "Go{12}{13}now{12}{13}!", c.traduzione));
    EXPECT_EQ(e.stato, 0) << e;
    const std::string nome = percorso("tradotto.txt");
    const std::string atteso = (c.colonna ? nome + ":37:" + std::to_string(c.colonna) + ": avviso: " + c.avviso + "\n"
                                          : std::string()) +
                               LIMITI + "Testi di " + nome + ": 1 testo tradotto, 27 come nell'originale" +
                               (c.colonna ? "; avvisi: 1 codice diverso dall'originale\n" : "\n");
    EXPECT_EQ(e.uscita.substr(0, console(atteso).size()), console(atteso)) << e;
  }
}

// A stanza whose bytes and elements are all the data file's has each of its
// texts as in the original; one whose bytes are the same but whose ref
// element sits elsewhere cuts its texts elsewhere, and those texts count as
// translated; the stanza next to them is told apart.
TEST_F(Revisione, UnRefSpostatoTagliaITestiAltrove) {
  // Stanza 0001: "Good morning", a pointer of stanza 0002 aimed at its "m".
  const Byte s1 = {0x17, 0x01, 'G', 'o', 'o', 'd', ' ', 'm', 'o', 'r', 'n', 'i', 'n', 'g', 0x17, 0x00};
  const Byte s2 = {0x17, 0x01, 'S', 'e', 'e', ' ', 'y', 'o', 'u', 0x17, 0x00, 0x03, 0x10, 0x07, 0x00};
  const Dump d = dumpa(fileDati(bloccoCanonico({{{0x00, 0x01}, s1}, {{0x00, 0x02}, s2}})), "scena02");
  ASSERT_EQ(d.run.stato, 0) << d.run;
  const std::string ref = "<ref type=\"10\" num=\"0000\"/>";
  ASSERT_NE(d.doc.find("Good \r\n" + ref + "morning"), std::string::npos) << d.doc;
  struct Caso {
    const char* nome;
    std::string da, a;
    const char* conti;
  };
  const std::vector<Caso> casi = {
      {"as the original", "", "", "0 testi tradotti, 3 come nell'originale"},
      {"ref one letter on", "Good \r\n" + ref + "m", "Good m\r\n" + ref, "2 testi tradotti, 1 come nell'originale"},
      {"ref at the text's end", "Good \r\n" + ref + "morning", "Good morning\r\n" + ref,
       "2 testi tradotti, 1 come nell'originale"},
      {"the other stanza translated", "See you", "Ci vedo", "1 testo tradotto, 2 come nell'originale"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string doc = c.da.empty() ? d.doc : sostituisci(d.doc, c.da, c.a);
    scriviFile(percorso("scena02.txt"), doc);
    const Esecuzione e = esegui({"-v", percorso("scena02.txt"), percorso("scena02.dat")});
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_NE(e.uscita.find(console("Testi di " + percorso("scena02.txt") + ": " + c.conti + "\n")), std::string::npos)
        << e;
  }
}

namespace {

// The PO file of datiDiProva() (-e --po), with `msgstr` for the entry `chiave`
// (PO notation, escaped as in the file), marked fuzzy if asked; `riga` gets
// the line of that msgstr.
std::string conMsgstr(std::string po, const std::string& chiave, const std::string& msgstr, bool fuzzy = false,
                      size_t* riga = nullptr) {
  const size_t c = po.find("msgctxt \"" + chiave + "\"");
  EXPECT_NE(c, std::string::npos) << chiave;
  if (fuzzy) po.replace(po.rfind("#, no-wrap", c), 10, "#, fuzzy, no-wrap");
  const size_t s = po.find("msgstr \"\"", c);
  po.replace(s, 9, "msgstr \"" + msgstr + "\"");
  if (riga) *riga = static_cast<size_t>(std::count(po.begin(), po.begin() + static_cast<long>(s), '\n')) + 1;
  return po;
}

}  // namespace

// The same checks of a PO file, at its own lines and columns.
TEST_F(Revisione, NelFilePo) {
  const std::string dat = percorso("scena01.dat"), po = percorso("scena01.po");
  ASSERT_EQ(esegui({"-e", "--po", dat, po}).stato, 0);
  const std::string esportato = leggiTesto(po);
  struct Caso {
    const char* chiave;
    std::string msgstr;
    size_t colonna;
    std::string avviso, conti;
  };
  const std::vector<Caso> casi = {
      {"0006:1", "Riga 99 ............", 0, "", ""},
      {"0006:1", "Riga 99 .............", 9, lunga("riga", 21, 20), "; avvisi: 1 riga troppo lunga"},
      {"0006:1", "Riga 99 ..........{12}{{", 0, "", ""},
      {"0006:1", "Riga 99 ...........{12}{{", 9, lunga("riga", 21, 20), "; avvisi: 1 riga troppo lunga"},
      {"0006:1", "a\\nb\\nc\\nd", 9, pieno(4, 3), "; avvisi: 1 riquadro troppo pieno"},
      {"0006:1", "a\\nb\\nc", 0, "", ""},
      {"0002:2", "Compra bigliet", 9, lunga("scelta", 14, 13, "delle scelte del testo originale"),
       "; avvisi: 1 riga troppo lunga"},
      {"0003:1", "Vai ora!", 9,
       "manca il codice {12}{13} del testo originale (che ce l'ha 2 volte): rimettilo nella traduzione, dove il testo "
       "originale lo ha",
       "; avvisi: 1 codice diverso dall'originale"},
      {"0003:1", "Vai{12}{13}ora{12}{13}e{12}{13}", 12,
       "il codice {12}{13} \xC3\xA8 3 volte nella traduzione e 2 volte nel testo originale: tienilo tante volte quante "
       "nell'originale",
       "; avvisi: 1 codice diverso dall'originale"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.msgstr);
    size_t riga = 0;
    scriviFile(po, conMsgstr(esportato, c.chiave, c.msgstr, false, &riga));
    const Esecuzione e = esegui({"-v", po, dat});
    EXPECT_EQ(e.stato, 0) << e;
    const std::string atteso =
        (c.colonna ? po + ":" + std::to_string(riga) + ":" + std::to_string(c.colonna) + ": avviso: voce " +
                         c.chiave + ": " + c.avviso + "\n"
                   : std::string()) +
        LIMITI + "Testi di " + po + ": 1 testo tradotto, 0 da rivedere (fuzzy), 27 come nell'originale" + c.conti + "\n";
    EXPECT_EQ(e.uscita.substr(0, console(atteso).size()), console(atteso)) << e;
  }
}

// The figures of a PO file are those of translate-toolkit's pocount.
TEST_F(Revisione, ContiComePocount) {
  if (!presente("pocount")) GTEST_SKIP() << "pocount non installato (pacchetto Debian translate-toolkit)";
  const std::string dat = percorso("scena01.dat"), po = percorso("scena01.po");
  ASSERT_EQ(esegui({"-e", "--po", dat, po}).stato, 0);
  std::string testo = conMsgstr(leggiTesto(po), "0002:2", "Compra");
  testo = conMsgstr(testo, "0002:3", "Esci", true);
  testo = conMsgstr(testo, "0003:1", "Vai{12}{13}ora{12}{13}!");
  scriviFile(po, testo);
  const std::string csv = percorso("conti.csv");
  ASSERT_EQ(std::system(("pocount --csv '" + po + "' > '" + csv + "' 2>/dev/null").c_str()), 0);
  // "file, translated, words, words, fuzzy, words, untranslated, ..."
  const std::string righe = leggiTesto(csv);
  const std::string riga = righe.substr(righe.find('\n') + 1);
  std::vector<unsigned long> n;
  for (size_t p = riga.find(','); p != std::string::npos; p = riga.find(',', p + 1))
    n.push_back(std::stoul(riga.substr(p + 1)));
  ASSERT_GE(n.size(), 6u) << righe;
  const Esecuzione e = esegui({"-v", po, dat});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_NE(e.uscita.find(console("Testi di " + po + ": " + std::to_string(n[0]) + " testi tradotti, " +
                                  std::to_string(n[3]) + " da rivedere (fuzzy), " + std::to_string(n[5]) +
                                  " come nell'originale\n")),
            std::string::npos)
      << e << righe;
  EXPECT_EQ(n[0] + n[3] + n[5], 28u) << righe;
}

// One original text translated two ways in two files of a folder: a warning
// at each place, naming the other; a third file with the same translation,
// and a fourth that left it untranslated, give none.
TEST_F(Revisione, DueTraduzioniInUnaCartella) {
  fs::create_directories(percorso("documenti"));
  fs::create_directories(percorso("originali"));
  for (const char* nome : {"a", "b", "c", "d"}) scriviFile(percorso(std::string("originali/") + nome + ".dat"), datiDiProva());
  const std::string doc = percorso("documenti");
  scriviFile(doc + "/a.txt", sostituisci(originale_, "/>Leave", "/>Esci"));
  scriviFile(doc + "/c.txt", sostituisci(originale_, "/>Leave", "/>Esci"));
  scriviFile(doc + "/d.txt", originale_);
  ASSERT_EQ(esegui({"-e", "--po", percorso("originali/b.dat"), doc + "/b.po"}).stato, 0);
  size_t riga = 0;
  scriviFile(doc + "/b.po", conMsgstr(leggiTesto(doc + "/b.po"), "0002:3", "Vattene", false, &riga));
  const Esecuzione e = esegui({"-v", doc, percorso("originali")});
  EXPECT_EQ(e.stato, 0) << e;
  const auto avviso = [&](const std::string& qui, const std::string& voce, const std::string& come,
                          const std::string& la) {
    return console(qui + ": avviso: " + voce + "questo testo \xC3\xA8 tradotto anche come \"" + come + "\" in " + la +
                   ": scegli una traduzione sola e usala in tutti e due i posti\n");
  };
  const std::string rigaPo = std::to_string(riga);
  EXPECT_NE(e.uscita.find(avviso(doc + "/a.txt:33:19", "", "Vattene", doc + "/b.po:" + rigaPo)), std::string::npos)
      << e;
  EXPECT_NE(e.uscita.find(avviso(doc + "/b.po:" + rigaPo + ":9", "voce 0002:3: ", "Esci", doc + "/a.txt:33")),
            std::string::npos)
      << e;
  EXPECT_NE(e.uscita.find(avviso(doc + "/c.txt:33:19", "", "Vattene", doc + "/b.po:" + rigaPo)), std::string::npos)
      << e;
  EXPECT_EQ(e.uscita.find("d.txt:"), std::string::npos) << e;
  EXPECT_NE(e.uscita.find(console("Testi nella cartella " + doc +
                                  ": 3 testi tradotti, 0 da rivedere (fuzzy), 109 come nell'originale; avvisi: 3 testi "
                                  "tradotti in due modi\n")),
            std::string::npos)
      << e;
}

// The box is learnt from the original as the game stores it, measured on
// the data file's bytes: a code ({80}) and "{{" are one character each, a
// closing <wait/> leaves no empty line after it, and the text after
// </text>, which no box shows, is not measured. The same limits for a
// document, a PO file and a folder.
TEST_F(Revisione, IlRiquadroImparatoDalTestoOriginale) {
  Byte s;
  const std::string riga = std::string("Line\x80{abcd");  // 10 characters, 14 in the document
  const std::string fuori = std::string(30, 'O');
  for (int i = 0; i < 24; ++i) {
    const Byte t = conTesto(riga + "\x1F" + riga + "\x1B");
    s.insert(s.end(), t.begin(), t.end());
    s.insert(s.end(), fuori.begin(), fuori.end());
  }
  fs::create_directories(percorso("documenti"));
  fs::create_directories(percorso("originali"));
  const std::string dat = percorso("originali/misura.dat");
  scriviFile(dat, fileDati(bloccoCanonico({{{0x00, 0x01}, s}})));
  ASSERT_EQ(esegui({"-e", dat, percorso("documenti/misura.txt")}).stato, 0);
  ASSERT_EQ(esegui({"-e", "--po", dat, percorso("misura.po")}).stato, 0);
  const std::string limiti =
      console("Riquadri del gioco, testo: righe fino a 10 caratteri, 2 righe per riquadro, dal testo originale\n");
  for (const std::vector<std::string>& a : std::vector<std::vector<std::string>>{
           {"-v", percorso("documenti/misura.txt"), dat},
           {"-v", percorso("misura.po"), dat},
           {"-v", percorso("documenti"), percorso("originali")}}) {
    SCOPED_TRACE(a[1]);
    const Esecuzione e = esegui(a);
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_NE(e.uscita.find(limiti), std::string::npos) << e;
  }
}

// In a folder, a document with errors is not checked as a translation (its
// errors come first): its translations are compared with no other file's,
// but its data file's original text still teaches the box, as every data
// file of the run does. Here that text has lines of 30 characters, so a line
// of 21 in the other file is within the box.
TEST_F(Revisione, UnDocumentoConErroriInCartella) {
  fs::create_directories(percorso("documenti"));
  fs::create_directories(percorso("originali"));
  std::string larghe;
  for (int i = 0; i < 40; ++i) larghe += (i ? "\x1F" : "") + rigaDi(i, 30);
  const std::string datiA = percorso("originali/a.dat");
  scriviFile(datiA, fileDati(bloccoCanonico({{{0x00, 0x01}, conTesto(larghe)},
                                             {{0x00, 0x02}, scriptScelte()},
                                             {{0x00, 0x03}, conTesto("Hello")}})));
  ASSERT_EQ(esegui({"-e", datiA, percorso("documenti/a.txt")}).stato, 0);
  std::string a = sostituisci(leggiTesto(percorso("documenti/a.txt")), "/>Leave", "/>Esci");
  scriviFile(percorso("documenti/a.txt"), sostituisci(a, "<text>Hello", "<text>Hel<bogus/>lo"));
  scriviFile(percorso("originali/b.dat"), datiDiProva());
  std::string b = sostituisci(originale_, "/>Leave", "/>Vattene");
  scriviFile(percorso("documenti/b.txt"), sostituisci(b, rigaDi(0, 20), "Riga 00 ............."));
  const Esecuzione e = esegui({"-v", percorso("documenti"), percorso("originali")});
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_NE(e.uscita.find("comando non riconosciuto"), std::string::npos) << e;
  EXPECT_EQ(e.uscita.find("tradotto anche come"), std::string::npos) << e;
  EXPECT_EQ(e.uscita.find("troppo lunga"), std::string::npos) << e;
  EXPECT_NE(e.uscita.find("testo: righe fino a 30 caratteri"), std::string::npos) << e;
  EXPECT_NE(e.uscita.find(console("Testi nella cartella " + percorso("documenti") +
                                  ": 2 testi tradotti, 26 come nell'originale\n")),
            std::string::npos)
      << e;
}

// The places of the checks of a translation, counted from the last place
// asked, are those of the table of line starts, forward and back.
TEST(ContaRighe, GliStessiLuoghiDellaMappaDelleRighe) {
  std::string t;
  for (int i = 0; i < 300; ++i) t += std::string(static_cast<size_t>(i % 23), 'a') + (i % 7 ? "\n" : "\r\n\n");
  const vl2dump::MappaRighe mappa(t);
  vl2dump::ContaRighe conta(t);
  std::vector<size_t> posti = {0, 1, 5, 5, 40, 39, 41, 700, 650, 2000, 0, t.size() - 1, t.size(), 3};
  for (size_t p = 0; p < t.size(); p += 37) posti.push_back(p);
  for (size_t p : posti) {
    SCOPED_TRACE(p);
    const vl2dump::Posizione a = mappa(p), b = conta(p);
    EXPECT_EQ(a.riga, b.riga);
    EXPECT_EQ(a.colonna, b.colonna);
  }
}
