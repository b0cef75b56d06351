// A whole game in one run, through the real program: a folder of data files
// and a folder of their documents (one translated, one with an error, one
// without its data file, one data file without a document; names that
// differ only in letter case and accents), dumped, checked and inserted as
// folders. What a folder run writes is what single-file runs write, byte for
// byte; an insert with any problem writes nothing; the console shows one
// progress line per file, the problem lines as a single-file run shows them,
// the table and the last line, exactly. Then the forms of one argument that
// Explorer uses, and the decision to wait for a key.

#include <filesystem>
#include <map>

#include "piattaforma/finestra.h"
#include "support/fixture.h"

using namespace prova;

namespace {

namespace fs = std::filesystem;

// One stanza of a hand-made data file: a text run and a wait. Its document
// is "<text>TEXT\n<wait/>\n</text>".
StanzaProva stanza(uint8_t etichetta, const std::string& testo) {
  Byte script = {0x17, 0x01};
  for (const char c : testo) script.push_back(static_cast<uint8_t>(c));
  for (const uint8_t b : {0x1B, 0x17, 0x00}) script.push_back(b);
  return {{0x00, etichetta}, script};
}

// The data files of the game, by name.
const std::map<std::string, Byte>& gioco() {
  static const std::map<std::string, Byte> g = {
      {"scena01.dat", fileDati(bloccoCanonico({stanza(1, "Hi"), stanza(2, "Yo")}))},
      {"Citt\xC3\xA0.dat", fileDati(bloccoCanonico({stanza(1, "One"), stanza(2, "Two"), stanza(3, "Three")}))},
      {"Scena03.DAT", fileDati(bloccoCanonico({stanza(7, "Boo")}))},
      {"scena05.dat", fileDati(bloccoCanonico({stanza(1, "Five")}))},
  };
  return g;
}

// Every file of a folder with its bytes.
std::map<std::string, Byte> istantanea(const std::string& dir) {
  std::map<std::string, Byte> voci;
  for (const auto& e : fs::directory_iterator(dir)) voci[e.path().filename().string()] = leggiFile(e.path().string());
  return voci;
}

// `testo` with every "{name}" turned into the path `cartelle` gives it.
std::string conPercorsi(std::string testo, const std::map<std::string, std::string>& cartelle) {
  for (const auto& [nome, percorso] : cartelle)
    for (size_t p; (p = testo.find("{" + nome + "}")) != std::string::npos;) testo.replace(p, nome.size() + 2, percorso);
  return testo;
}

std::string sostituito(std::string testo, const std::string& da, const std::string& a) {
  const size_t p = testo.find(da);
  EXPECT_NE(p, std::string::npos) << da;
  return testo.replace(p, da.size(), a);
}

class Cartelle : public ConCartella {
 protected:
  void SetUp() override {
    ConCartella::SetUp();
    dati_ = percorso("dati");
    fs::create_directory(dati_);
    for (const auto& [nome, file] : gioco()) scriviFile(dati_ + "/" + nome, file);
  }

  // The dump of a data file of the game by a single-file run, and its log,
  // made in a folder of their own.
  std::pair<std::string, std::string> dumpDaSolo(const std::string& nome) {
    const std::string altrove = cartellaTemporanea();
    scriviFile(altrove + "/a.dat", gioco().at(nome));
    const Esecuzione e = esegui({"-e", altrove + "/a.dat", altrove + "/a.txt"});
    EXPECT_EQ(e.stato, 0) << e;
    std::pair<std::string, std::string> r = {leggiTesto(altrove + "/a.txt"), leggiTesto(altrove + "/a.dat.log")};
    fs::remove_all(altrove);
    return r;
  }

  // What a single-file run prints and writes: -c of `documento` into a copy
  // of the data file `nome` (the data file it leaves), or -v (what it prints
  // before its summary line).
  Byte inserimentoDaSolo(const std::string& nome, const std::string& documento) {
    return inserimentoDaSolo(gioco().at(nome), documento);
  }
  Byte inserimentoDaSolo(const Byte& file, const std::string& documento) {
    const std::string altrove = cartellaTemporanea();
    scriviFile(altrove + "/a.dat", file);
    scriviFile(altrove + "/a.txt", documento);
    const Esecuzione e = esegui({"-c", altrove + "/a.txt", altrove + "/a.dat"});
    EXPECT_EQ(e.stato, 0) << e;
    Byte b = leggiFile(altrove + "/a.dat");
    fs::remove_all(altrove);
    return b;
  }
  std::string problemiDaSolo(const std::string& documento, const std::string& dati) {
    const Esecuzione e = esegui({"-v", documento, dati});
    const size_t ultima = e.uscita.rfind(console("Verifica di "));
    EXPECT_NE(ultima, std::string::npos) << e;
    return e.uscita.substr(0, ultima);
  }

  std::string dati_;
};

TEST_F(Cartelle, DumpOfAFolderIsTheDumpOfEachFile) {
  const std::string documenti = percorso("nuova/documenti");  // made, with the folder above it
  const Esecuzione e = esegui({"-e", dati_, documenti});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console(conPercorsi(
                          "[1/4] Citt\xC3\xA0.dat ... fatto\n"
                          "[2/4] scena01.dat ... fatto\n"
                          "[3/4] Scena03.DAT ... fatto\n"
                          "[4/4] scena05.dat ... fatto\n"
                          "File         Stanze  Modificate  Errori  Avvisi\n"
                          "Citt\xC3\xA0.dat         3           0       0       0\n"
                          "scena01.dat       2           0       0       0\n"
                          "Scena03.DAT       1           0       0       0\n"
                          "scena05.dat       1           0       0       0\n"
                          "Totale            7           0       0       0\n"
                          "Dump della cartella {dati} in {documenti}: 4 documenti scritti - Operazione riuscita\n",
                          {{"dati", dati_}, {"documenti", documenti}})))
      << e;
  // Each document and log as a run on that file alone writes them; the
  // documents take the data file's base name and nothing else is written.
  std::map<std::string, Byte> attesiDati, attesiDoc;
  for (const auto& [nome, file] : gioco()) {
    const auto [doc, log] = dumpDaSolo(nome);
    attesiDati[nome] = file;
    attesiDati[nome + ".log"] = Byte(log.begin(), log.end());
    attesiDoc[nome.substr(0, nome.rfind('.')) + ".txt"] = Byte(doc.begin(), doc.end());
  }
  EXPECT_EQ(istantanea(dati_), attesiDati);
  EXPECT_EQ(istantanea(documenti), attesiDoc);

  // Again over its own documents, and with a translation among them: the
  // dump of that file is refused as it is for one file, but the way out is
  // another folder; the others are done.
  const std::string tradotto = percorso("nuova/documenti/scena01.txt");
  scriviFile(tradotto, sostituito(leggiTesto(tradotto), "<text>Hi", "<text>Ciao"));
  attesiDoc["scena01.txt"] = leggiFile(tradotto);
  const Esecuzione di_nuovo = esegui({"-e", dati_, documenti});
  EXPECT_EQ(di_nuovo.stato, 2) << di_nuovo;
  const Esecuzione daSolo = esegui({"-e", dati_ + "/scena01.dat", tradotto});
  EXPECT_EQ(di_nuovo.uscita,
            console(conPercorsi("[1/4] Citt\xC3\xA0.dat ... fatto\n"
                                "[2/4] scena01.dat ... non sostituito (gi\xC3\xA0 modificato)\n",
                                {{"dati", dati_}})) +
                sostituito(daSolo.uscita, "scrivi il dump in un altro file", "scrivi i documenti in un'altra cartella") +
                console(conPercorsi(
                    "[3/4] Scena03.DAT ... fatto\n"
                    "[4/4] scena05.dat ... fatto\n"
                    "File         Stanze  Modificate  Errori  Avvisi\n"
                    "Citt\xC3\xA0.dat         3           0       0       0\n"
                    "scena01.dat       -           -       1       0  non sostituito (gi\xC3\xA0 modificato)\n"
                    "Scena03.DAT       1           0       0       0\n"
                    "scena05.dat       1           0       0       0\n"
                    "Totale            5           0       1       0\n"
                    "Dump della cartella {dati} in {documenti}: 3 documenti scritti, 1 file dati non estratto (vedi "
                    "sopra) - Operazione non riuscita\n",
                    {{"dati", dati_}, {"documenti", documenti}})));
  EXPECT_EQ(istantanea(documenti), attesiDoc);
}

TEST_F(Cartelle, CheckAndInsertOfAFolder) {
  // The documents: dumped, then one translated, one with an error (a
  // straight quotation mark), one for a data file the game lacks; the last
  // data file has none.
  const std::string documenti = percorso("documenti"), copia = percorso("copia");
  ASSERT_EQ(esegui({"-e", dati_, documenti}).stato, 0);
  fs::remove(documenti + "/scena05.txt");
  fs::rename(documenti + "/Citt\xC3\xA0.txt", documenti + "/citt\xC3\xA0.txt");
  fs::rename(documenti + "/Scena03.txt", documenti + "/scena03.TXT");
  const std::string tradotto = sostituito(leggiTesto(documenti + "/citt\xC3\xA0.txt"), "<text>Two", "<text>Due");
  const std::string sbagliato = sostituito(leggiTesto(documenti + "/scena03.TXT"), "<text>Boo", "<text>\"Bu");
  const std::string corretto = sostituito(sbagliato, "\"Bu", "Bu");
  const std::string orfano = leggiTesto(documenti + "/scena01.txt");
  const std::string intatto = orfano;
  for (const auto& e : fs::directory_iterator(documenti)) fs::remove(e.path());

  scriviFile(documenti + "/scena03.TXT", sbagliato);
  const std::string problemi = problemiDaSolo(documenti + "/scena03.TXT", dati_ + "/Scena03.DAT");
  ASSERT_NE(problemi.find(console(documenti + "/scena03.TXT:")), std::string::npos) << problemi;

  const std::string testata = "File         Stanze  Modificate  Errori  Avvisi\n";
  const std::string avviso = "[5/5] scena05.dat ... avviso: nessun documento di questo file dati nella cartella {documenti}";
  const std::string righeDue = "citt\xC3\xA0.txt         3           1       0       0\n"
                               "scena01.txt       2           0       0       0\n";
  const std::string righeFine = "scena04.txt       -           -       1       0  manca il file dati\n"
                                "scena05.dat       -           -       0       1  manca il documento\n";
  enum class Dati { Intatti, ComeDaSoli };
  struct Caso {
    std::string nome;
    std::map<std::string, std::string> documenti;  // in the folder of the documents
    std::string comando;                           // -v or -c
    int stato;
    std::string uscita;  // "{problemi}": the lines a -v of scena03.TXT alone prints
    Dati dati;
  };
  const std::map<std::string, std::string> conErrori = {{"citt\xC3\xA0.txt", tradotto},
                                                        {"scena01.txt", intatto},
                                                        {"scena03.TXT", sbagliato},
                                                        {"scena04.txt", orfano}};
  std::map<std::string, std::string> soloErrore = conErrori, buoni = conErrori;
  soloErrore.erase("scena04.txt");
  buoni.erase("scena04.txt");
  buoni["scena03.TXT"] = corretto;
  const std::string inizioErrori = "[1/5] citt\xC3\xA0.txt ... nessun problema\n"
                                   "[2/5] scena01.txt ... nessun problema\n"
                                   "[3/5] scena03.TXT ... 1 errore\n"
                                   "{problemi}"
                                   "[4/5] scena04.txt ... errore: manca il file dati {dati}/scena04.dat: "
                                   "copia l\xC3\xAC il file .dat originale del gioco, o sposta altrove questo "
                                   "documento\n";
  const std::vector<Caso> casi = {
      {"-v, every kind of problem", conErrori, "-v", 2,
       inizioErrori + avviso + "\n" + testata + righeDue +
           "scena03.TXT       1           1       1       0\n" + righeFine +
           "Totale            6           2       2       1\n"
           "Testi nella cartella {documenti}: 1 testo tradotto, 4 come nell'originale\n"
           "Verifica della cartella {documenti} con i file dati di {dati}: 4 documenti, 2 stanze su 6 con testo "
           "modificato, 2 errori, 1 avviso\n",
       Dati::Intatti},
      {"-c, every kind of problem: nothing is written", conErrori, "-c", 2,
       inizioErrori + avviso + ": il file dati resta com'\xC3\xA8\n" + testata + righeDue +
           "scena03.TXT       1           1       1       0\n" + righeFine +
           "Totale            6           2       2       1\n"
           "Nessun file dati della cartella {dati} \xC3\xA8 stato modificato: 2 errori (vedi sopra), da correggere "
           "prima di reinserire - Operazione non riuscita\n",
       Dati::Intatti},
      {"-c, one document with an error: nothing is written", soloErrore, "-c", 1,
       "[1/4] citt\xC3\xA0.txt ... nessun problema\n"
       "[2/4] scena01.txt ... nessun problema\n"
       "[3/4] scena03.TXT ... 1 errore\n"
       "{problemi}"
       "[4/4] scena05.dat ... avviso: nessun documento di questo file dati nella cartella {documenti}: il file dati "
       "resta com'\xC3\xA8\n" +
           testata + righeDue +
           "scena03.TXT       1           1       1       0\n"
           "scena05.dat       -           -       0       1  manca il documento\n"
           "Totale            6           2       1       1\n"
           "Nessun file dati della cartella {dati} \xC3\xA8 stato modificato: 1 errore (vedi sopra), da correggere "
           "prima di reinserire - Operazione non riuscita\n",
       Dati::Intatti},
      {"-v, every document passes", buoni, "-v", 0,
       "[1/4] citt\xC3\xA0.txt ... nessun problema\n"
       "[2/4] scena01.txt ... nessun problema\n"
       "[3/4] scena03.TXT ... nessun problema\n"
       "[4/4] scena05.dat ... avviso: nessun documento di questo file dati nella cartella {documenti}\n" +
           testata + righeDue +
           "scena03.TXT       1           1       0       0\n"
           "scena05.dat       -           -       0       1  manca il documento\n"
           "Totale            6           2       0       1\n"
           "Testi nella cartella {documenti}: 2 testi tradotti, 4 come nell'originale\n"
           "Verifica della cartella {documenti} con i file dati di {dati}: 3 documenti, 2 stanze su 6 con testo "
           "modificato, 1 avviso\n",
       Dati::Intatti},
      {"-c, every document passes: each data file replaced", buoni, "-c", 0,
       "[1/4] citt\xC3\xA0.txt ... nessun problema\n"
       "[2/4] scena01.txt ... nessun problema\n"
       "[3/4] scena03.TXT ... nessun problema\n"
       "[4/4] scena05.dat ... avviso: nessun documento di questo file dati nella cartella {documenti}: il file dati "
       "resta com'\xC3\xA8\n" +
           testata +
           "citt\xC3\xA0.txt         3           1       0       0  sostituito\n"
           "scena01.txt       2           0       0       0  sostituito\n"
           "scena03.TXT       1           1       0       0  sostituito\n"
           "scena05.dat       -           -       0       1  manca il documento\n"
           "Totale            6           2       0       1\n"
           "Reinserimento della cartella {documenti} in {dati}: 3 file dati sostituiti, 1 senza documento lasciato "
           "com'era - Operazione riuscita\n",
       Dati::ComeDaSoli},
  };

  for (const Caso& c : casi) {
    for (const auto& e : fs::directory_iterator(documenti)) fs::remove(e.path());
    for (const auto& [nome, testo] : c.documenti) scriviFile(documenti + "/" + nome, testo);
    fs::remove_all(copia);
    fs::copy(dati_, copia);
    const auto primaDoc = istantanea(documenti), primaDati = istantanea(copia);

    const Esecuzione e = esegui({c.comando, documenti, copia});
    EXPECT_EQ(e.stato, c.stato) << c.nome << "\n" << e;
    const std::map<std::string, std::string> cartelle = {{"dati", copia}, {"documenti", documenti}};
    const std::string attesa = conPercorsi(c.uscita, cartelle);
    const size_t p = attesa.find("{problemi}");
    EXPECT_EQ(e.uscita, p == std::string::npos
                            ? console(attesa)
                            : console(attesa.substr(0, p)) + problemi + console(attesa.substr(p + 10)))
        << c.nome;
    EXPECT_EQ(istantanea(documenti), primaDoc) << c.nome;
    if (c.dati == Dati::Intatti) {
      EXPECT_EQ(istantanea(copia), primaDati) << c.nome;
    } else {
      auto attesi = primaDati;
      attesi["Citt\xC3\xA0.dat"] = inserimentoDaSolo("Citt\xC3\xA0.dat", tradotto);
      attesi["scena01.dat"] = inserimentoDaSolo("scena01.dat", intatto);
      attesi["Scena03.DAT"] = inserimentoDaSolo("Scena03.DAT", corretto);
      EXPECT_EQ(istantanea(copia), attesi) << c.nome;
      EXPECT_NE(attesi["Citt\xC3\xA0.dat"], gioco().at("Citt\xC3\xA0.dat")) << "the translation is in";
      EXPECT_EQ(attesi["scena01.dat"], gioco().at("scena01.dat")) << "an unchanged document gives its file back";
    }
  }
}

// What Explorer hands over: one path. A data file is dumped beside itself
// (never over a file), a document is checked against the data file beside
// it, a folder is checked as documents and data files side by side; anything
// else gets the usage text, after a line that says why (but an option alone,
// which is no path). Nothing but the dump writes.
TEST_F(Cartelle, OneArgumentAsExplorerGivesIt) {
  const std::string dat = dati_ + "/scena01.dat", txt = dati_ + "/scena01.txt";
  const auto [documento, log] = dumpDaSolo("scena01.dat");
  const std::string uso = BANNER + " - USO:\n";

  // A data file: its document appears beside it, as -e writes it.
  Esecuzione e = esegui({dat});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console("Documento scritto: " + txt + "\n" + RIUSCITA));
  EXPECT_EQ(leggiTesto(txt), documento);
  EXPECT_EQ(leggiTesto(dat + ".log"), log);
  // Once it is there, never again, even unchanged.
  const auto prima = istantanea(dati_);
  e = esegui({dat});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_EQ(e.uscita, console("Il documento " + txt + " esiste gi\xC3\xA0 e resta com'\xC3\xA8: per un nuovo dump di " +
                              dat + " sposta altrove o rinomina il documento e riprova, oppure scegli un altro nome "
                              "dal prompt dei comandi (VL2dump -e originale.dat documento.txt) - Operazione non "
                              "riuscita\n"));
  EXPECT_EQ(istantanea(dati_), prima);

  // Documents, whatever the letter case of their extension, and a PO file:
  // checked as -v checks them against the .dat beside them.
  scriviFile(dati_ + "/scena01.TXT.bak", "");
  scriviFile(dati_ + "/Scena03.Txt", sostituito(dumpDaSolo("Scena03.DAT").first, "<text>Boo", "<text>\"Boo"));
  scriviFile(dati_ + "/scena05.po", "msgid \"\"\nmsgstr \"\"\n");
  scriviFile(dati_ + "/LEGGIMI", "");
  struct Caso {
    std::string argomento;
    std::vector<std::string> comeSe;  // the command line that gives the same run; none: the usage text
    std::string perche;               // the line before the usage text
  };
  const std::string sconosciuto = " non \xC3\xA8 un file .dat, .txt o .po: VL2dump lavora solo su questi e sulle "
                                  "cartelle, come dice il promemoria qui sotto\n";
  const std::vector<Caso> casi = {
      {txt, {"-v", txt, dat}, ""},
      {dati_ + "/Scena03.Txt", {"-v", dati_ + "/Scena03.Txt", dati_ + "/Scena03.DAT"}, ""},
      {dati_ + "/scena05.po", {"-v", dati_ + "/scena05.po", dati_ + "/scena05.dat"}, ""},
      {dati_, {"-v", dati_, dati_}, ""},
      {dati_ + "/scena01.TXT.bak", {}, "Il file " + dati_ + "/scena01.TXT.bak" + sconosciuto},
      {dati_ + "/LEGGIMI", {}, "Il file " + dati_ + "/LEGGIMI" + sconosciuto},
      {dati_ + "/manca.dat", {},
       "Non c'\xC3\xA8 nessun file o cartella " + dati_ +
           "/manca.dat: controlla il nome (un nome con spazi va tra virgolette)\n"},
      {"-x", {}, ""},
  };
  const auto primaDiTutti = istantanea(dati_);
  for (const Caso& c : casi) {
    e = esegui({c.argomento});
    if (c.comeSe.empty()) {
      EXPECT_EQ(e.stato, 1) << e;
      EXPECT_EQ(e.uscita.rfind(console(c.perche + uso), 0), 0u) << e;
      EXPECT_EQ(e.uscita, esegui({}).uscita.insert(0, console(c.perche))) << e;
    } else {
      const Esecuzione attesa = esegui(c.comeSe);
      EXPECT_EQ(e.stato, attesa.stato) << e;
      EXPECT_EQ(e.uscita, attesa.uscita) << e;
    }
    EXPECT_EQ(istantanea(dati_), primaDiTutti) << c.argomento;
  }
  // A document or a PO file dropped with no data file beside it: the check
  // needs the data file of the same name in the same folder.
  const std::string solo = percorso("solo");
  fs::create_directory(solo);
  for (const std::string nome : {"scena01.txt", "scena05.po"}) {
    scriviFile(solo + "/" + nome, leggiFile(dati_ + "/" + nome));
    const auto soloPrima = istantanea(solo);
    const std::string base = nome.substr(0, nome.find('.'));
    e = esegui({solo + "/" + nome});
    EXPECT_EQ(e.stato, 2) << e;
    EXPECT_EQ(e.uscita, console("Per controllare " + solo + "/" + nome + " serve il file dati con lo stesso nome "
                                "nella stessa cartella, " + solo + "/" + base + ".dat, che non c'\xC3\xA8: copia "
                                "l\xC3\xAC il file .dat originale del gioco (non tradotto) e trascina di nuovo il "
                                "documento, oppure usa VL2dump -v documento.txt originale.dat - Operazione non "
                                "riuscita\n"));
    EXPECT_EQ(istantanea(solo), soloPrima);
  }
  // The folder: its documents checked (the PO file among them, whose bare
  // header has no tie to its data file: a warning), each data file without
  // one named.
  e = esegui({dati_});
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_NE(e.uscita.find(console("Verifica della cartella " + dati_ + ": 3 documenti, 0 stanze su 4 con testo modificato, voci: 0 tradotte, 0 da rivedere (fuzzy), "
                                     "1 da tradurre, 1 errore, 3 avvisi\n")),
            std::string::npos)
      << e;
}

// What a real folder holds besides the game: notes and a guide beside the
// documents are no documents (a warning, and the rest is done); a name of a
// file where a folder is expected is a usage error, and no folder is made;
// one data file under two names (a link) with a document for each is found
// before anything is written; -e makes no second document of a data file.
TEST_F(Cartelle, WhatAFolderHoldsBesidesTheGame) {
  const std::string documenti = percorso("documenti");
  ASSERT_EQ(esegui({"-e", dati_, documenti}).stato, 0);
  scriviFile(documenti + "/LEGGIMI.txt", "Guida\r\n");
  const auto primaDoc = istantanea(documenti), primaDati = istantanea(dati_);
  for (const char* comando : {"-v", "-c"}) {
    const Esecuzione e = esegui({comando, documenti, dati_});
    EXPECT_EQ(e.stato, 0) << comando << "\n" << e;
    EXPECT_NE(e.uscita.find(console("] LEGGIMI.txt ... avviso: non \xC3\xA8 un documento di VL2dump (n\xC3\xA9 un file "
                                    "PO) e non ha un file dati: viene saltato\n")),
              std::string::npos)
        << e;
    EXPECT_NE(e.uscita.find(console("LEGGIMI.txt       -           -       0       1  ignorato\n")), std::string::npos)
        << e;
  }
  EXPECT_EQ(istantanea(documenti), primaDoc);
  EXPECT_EQ(istantanea(dati_), primaDati) << "the unchanged documents give each data file back";
  // Nothing but notes: no document at all.
  const std::string note = percorso("note");
  fs::create_directory(note);
  scriviFile(note + "/appunti.txt", "da fare\r\n");
  Esecuzione e = esegui({"-c", note, dati_});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_NE(e.uscita.find(console("Nella cartella " + note + " non c'\xC3\xA8 nessun documento")), std::string::npos) << e;

  // A folder and the name of a file that does not exist.
  for (const std::vector<std::string>& argomenti :
       {std::vector<std::string>{"-e", dati_, percorso("tradotto.txt")}, {"-e", dati_, percorso("tradotto.PO")},
        {"-c", documenti, percorso("manca.dat")}}) {
    e = esegui(argomenti);
    EXPECT_EQ(e.stato, 1) << e;
    EXPECT_EQ(e.uscita.rfind(console(argomenti[1] + " \xC3\xA8 una cartella e " + argomenti[2] + " no: "), 0), 0u) << e;
    EXPECT_FALSE(fs::exists(argomenti[2])) << argomenti[2];
  }

  // -e never makes a second document of one data file: a PO file of it
  // already among the documents, or two data files whose names differ only
  // in letter case (only Linux holds both).
  const std::string po = percorso("po");
  fs::create_directory(po);
  scriviFile(po + "/scena01.po", "msgid \"\"\nmsgstr \"\"\n");
  e = esegui({"-e", dati_, po});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_NE(e.uscita.find(console("scena01.dat ... errore: c'\xC3\xA8 gi\xC3\xA0 " + po +
                                  "/scena01.po, un altro documento di questo file dati, e -c e -v ne vogliono uno "
                                  "solo: spostalo altrove, oppure scrivi i documenti in un'altra cartella\n")),
            std::string::npos)
      << e;
  // Its row in the table says which document is already there.
  EXPECT_NE(e.uscita.find(console("       1       0  c'\xC3\xA8 gi\xC3\xA0 il .po\n")), std::string::npos) << e;
  EXPECT_FALSE(fs::exists(po + "/scena01.txt"));
  EXPECT_TRUE(fs::exists(po + "/scena05.txt"));
  // A data file dropped on the program beside its PO file: no document is
  // made beside it either.
  const std::string accanto = percorso("accanto");
  fs::create_directory(accanto);
  scriviFile(accanto + "/scena01.dat", gioco().at("scena01.dat"));
  scriviFile(accanto + "/scena01.po", "msgid \"\"\nmsgstr \"\"\n");
  e = esegui({accanto + "/scena01.dat"});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_TRUE(e.uscita.starts_with(console("Il documento " + accanto + "/scena01.po esiste gi\xC3\xA0"))) << e;
  EXPECT_FALSE(fs::exists(accanto + "/scena01.txt"));
  if (!programmaWindows()) {
    // A document whose name differs only in letter case is the data file's
    // (as Windows sees it): -e goes over it, and makes no second one.
    const std::string maiuscole = percorso("maiuscole");
    fs::create_directory(maiuscole);
    const std::string dump = dumpDaSolo("scena01.dat").first;
    scriviFile(maiuscole + "/SCENA01.TXT", dump);
    ASSERT_EQ(esegui({"-e", dati_, maiuscole}).stato, 0);
    EXPECT_FALSE(fs::exists(maiuscole + "/scena01.txt"));
    EXPECT_EQ(leggiTesto(maiuscole + "/SCENA01.TXT"), dump);

    const std::string doppi = percorso("doppi");
    fs::create_directory(doppi);
    scriviFile(doppi + "/scena01.dat", gioco().at("scena01.dat"));
    scriviFile(doppi + "/SCENA01.DAT", gioco().at("scena05.dat"));
    e = esegui({"-e", doppi, percorso("doppi-doc")});
    EXPECT_EQ(e.stato, 2) << e;
    EXPECT_NE(e.uscita.find(console("sono due file dati con lo stesso nome (diverso solo per maiuscole e minuscole): "
                                    "tienine uno solo\n")),
              std::string::npos)
        << e;
    EXPECT_TRUE(fs::is_empty(percorso("doppi-doc")));
  }

  // One data file under two names: a link, with a document for each.
  if (programmaWindows()) GTEST_SKIP() << "wine shows a link of Linux as a file of its own";
  const std::string copia = percorso("copia");
  fs::copy(dati_, copia);
  fs::remove(documenti + "/LEGGIMI.txt");
  fs::create_symlink("scena01.dat", copia + "/collegamento.dat");
  scriviFile(documenti + "/collegamento.txt",
             sostituito(leggiTesto(documenti + "/scena01.txt"), "<text>Hi", "<text>Ciao"));
  const auto primaCopia = istantanea(copia);
  e = esegui({"-c", documenti, copia});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_NE(e.uscita.find(console("errore: " + copia + "/collegamento.dat e " + copia +
                                  "/scena01.dat sono lo stesso file dati con due nomi (un collegamento "
                                  "fisico), con due documenti: ")),
            std::string::npos)
      << e;
  EXPECT_EQ(istantanea(copia), primaCopia);
  EXPECT_EQ(leggiFile(copia + "/scena01.dat"), gioco().at("scena01.dat"));
}

// PO files in folders: -e --po writes one for each data file, as the
// single-file export does; -c takes a PO file as the document of its data
// file; a data file with both a document and a PO file is an error that
// names both, and nothing is written.
TEST_F(Cartelle, FilePoNelleCartelle) {
  const std::string po = percorso("po");
  Esecuzione e = esegui({"-e", "--po", dati_, po});
  ASSERT_EQ(e.stato, 0) << e;
  for (const auto& [nome, file] : gioco()) {
    const std::string base = nome.substr(0, nome.rfind('.'));
    const std::string altrove = cartellaTemporanea();
    scriviFile(altrove + "/" + nome, file);
    ASSERT_EQ(esegui({"-e", "--po", altrove + "/" + nome, altrove + "/a.po"}).stato, 0);
    EXPECT_EQ(leggiTesto(po + "/" + base + ".po"), leggiTesto(altrove + "/a.po")) << nome;
    fs::remove_all(altrove);
  }

  // One PO file translated, by hand: its entry 0001:1 "Hi<wait/>".
  const std::string tradotto = sostituito(leggiTesto(po + "/scena01.po"), "msgid \"Hi<wait/>\"\nmsgstr \"\"",
                                          "msgid \"Hi<wait/>\"\nmsgstr \"Ciao<wait/>\"");
  scriviFile(po + "/scena01.po", tradotto);
  const std::string copia = percorso("copia");
  fs::create_directory(copia);
  for (const auto& [nome, file] : gioco()) scriviFile(copia + "/" + nome, file);
  e = esegui({"-c", po, copia});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(leggiFile(copia + "/scena01.dat"),
            inserimentoDaSolo("scena01.dat", sostituito(dumpDaSolo("scena01.dat").first, "<text>Hi", "<text>Ciao")));

  // The folder exported again over the translated PO file: it stays, and the
  // way out is another folder.
  e = esegui({"-e", "--po", dati_, po});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_NE(e.uscita.find(console("Il file PO " + po + "/scena01.po esiste gi\xC3\xA0 e non \xC3\xA8 quello che VL2dump "
                                  "estrarrebbe ora da " + dati_ + "/scena01.dat (forse contiene la tua traduzione), "
                                  "quindi resta com'\xC3\xA8. Per portare una traduzione su una nuova versione del file "
                                  "dati usa msgmerge (vedi il LEGGIMI); altrimenti scrivi i file PO in un'altra "
                                  "cartella, oppure prima sposta altrove o rinomina quello esistente - Operazione non "
                                  "riuscita\n")),
            std::string::npos)
      << e;
  EXPECT_EQ(leggiTesto(po + "/scena01.po"), tradotto);

  // A document beside the PO file of the same data file.
  for (const auto& [nome, file] : gioco()) scriviFile(copia + "/" + nome, file);
  scriviFile(po + "/scena01.txt", dumpDaSolo("scena01.dat").first);
  const auto prima = istantanea(copia);
  e = esegui({"-c", po, copia});
  EXPECT_EQ(e.stato, 2) << e;
  EXPECT_NE(e.uscita.find("scena01.po"), std::string::npos) << e;
  EXPECT_NE(e.uscita.find("scena01.txt"), std::string::npos) << e;
  EXPECT_EQ(istantanea(copia), prima);
}

// How far a translation has come, and what it would undo. A document made
// before a game update (an <op04> the update changed) and a PO file with an
// entry translated, one fuzzy and one left empty: -v and -c of one file and
// of the folder count the commands written as the document has them and the
// entries that go in in the original language, in their lines, the table's
// columns and the totals.
TEST_F(Cartelle, StaleDocumentsAndUntranslatedEntriesAreCounted) {
  const std::string vecchio = percorso("vecchio"), nuovo = percorso("nuovo"), documenti = percorso("doc");
  for (const std::string& d : {vecchio, nuovo}) fs::create_directory(d);
  auto patch = [](uint8_t valore) {
    return fileDati(bloccoCanonico({{{0x00, 0x01}, {0x04, valore, 0x17, 0x01, 'H', 'i', 0x1B, 0x17, 0x00}}}));
  };
  const Byte stanze = fileDati(bloccoCanonico({stanza(1, "One"), stanza(2, "Two"), stanza(3, "Three")}));
  scriviFile(vecchio + "/a.dat", patch(1));
  scriviFile(nuovo + "/a.dat", patch(2));
  scriviFile(nuovo + "/b.dat", stanze);
  ASSERT_EQ(esegui({"-e", vecchio, documenti}).stato, 0);
  scriviFile(documenti + "/a.txt", sostituito(leggiTesto(documenti + "/a.txt"), "<text>Hi", "<text>Ciao"));
  ASSERT_EQ(esegui({"-e", "--po", nuovo + "/b.dat", documenti + "/b.po"}).stato, 0);
  std::string po = leggiTesto(documenti + "/b.po");
  po = sostituito(po, "msgid \"One<wait/>\"\nmsgstr \"\"", "msgid \"One<wait/>\"\nmsgstr \"Uno<wait/>\"");
  po = sostituito(po, "#, no-wrap\nmsgctxt \"0002:1\"", "#, fuzzy, no-wrap\nmsgctxt \"0002:1\"");
  po = sostituito(po, "msgid \"Two<wait/>\"\nmsgstr \"\"", "msgid \"Two<wait/>\"\nmsgstr \"Due<wait/>\"");
  scriviFile(documenti + "/b.po", po);
  const std::string a = documenti + "/a.txt", b = documenti + "/b.po";
  const std::string comando = a + ":3:1: avviso: <op04 value=\"01\"/>: nel file dati qui c'\xC3\xA8 <op04 value=\"02\"/>; se "
                              "non l'hai cambiato apposta, rimettilo com'era\n";
  const std::string unComando =
      "1 comando del documento \xC3\xA8 diverso da quello del file dati e viene scritto come nel documento: se il "
      "file dati viene da una versione pi\xC3\xB9 nuova del gioco, rifai il dump e riporta la traduzione\n";
  const std::string voci = "Traduzione di " + b + ": 1 stanza su 3 con testo modificato, voci: 1 tradotta, "
                           "1 da rivedere (fuzzy), 1 da tradurre\n" + b +
                           ": 2 voci (1 da rivedere, 1 da tradurre) entrano nel gioco nella lingua originale: "
                           "traducile nel file PO (e togli il segno fuzzy a quelle che hai rivisto), poi rifai "
                           "il reinserimento\n";
  const std::string tabella =
      "File    Stanze  Modificate  Errori  Avvisi  Comandi diversi  Tradotte  Fuzzy  Da tradurre\n"
      "a.txt        1           1       0       1                1         -      -            -\n"
      "b.po         3           1       0       0                0         1      1            1\n"
      "Totale       4           2       0       1                1         1      1            1\n";
  const std::string comandiCartella =
      "1 comando dei documenti \xC3\xA8 diverso da quello dei file dati e viene scritto come nel suo documento: se "
      "i file dati vengono da una versione pi\xC3\xB9 nuova del gioco, rifai il dump e riporta la traduzione\n";
  struct Caso {
    std::vector<std::string> argomenti;
    std::string uscita;
  };
  const std::vector<Caso> casi = {
      {{"-v", a, nuovo + "/a.dat"},
       comando + unComando + "Testi di " + a + ": 1 testo tradotto, 0 come nell'originale\nVerifica di " + a +
           ": 1 stanza, 0 puntatori, blocco di testo da 28 a 36 byte (+8), "
                                                  "1 stanza su 1 con testo modificato, 1 avviso\n"},
      {{"-c", a, nuovo + "/a.dat"}, comando + unComando + RIUSCITA},
      {{"-c", b, nuovo + "/b.dat"}, voci + RIUSCITA},
      {{"-v", documenti, nuovo},
       "[1/2] a.txt ... 1 avviso\n" + comando + "[2/2] b.po ... nessun problema\n" + tabella + comandiCartella +
           "Testi nella cartella " + documenti +
           ": 2 testi tradotti, 1 da rivedere (fuzzy), 1 come nell'originale\nVerifica della cartella " + documenti + " con i file dati di " + nuovo +
           ": 2 documenti, 2 stanze su 4 con testo modificato, voci: 1 tradotta, 1 da rivedere (fuzzy), 1 da "
           "tradurre, 1 avviso\n"},
      {{"-c", documenti, nuovo},
       "[1/2] a.txt ... 1 avviso\n" + comando + "[2/2] b.po ... nessun problema\n" +
           sostituito(sostituito(tabella, "-            -\n", "-            -  sostituito\n"), "1            1\nT",
                      "1            1  sostituito\nT") +
           "Traduzione nella cartella " + documenti + ": 2 stanze su 4 con testo modificato, voci: 1 tradotta, 1 da "
           "rivedere (fuzzy), 1 da tradurre\n" + documenti + ": 2 voci (1 da rivedere, 1 da tradurre) entrano nel "
           "gioco nella lingua originale: traducile nel file PO (e togli il segno fuzzy a quelle che hai rivisto), poi "
           "rifai il reinserimento\n" + comandiCartella + "Reinserimento della cartella " + documenti + " in " + nuovo +
           ": 2 file dati sostituiti - Operazione riuscita\n"},
  };
  for (const Caso& c : casi) {
    scriviFile(nuovo + "/a.dat", patch(2));
    scriviFile(nuovo + "/b.dat", stanze);
    const Esecuzione e = esegui(c.argomenti);
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_EQ(e.uscita, console(c.uscita)) << e;
  }
  // The insert wrote the document's command: the update is undone, as the
  // line said.
  EXPECT_EQ(leggiFile(nuovo + "/a.dat"), inserimentoDaSolo(patch(1), leggiTesto(a)));

  // One entry left in the original language: the line speaks of it alone.
  scriviFile(b, sostituito(po, "#, fuzzy, no-wrap\nmsgctxt \"0002:1\"", "#, no-wrap\nmsgctxt \"0002:1\""));
  scriviFile(nuovo + "/b.dat", stanze);
  const Esecuzione e = esegui({"-c", b, nuovo + "/b.dat"});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console("Traduzione di " + b + ": 2 stanze su 3 con testo modificato, voci: 2 tradotte, 0 da "
                              "rivedere (fuzzy), 1 da tradurre\n" + b + ": 1 voce (0 da rivedere, 1 da tradurre) "
                              "entra nel gioco nella lingua originale: traducila nel file PO (e togli il segno fuzzy "
                              "se l'hai rivista), poi rifai il reinserimento\n" + RIUSCITA))
      << e;
}

// Problems across a folder are capped as within one document: 60 bad
// documents must not print 6,000 lines. The first documents' problem lines
// fill the share of one document, cut where it ends; every progress line and
// the table still count them all, and one line says how many were left out.
TEST_F(Cartelle, ProblemLinesOfAFolderShareOneLimit) {
  const std::string documenti = percorso("molti"), dati = percorso("dati3");
  fs::create_directory(documenti);
  fs::create_directory(dati);
  const Byte file = fileDati(bloccoCanonico({stanza(1, "Hi")}));
  for (const char* n : {"a", "b", "c"}) scriviFile(dati + "/" + n + ".dat", file);
  ASSERT_EQ(esegui({"-e", dati + "/a.dat", documenti + "/a.txt"}).stato, 0);
  const std::string sbagliato = sostituito(leggiTesto(documenti + "/a.txt"), "<text>Hi", "<text>" + std::string(60, '"'));
  for (const char* n : {"a", "b", "c"}) scriviFile(documenti + "/" + n + ".txt", sbagliato);
  const std::string righe = problemiDaSolo(documenti + "/a.txt", dati + "/a.dat");
  ASSERT_EQ(std::count(righe.begin(), righe.end(), '\n'), 60) << righe;
  // The first n problem lines of document `nome`.
  auto prime = [&](const std::string& nome, size_t n) {
    std::string r;
    size_t inizio = 0;
    for (size_t k = 0; k < n; ++k) {
      const size_t fine = righe.find('\n', inizio) + 1;
      r += sostituito(righe.substr(inizio, fine - inizio), "/a.txt:", "/" + nome + ".txt:");
      inizio = fine;
    }
    return r;
  };
  for (const char* comando : {"-v", "-c"}) {
    const Esecuzione e = esegui({comando, documenti, dati});
    EXPECT_EQ(e.stato, 1) << e;
    const std::string attesa =
        console("[1/3] a.txt ... 60 errori\n") + prime("a", 60) + console("[2/3] b.txt ... 60 errori\n") +
        prime("b", 40) + console("[3/3] c.txt ... 60 errori\n") +
        console(documenti + ": altri 80 problemi non mostrati (in 2 documenti, contati nella tabella): correggi i "
                            "primi e ricontrolla\n"
                            "File    Stanze  Modificate  Errori  Avvisi\n"
                            "a.txt        1           1      60       0\n"
                            "b.txt        1           1      60       0\n"
                            "c.txt        1           1      60       0\n"
                            "Totale       3           3     180       0\n");
    EXPECT_EQ(e.uscita.substr(0, attesa.size()), attesa) << comando;
    EXPECT_EQ(std::count(e.uscita.begin(), e.uscita.end(), '\n'), 3 + 100 + 1 + 5 + 1) << comando;
    EXPECT_EQ(istantanea(dati).at("a.dat"), file) << comando;
  }
}

// Waiting for a key is for a console window of the program's own, and only
// when the key can come from it and the messages are shown in it.
TEST(Finestra, WaitsOnlyInAWindowOfItsOwn) {
  struct Caso {
    unsigned long processi;
    bool ingresso, uscita;
    bool attende;
  };
  const Caso casi[] = {
      {1, true, true, true},     // a double click, a file dropped on the exe
      {2, true, true, false},    // a command prompt, or a batch file it runs
      {3, true, true, false},    // a prompt that started another program that started this one
      {0, false, false, false},  // no console at all
      {1, false, true, false},   // input from a file or a pipe
      {1, true, false, false},   // output to a file or a pipe
  };
  for (const Caso& c : casi)
    EXPECT_EQ(vl2dump::finestraPropria(c.processi, c.ingresso, c.uscita), c.attende)
        << c.processi << " " << c.ingresso << " " << c.uscita;
}

}  // namespace
