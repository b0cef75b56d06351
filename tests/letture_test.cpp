// Documents saved the way editors save them, and messages that lead to the
// cause, through the real program: UTF-16 with and without a BOM, old Mac
// line ends, elements that do not start their line, stanzas deleted, added,
// repeated or swapped, the letters the game lacks, and the quoted character
// in the console's code page.

#include <algorithm>
#include <map>

#include "piattaforma/cause.h"
#include "comune/esito.h"
#include "support/fixture.h"

using namespace prova;
using namespace vl2dump;

namespace {

class Letture : public ConCartella {
 protected:
  void SetUp() override {
    ConCartella::SetUp();
    esempio = leggiFile(VL2DUMP_ESEMPIO);
    const Dump d = dumpa(esempio, "orig");
    ASSERT_EQ(d.run.stato, 0) << d.run;
    dump = d.doc;
  }

  // -v and -c of the document `testo`: both refuse with `problemi` (the
  // problem lines "RIGA:COLONNA: message", in order) and nothing else, and
  // the data file stays as it was.
  void rifiutato(const std::string& nome, const std::string& testo, const std::vector<std::string>& problemi) {
    scriviFile(percorso("a.dat"), esempio);
    scriviFile(percorso("a.txt"), testo);
    std::string righe;
    for (const std::string& p : problemi) righe += percorso("a.txt") + ":" + p + "\n";
    const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(v.stato, 1) << nome << v;
    EXPECT_EQ(v.uscita.substr(0, v.uscita.rfind(console("Verifica di "))), console(righe)) << nome << v;
    const Esecuzione c = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(c.stato, 1) << nome << c;
    EXPECT_EQ(c.uscita.substr(0, c.uscita.rfind(console("Il file dati "))), console(righe)) << nome << c;
    EXPECT_EQ(leggiFile(percorso("a.dat")), esempio) << nome;
  }

  Byte esempio;
  std::string dump;  // the sample's dump, Windows-1252 with CR LF line ends
};

// "RIGA:COLONNA" of the first `testo` in a document saved with CR LF.
std::string luogo(const std::string& doc, const std::string& testo) {
  const size_t p = doc.find(testo);
  EXPECT_NE(p, std::string::npos) << testo;
  const size_t inizio = doc.rfind('\n', p);
  return std::to_string(std::count(doc.begin(), doc.begin() + static_cast<long>(p), '\n') + 1) + ":" +
         std::to_string(inizio == std::string::npos ? p + 1 : p - inizio);
}

std::string sostituito(std::string s, const std::string& da, const std::string& a) {
  const size_t p = s.find(da);
  EXPECT_NE(p, std::string::npos) << da;
  if (p != std::string::npos) s.replace(p, da.size(), a);
  return s;
}

// The document in UTF-16 (with its BOM, unless told otherwise): each
// Windows-1252 character as its Unicode character.
std::string utf16(const std::string& w1252, bool bigEndian, bool bom = true) {
  static const char32_t DA_80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string s;
  auto unita = [&](char32_t u) {
    const char alto = static_cast<char>(u >> 8), basso = static_cast<char>(u & 0xFF);
    s += bigEndian ? alto : basso;
    s += bigEndian ? basso : alto;
  };
  if (bom) unita(0xFEFF);
  for (const char c : w1252) {
    const unsigned char b = static_cast<unsigned char>(c);
    unita(b >= 0x80 && b < 0xA0 ? DA_80[b - 0x80] : b);
  }
  return s;
}

TEST_F(Letture, EveryFormAnEditorSavesInsertsTheSameDataFile) {
  const std::string tradotto = sostituito(dump, "Welcome to", "Benvenuto \xE8 gi\xE0 in");
  // The Windows-1252 document as dumped, edited: what every form must give.
  scriviFile(percorso("a.dat"), esempio);
  scriviFile(percorso("a.txt"), tradotto);
  ASSERT_EQ(esegui({"-c", percorso("a.txt"), percorso("a.dat")}).stato, 0);
  const Byte atteso = leggiFile(percorso("a.dat"));

  std::string lf, cr, utf8 = "\xEF\xBB\xBF";
  for (const char c : tradotto) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  for (const char c : tradotto) {
    if (static_cast<unsigned char>(c) < 0x80) utf8 += c;
    else if (static_cast<unsigned char>(c) == 0x94) utf8 += "\xE2\x80\x9D";
    else utf8 += {static_cast<char>(0xC0 | static_cast<unsigned char>(c) >> 6), static_cast<char>(0x80 | (c & 0x3F))};
  }
  struct Forma {
    std::string nome, byte, codifica;
  };
  const std::vector<Forma> forme = {
      {"Windows-1252, LF", lf, ""},
      {"Windows-1252, CR alone (old Mac)", cr, ""},
      {"UTF-8 with BOM", utf8, " (UTF-8 con BOM)"},
      {"UTF-16 LE with BOM (Notepad's Unicode)", utf16(tradotto, false), " (UTF-16 LE con BOM)"},
      {"UTF-16 BE with BOM (Notepad's Unicode big endian)", utf16(tradotto, true), " (UTF-16 BE con BOM)"},
      {"UTF-16 LE with BOM, CR alone", utf16(cr, false), " (UTF-16 LE con BOM)"},
  };
  for (const Forma& f : forme) {
    scriviFile(percorso("a.dat"), esempio);
    scriviFile(percorso("a.txt"), f.byte);
    const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(v.stato, 0) << f.nome << v;
    EXPECT_NE(v.uscita.find(console("\nVerifica di " + percorso("a.txt") + f.codifica + ": 3 stanze")), std::string::npos)
        << f.nome << v;
    const Esecuzione c = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
    EXPECT_EQ(c.stato, 0) << f.nome << c;
    EXPECT_EQ(leggiFile(percorso("a.dat")), atteso) << f.nome;
  }

  // Without a BOM, UTF-16 is refused, with what to do instead: recognised
  // by its content, also when its first bytes hold characters of another
  // page than Latin-1 (the curly quote is 1D 20), whatever its length.
  const std::string virgolette = sostituito(tradotto, "Benvenuto", "\x94" "Ciao\x94");
  for (const auto& [bigEndian, testo] : std::vector<std::pair<bool, std::string>>{
           {false, tradotto}, {true, tradotto}, {false, virgolette}, {true, virgolette}}) {
    scriviFile(percorso("a.dat"), esempio);
    scriviFile(percorso("a.txt"), utf16(testo, bigEndian, false));
    for (const char* comando : {"-v", "-c"}) {
      const Esecuzione e = esegui({comando, percorso("a.txt"), percorso("a.dat")});
      EXPECT_EQ(e.stato, 2) << e;
      EXPECT_EQ(e.uscita, console("Impossibile leggere il file " + percorso("a.txt") +
                                  ": \xC3\xA8 salvato in UTF-16 senza BOM, che VL2dump non legge: salvalo come ANSI "
                                  "(Windows-1252) o come UTF-8 (nel Blocco note: File, Salva con nome, Codifica) - "
                                  "Operazione non riuscita\n"));
      EXPECT_EQ(leggiFile(percorso("a.dat")), esempio);
    }
  }
}

TEST_F(Letture, Utf16CharactersTheGameLacksAtTheirPlace) {
  // Columns count characters. "ò" is Windows-1252's but not the game's; the
  // arrow and the face are not even Windows-1252's; half a face is broken.
  std::string doc = utf16(sostituito(dump, "Welcome", "Per\xF2 X Y Z"), false);
  auto metti = [&](const std::string& segno, const std::string& unita) {
    const std::string u = utf16(segno, false, false);
    doc.replace(doc.find(u), u.size(), unita);
  };
  metti("X", std::string("\x92\x21", 2));          // U+2192
  metti("Y", std::string("\x3D\xD8\x00\xDE", 4));  // U+1F600, as two surrogates
  metti("Z", std::string("\x3D\xD8", 2));          // a high surrogate alone
  rifiutato("UTF-16", doc,
            {"4:10: carattere non valido '\xC3\xB2' (byte F2): la tabella dei caratteri del gioco non ha la o con "
             "l'accento grave: scrivi o'",
             "4:12: carattere '\xE2\x86\x92' (U+2192), che il gioco non ha: sostituiscilo con un carattere che il gioco ha (capitolo 8 della guida)",
             "4:14: carattere '\xF0\x9F\x98\x80' (U+1F600), che il gioco non ha: sostituiscilo con un carattere che il gioco ha (capitolo 8 della guida)",
             "4:16: sequenza UTF-16 non valida (byte 3D D8): il carattere qui si \xC3\xA8 rovinato, va riscritto"});
}

TEST_F(Letture, ElementsMustStartTheirLine) {
  const std::string ref = "<ref type=\"10\" num=\"0000\"/>";
  const std::string senzaRef = sostituito(dump, "\r\n" + ref, "");
  const std::string refNelTesto = sostituito(senzaRef, "the keeper", "the " + ref + "keeper");
  const std::string waitUnito = sostituito(dump, "dawn.\r\n<wait/>", "dawn.<wait/>");
  const std::string rientrato = sostituito(dump, "\r\n<op04 ", "\r\n  <op04 ");
  const std::string dice =
      " deve stare all'inizio di una riga (il suo testo pu\xC3\xB2 seguirlo sulla stessa riga): "
      "vai a capo prima del \"<\"";
  rifiutato("ref inside a sentence", refNelTesto, {luogo(refNelTesto, ref) + ": " + ref + dice});
  rifiutato("wait joined to the line above", waitUnito, {luogo(waitUnito, "<wait/>") + ": <wait/>" + dice});
  rifiutato("indented element", rientrato, {luogo(rientrato, "<op04 ") + ": <op04 value=\"01\"/>" + dice});
  // A stanza start, indented or joined to the end of the stanza before: the
  // stanza still counts (no stanza is missing), told once at its start.
  const std::string inizio = "<stanza label=\"0002\">";
  const std::string diceStanza = " deve stare all'inizio di una riga: vai a capo prima del \"<\"";
  const std::string stanzaRientrata = sostituito(dump, "\r\n" + inizio, "\r\n\t" + inizio);
  const std::string stanzaUnita = sostituito(dump, "</stanza>\r\n" + inizio, "</stanza>" + inizio);
  rifiutato("indented stanza", stanzaRientrata, {luogo(stanzaRientrata, inizio) + ": " + inizio + diceStanza});
  rifiutato("stanza joined to the one before", stanzaUnita, {luogo(stanzaUnita, inizio) + ": " + inizio + diceStanza});
  // Other text before it on its line: that text is told, and the stanza
  // still counts. A stanza's end indented: no text may follow it either.
  const std::string testoPrima = sostituito(dump, "\r\n" + inizio, "\r\nx" + inizio);
  rifiutato("text before a stanza start", testoPrima,
            {luogo(testoPrima, "x" + inizio) + ": testo fuori dalle stanze: qui deve cominciare una stanza, <stanza "
                                               "label=\"XXXX\">; togli questo testo o rimetti com'era la riga "
                                               "<stanza ...>",
             luogo(testoPrima, inizio) + ": " + inizio + diceStanza});
  const std::string fineRientrata = sostituito(dump, "\r\n</stanza>\r\n" + inizio, "\r\n  </stanza>\r\n" + inizio);
  rifiutato("indented stanza end", fineRientrata,
            {luogo(fineRientrata, "</stanza>\r\n" + inizio) + ": </stanza>" + diceStanza});
}

TEST_F(Letture, StanzasDeletedAddedRepeatedOrSwapped) {
  auto stanza = [&](const std::string& etichetta) {
    const size_t da = dump.find("\r\n<stanza label=\"" + etichetta);
    return dump.substr(da, dump.find("\r\n</stanza>", da) + 11 - da);
  };
  const std::string s1 = stanza("0001"), s2 = stanza("0002"), s3 = stanza("0100");
  const std::string senza2 = sostituito(dump, s2, "");
  const std::string ripetuta = sostituito(dump, s1, s1 + s1);
  const std::string scambiate = sostituito(sostituito(dump, s2, "@"), s3, s2);
  const std::string rinominata = sostituito(dump, "<stanza label=\"0002\">", "<stanza label=\"0003\">");
  const std::string scambiateOk = sostituito(scambiate, "@", s3);
  rifiutato("stanza deleted", senza2,
            {luogo(senza2, "<stanza label=\"0100\">") + ": manca la stanza 0002, che nel file dati viene dopo la "
                                                        "stanza 0001: va rimessa com'era"});
  rifiutato("stanza twice", ripetuta,
            {"9:1: la stanza 0001 c'\xC3\xA8 due volte (l'altra \xC3\xA8 alla riga 2): il file dati l'ha una volta "
             "sola; tieni una delle due copie, quella tradotta, e togli l'altra"});
  rifiutato("stanzas swapped", scambiateOk,
            {luogo(scambiateOk, "<stanza label=\"0002\">") + ": la stanza 0002 \xC3\xA8 fuori posto: nel file dati "
                                                             "viene dopo la stanza 0001 (l'ordine delle stanze non si "
                                                             "cambia): rimettila l\xC3\xAC"});
  rifiutato("label changed", rinominata,
            {luogo(rinominata, "<stanza label=\"0003\">") + ": il file dati non ha una stanza 0003: una stanza non si "
                                                            "aggiunge e la sua etichetta non si cambia; se l'hai aggiunta toglila, se ne "
                                                            "hai cambiato l'etichetta rimettila com'era",
             luogo(rinominata, "<stanza label=\"0003\">") + ": manca la stanza 0002, che nel file dati viene dopo la "
                                                            "stanza 0001: va rimessa com'era"});
  // Most labels changed: one line, its count agreeing with one stanza or none.
  const std::string dueRinominate = sostituito(rinominata, "<stanza label=\"0100\">", "<stanza label=\"0101\">");
  const std::string treRinominate = sostituito(dueRinominate, "<stanza label=\"0001\">", "<stanza label=\"0004\">");
  const std::string altroFile = "): il documento non \xC3\xA8 il dump di questo file dati";
  rifiutato("two labels of three changed", dueRinominate,
            {"1:1: le stanze del documento non sono quelle del file dati (solo 1 delle sue 3 ha un'etichetta del file "
             "dati, al suo posto" + altroFile});
  rifiutato("every label changed", treRinominate,
            {"1:1: le stanze del documento non sono quelle del file dati (nessuna delle sue 3 ha un'etichetta del "
             "file dati, al suo posto" + altroFile});
}

TEST_F(Letture, HintsForTheLettersItalianTextMayHold) {
  struct Caso {
    std::string carattere, byte, consiglio;
  };
  const std::string manca = "la tabella dei caratteri del gioco non ha ";
  const std::vector<Caso> casi = {
      {"\xE1", "E1", manca + "la a con l'accento acuto: scrivi \xC3\xA0"},
      {"\xED", "ED", manca + "la i con l'accento acuto: scrivi i'"},
      {"\xF3", "F3", manca + "la o con l'accento acuto: scrivi o'"},
      {"\xFA", "FA", manca + "la u con l'accento acuto: scrivi \xC3\xB9"},
      {"\xC1", "C1", manca + "la A con l'accento acuto: scrivi \xC3\x80"},
      {"\xCD", "CD", manca + "la I con l'accento acuto: scrivi I'"},
      {"\xD3", "D3", manca + "la O con l'accento acuto: scrivi O'"},
      {"\xDA", "DA", manca + "la U con l'accento acuto: scrivi U'"},
      {"\x80", "80", manca + "il simbolo dell'euro: scrivi euro"},
      {"\xA0", "A0", "spazio unificatore: " + manca.substr(0, manca.size() - 4) + " ce l'ha, usa uno spazio normale"},
  };
  auto quotato = [](unsigned char b) {
    // The character as the messages quote it (UTF-8 of Windows-1252's).
    if (b == 0x80) return std::string("\xE2\x82\xAC");
    return std::string{static_cast<char>(0xC0 | b >> 6), static_cast<char>(0x80 | (b & 0x3F))};
  };
  for (const Caso& c : casi) {
    const std::string doc = sostituito(dump, "Welcome", "W" + c.carattere + "lcome");
    rifiutato(c.byte, doc,
              {"4:8: carattere non valido '" + quotato(static_cast<unsigned char>(c.carattere[0])) + "' (byte " +
               c.byte + "): " + c.consiglio});
  }
  const std::string tab = sostituito(dump, "Welcome to", "Welcome\tto");
  rifiutato("tab", tab,
            {"4:14: carattere non valido (byte 09): tabulazione: la tabella dei caratteri del gioco non ce l'ha, usa "
             "degli spazi"});
}

TEST_F(Letture, QuotedCharactersInTheConsolesCodePage) {
  // A pipe gets code page 850 from the Windows program: "ò" is the byte 95,
  // and "…", which code page 850 lacks, a question mark.
  const std::string doc = sostituito(dump, "Welcome", "Per\xF2 \x85");
  scriviFile(percorso("a.dat"), esempio);
  scriviFile(percorso("a.txt"), doc);
  const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
  EXPECT_EQ(v.stato, 1) << v;
  const std::string o = programmaWindows() ? "'\x95'" : "'\xC3\xB2'";
  const std::string puntini = programmaWindows() ? "'?'" : "'\xE2\x80\xA6'";
  EXPECT_NE(v.uscita.find(":4:10: carattere non valido " + o + " (byte F2)"), std::string::npos) << v;
  EXPECT_NE(v.uscita.find(":4:12: carattere non valido " + puntini + " (byte 85): puntini di sospensione"),
            std::string::npos)
      << v;
}

// Replacing a file the game holds open fails on Windows with access denied:
// told as a file in use or protected, not as a folder without permission.
TEST(Cause, RenameOverAFileHeldOpen) {
  auto testo = [](unsigned long codice) { return "codice " + std::to_string(codice); };
  struct Caso {
    unsigned long codice;
    bool esiste;
    Motivo motivo;
  };
  const std::vector<Caso> casi = {
      {5, true, Motivo::InUsoOProtetto},     // ERROR_ACCESS_DENIED over an existing file
      {32, true, Motivo::InUsoOProtetto},    // ERROR_SHARING_VIOLATION
      {33, true, Motivo::InUsoOProtetto},    // ERROR_LOCK_VIOLATION
      {5, false, Motivo::CartellaProtetta},  // nothing there: the folder refuses
      {112, true, Motivo::DiscoPieno},      {3, false, Motivo::CartellaMancante}, {87, true, Motivo::Altro},
  };
  for (const Caso& c : casi)
    EXPECT_EQ(causaRinominaWindows(c.codice, c.esiste, testo).motivo, c.motivo) << c.codice << " " << c.esiste;
  EXPECT_EQ(causaRinominaWindows(87, true, testo).sistema, "codice 87");
  const Risultato r(Esito::Riscrittura, "scena01.dat", Motivo::InUsoOProtetto);
  EXPECT_EQ(messaggio(r),
            "Impossibile scrivere il file scena01.dat: il file \xC3\xA8 in uso da un altro programma o "
            "\xC3\xA8 protetto: chiudi il gioco o l'editor che lo tiene aperto e riprova; il file non "
            "\xC3\xA8 stato modificato - Operazione non riuscita\n");
}

}  // namespace
