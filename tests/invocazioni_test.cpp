// Command lines a translator gets wrong: arguments swapped, one file given
// twice, a folder or a missing file for an argument, a data file that cannot
// be read or replaced. Every one stops with one message that names the right
// path (and, where the system gave one, the reason), with status 2 (1 for a
// folder next to a file, a usage error), and leaves the folder exactly as it
// was: every file byte for byte, no new file.

#include <filesystem>
#include <map>

#include "comune/versione.h"
#include "support/fixture.h"

using namespace prova;

namespace {

namespace fs = std::filesystem;

// The newline is part of this tail, so a message built with it is complete. The messages that
// begin with "Impossibile aprire" and the folder-next-to-a-file usage error end in a plain newline
// instead and must not get this tail.
const std::string NON_RIUSCITA = " - Operazione non riuscita\n";
// The same marker serves both ways: in a case's `file` map it asks for a folder to be made, and in
// a snapshot it stands for a folder that was found. A file must therefore never have exactly this
// text as its content.
const std::string CARTELLA = "<cartella>";  // a folder, in a folder's listing

// Every name in a folder, with its content ("<cartella>" and then the
// listing of a folder).
std::map<std::string, std::string> istantanea(const std::string& dir) {
  // A sorted map makes two snapshots comparable with ==, since the directory iterator gives its
  // entries in no specified order.
  std::map<std::string, std::string> voci;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Names are kept relative to `dir`, so a nested file appears as its subfolder and name, such
    // as dati/scena01.dat, and a file that moves between folders counts as a change.
    const std::string nome = fs::relative(e.path(), dir).string();
    if (e.is_directory()) {
      voci[nome] = CARTELLA;
    } else {
      // Read as bytes and copied by range, so zero bytes and line endings in a data file take part
      // in the comparison. Names and contents are all that is recorded; permissions are not, and
      // ReadOnlyDataFile compares those on its own.
      const Byte b = leggiFile(e.path().string());
      voci[nome] = std::string(b.begin(), b.end());
    }
  }
  return voci;
}

// `testo` with every "{name}" turned into that name's path in `dir`.
std::string conPercorsi(std::string testo, const std::string& dir) {
  // Each '{' needs its own '}' after it. With dir "/t", "{a.txt}" has a = 0 and b = 6: the name is
  // the 5 characters between them, and the 7 characters from brace to brace become "/t/a.txt".
  for (size_t a = testo.find('{'); a != std::string::npos; a = testo.find('{', a)) {
    const size_t b = testo.find('}', a);
    const std::string percorso = dir + "/" + testo.substr(a + 1, b - a - 1);
    testo.replace(a, b - a + 1, percorso);
    // Resume after the inserted path (at 8 in that example), so a brace that happens to be in the
    // folder's own path is not expanded again.
    a += percorso.size();
  }
  return testo;
}

// Adds nothing to ConCartella; it only gives these tests a suite name of their own.
class Invocazioni : public ConCartella {};

// Table-driven: each case gets its own folder, which is filled, photographed, used for one run and
// photographed again. The checks are EXPECTs, so a failing case is reported with its name and the
// remaining ones still run.
TEST_F(Invocazioni, WrongCommandLinesChangeNothingAndNameTheirFile) {
  // One stanza, 0001, in a well-formed data file. It is turned into a string because the cases
  // keep data files and documents in the same map.
  const std::string datiBuoni = [] {
    const Byte b = fileDati(bloccoCanonico({{{0x00, 0x01}, {'H', 'i', 0x1B}}}));
    return std::string(b.begin(), b.end());
  }();
  // A valid document for the same stanza label, but with a text other than the "Hi" of datiBuoni:
  // a dump or an insert that went ahead by mistake would change bytes that the snapshots compare.
  const std::string traduzione =
      crlf(documento("0001", "\n<stanza label=\"0001\">\n<text>Ciao, viandante.\n<wait/>\n</text>\n</stanza>"));
  // Stands for the log of an earlier dump. Placed next to the data file, it shows whether a
  // refused run has overwritten or removed it.
  const std::string vecchioLog = crlf("VL2dump " VL2DUMP_VERSIONE_DUMP " - Opcode sospetti:\nOperatori sconosciuti:\n");
  // Still recognisable as a document, which is what matters when -e gets it as the data file: the
  // swap message is expected. Given to -c in the right place, it must be refused for its version
  // instead.
  const std::string altraVersione = crlf("<velmoraDump version=\"0.1b8\" numStanze=\"0000\">\n</velmoraDump>");
  // A data file whose header words place its text block past its end.
  std::string rotto = datiBuoni;
  // The word at 120 is the size of the text block, low byte first. Setting its two low bytes to
  // 0xFF makes it 65535, while the block still starts at byte 256, so its end would be at 65791,
  // far beyond this small file.
  rotto[120] = '\xFF';
  rotto[121] = '\xFF';
  const std::string bloccoFuori = "non sembra un file dati del gioco (o \xC3\xA8 rovinato): il suo blocco di testo (65535 "
                                 "byte dal byte 256) uscirebbe dal file, che ha " + std::to_string(rotto.size()) +
                                 " byte";

  // The order of the arguments depends on the option: -e takes the data file first, -c and -v take
  // the document first. These are fixed sample names without braces, so conPercorsi leaves them as
  // they are.
  const std::string ordineE = "VL2dump -e originale.dat documento.txt";
  const std::string ordineC = "VL2dump -c documento.txt copia-dell-originale.dat";
  const std::string ordineV = "VL2dump -v documento.txt originale.dat";
  // The path stays a "{name}" here, because the case's folder does not exist yet; it is expanded
  // when the case runs. The file named is the one found in the data file's place: the first
  // argument of -e, the second of -c.
  auto sembraDump = [](const std::string& file, const std::string& ordine) {
    return "Il file {" + file + "} sembra un documento di dump, non un file dati: forse hai scambiato i due nomi; l'ordine giusto \xC3\xA8 " + ordine + NON_RIUSCITA;
  };
  // The reverse: names the data file found in the document's place, which is the second argument
  // of -e and the first of -c or -v. With -e this protects a second data file from being
  // overwritten by a dump.
  auto sembraDati = [](const std::string& file, const std::string& ordine) {
    return "Il file {" + file + "} sembra un file dati, non un documento di dump: forse hai scambiato i due nomi; l'ordine giusto \xC3\xA8 " + ordine + NON_RIUSCITA;
  };
  // Only for a folder standing where the log would go. That path is not an argument, so this is a
  // failure to open, with status 2, and not the usage error below.
  const std::string cartella = ": \xC3\xA8 una cartella, non un file\n";
  // A folder next to a file: a usage error (status 1) that shows both forms.
  auto misto = [](const std::string& laCartella, const std::string& ilFile, const std::string& ordine,
                  const std::string& ordineCartelle) {
    // The folder is named first, whatever its position on the command line. The other path need
    // not exist: manca.dat next to a folder gets this same message.
    return "{" + laCartella + "} \xC3\xA8 una cartella e {" + ilFile + "} no: VL2dump lavora su due file (" + ordine +
           ") o su due cartelle (" + ordineCartelle + ")\n";
  };
  // The folder forms keep the order of the file forms: data files first for -e, documents first
  // for -c and -v.
  const std::string cartelleE = "VL2dump -e originali documenti";
  const std::string cartelleC = "VL2dump -c documenti tradotti";
  const std::string cartelleV = "VL2dump -v documenti originali";

  struct Caso {
    // Used only to identify the case when a check fails.
    std::string nome;
    std::map<std::string, std::string> file;  // name -> content, or CARTELLA
    std::vector<std::string> argomenti;       // "{name}" is that file's path
    std::string messaggio;                    // likewise
    // Last on purpose: a case that leaves it out expects 2, and just the folder-next-to-a-file
    // cases add a 1.
    int stato = 2;
  };
  // A game in two folders (subfolders hold nothing a run reads) and an
  // empty one.
  const std::map<std::string, std::string> partita = {
      {"dati", CARTELLA}, {"dati/scena01.dat", datiBuoni}, {"dati/vecchi", CARTELLA},
      {"dati/vecchi/scena02.txt", traduzione}, {"documenti", CARTELLA}, {"documenti/scena01.txt", traduzione},
      {"documenti/vecchi", CARTELLA}, {"documenti/vecchi/scena02.dat", datiBuoni}, {"vuota", CARTELLA}};
  // What a translator normally has after a dump: the data file, its document and its log. Cases
  // that need a damaged, missing or different file list their own set.
  const std::map<std::string, std::string> lavoro = {
      {"scena01.dat", datiBuoni}, {"scena01.txt", traduzione}, {"scena01.dat.log", vecchioLog}};
  // In partita each "vecchi" subfolder holds the opposite kind of file. If a run looked into
  // subfolders, dati would have a document and documenti a data file, and the swapped-folder
  // messages would no longer apply. The "./" spellings give the same file or folder a second name,
  // so comparing the argument strings is not enough to recognise it. The log's name is the data
  // file's path plus ".log", and it is refused as a document even when no log exists yet.
  const std::vector<Caso> casi = {
      {"-e, arguments swapped", lavoro, {"-e", "{scena01.txt}", "{scena01.dat}"}, sembraDump("scena01.txt", ordineE)},
      {"-e, arguments swapped, document saved with a BOM",
       {{"scena01.dat", datiBuoni}, {"scena01.txt", "\xEF\xBB\xBF" + traduzione}},
       {"-e", "{scena01.txt}", "{scena01.dat}"},
       sembraDump("scena01.txt", ordineE)},
      {"-e, arguments swapped, document of another version",
       {{"scena01.dat", datiBuoni}, {"scena01.txt", altraVersione}},
       {"-e", "{scena01.txt}", "{scena01.dat}"},
       sembraDump("scena01.txt", ordineE)},
      {"-e, document would replace another data file",
       {{"scena01.dat", datiBuoni}, {"scena02.dat", datiBuoni}},
       {"-e", "{scena01.dat}", "{scena02.dat}"},
       sembraDati("scena02.dat", ordineE)},
      {"-c, arguments swapped", lavoro, {"-c", "{scena01.dat}", "{scena01.txt}"}, sembraDati("scena01.dat", ordineC)},
      {"-v, arguments swapped", lavoro, {"-v", "{scena01.dat}", "{scena01.txt}"}, sembraDati("scena01.dat", ordineV)},
      {"-c, a document for the data file",
       {{"scena01.txt", traduzione}, {"scena02.txt", traduzione}},
       {"-c", "{scena01.txt}", "{scena02.txt}"},
       sembraDump("scena02.txt", ordineC)},
      {"-c, a document of another version is no swap",
       {{"scena01.dat", datiBuoni}, {"scena01.txt", altraVersione}},
       {"-c", "{scena01.txt}", "{scena01.dat}"},
       "Il file {scena01.txt} non \xC3\xA8 un dump di questa versione" + NON_RIUSCITA},
      {"-e, the data file twice", lavoro, {"-e", "{scena01.dat}", "{scena01.dat}"},
       "Il documento {scena01.dat} \xC3\xA8 il file dati {scena01.dat} stesso: scrivi il documento in un altro file (" +
           ordineE + ")" + NON_RIUSCITA},
      {"-e, the data file twice under two names", lavoro, {"-e", "{scena01.dat}", "{./scena01.dat}"},
       "Il documento {./scena01.dat} \xC3\xA8 il file dati {scena01.dat} stesso: scrivi il documento in un altro file (" +
           ordineE + ")" + NON_RIUSCITA},
      {"-e, the log as the document", lavoro, {"-e", "{scena01.dat}", "{scena01.dat.log}"},
       "Il documento {scena01.dat.log} \xC3\xA8 il log {scena01.dat.log} del file dati: scrivi il documento in un altro "
       "file (" + ordineE + ")" + NON_RIUSCITA},
      {"-e, the log as the document, before the first dump",
       {{"scena01.dat", datiBuoni}},
       {"-e", "{scena01.dat}", "{scena01.dat.log}"},
       "Il documento {scena01.dat.log} \xC3\xA8 il log {scena01.dat.log} del file dati: scrivi il documento in un altro "
       "file (" + ordineE + ")" + NON_RIUSCITA},
      {"-c, the document twice", lavoro, {"-c", "{scena01.txt}", "{scena01.txt}"},
       "Il documento {scena01.txt} e il file dati {scena01.txt} sono lo stesso file: servono il documento e il file "
       "dati originale (" + ordineC + ")" + NON_RIUSCITA},
      {"-v, the document twice", lavoro, {"-v", "{scena01.txt}", "{./scena01.txt}"},
       "Il documento {scena01.txt} e il file dati {./scena01.txt} sono lo stesso file: servono il documento e il "
       "file dati originale (" + ordineV + ")" + NON_RIUSCITA},
      {"-e, a broken data file over a translation",
       {{"scena01.dat", rotto}, {"scena01.txt", traduzione}, {"scena01.dat.log", vecchioLog}},
       {"-e", "{scena01.dat}", "{scena01.txt}"},
       "Impossibile leggere il file {scena01.dat}: " + bloccoFuori + NON_RIUSCITA},
      {"-c, a broken data file", {{"scena01.dat", rotto}, {"scena01.txt", traduzione}},
       {"-c", "{scena01.txt}", "{scena01.dat}"}, "Impossibile leggere il file {scena01.dat}: " + bloccoFuori + NON_RIUSCITA},
      {"-v, a broken data file", {{"scena01.dat", rotto}, {"scena01.txt", traduzione}},
       {"-v", "{scena01.txt}", "{scena01.dat}"}, "Impossibile leggere il file {scena01.dat}: " + bloccoFuori + NON_RIUSCITA},
      {"-e, a folder for the data file", {{"scena01.dat", CARTELLA}, {"scena01.txt", traduzione}},
       {"-e", "{scena01.dat}", "{scena01.txt}"}, misto("scena01.dat", "scena01.txt", ordineE, cartelleE), 1},
      {"-e, a folder for the document", {{"scena01.dat", datiBuoni}, {"scena01.txt", CARTELLA}},
       {"-e", "{scena01.dat}", "{scena01.txt}"}, misto("scena01.txt", "scena01.dat", ordineE, cartelleE), 1},
      {"-e, a folder for the data file, no document", {{"scena01.dat", CARTELLA}},
       {"-e", "{manca.dat}", "{scena01.dat}"}, misto("scena01.dat", "manca.dat", ordineE, cartelleE), 1},
      {"-e, a folder for the log", {{"scena01.dat", datiBuoni}, {"scena01.txt", traduzione}, {"scena01.dat.log", CARTELLA}},
       {"-e", "{scena01.dat}", "{scena01.txt}"}, "Impossibile aprire {scena01.dat.log}" + cartella},
      {"-c, a folder for the document", {{"scena01.dat", datiBuoni}, {"scena01.txt", CARTELLA}},
       {"-c", "{scena01.txt}", "{scena01.dat}"}, misto("scena01.txt", "scena01.dat", ordineC, cartelleC), 1},
      {"-c, a folder for the data file", {{"scena01.dat", CARTELLA}, {"scena01.txt", traduzione}},
       {"-c", "{scena01.txt}", "{scena01.dat}"}, misto("scena01.dat", "scena01.txt", ordineC, cartelleC), 1},
      {"-c, a folder of documents and a missing data folder", {{"scena01.txt", CARTELLA}},
       {"-c", "{scena01.txt}", "{manca}"}, "Impossibile aprire {manca}: la cartella non esiste\n"},
      {"-v, a folder for the document", {{"scena01.dat", datiBuoni}, {"scena01.txt", CARTELLA}},
       {"-v", "{scena01.txt}", "{scena01.dat}"}, misto("scena01.txt", "scena01.dat", ordineV, cartelleV), 1},
      {"-v, a folder for the data file", {{"scena01.dat", CARTELLA}, {"scena01.txt", traduzione}},
       {"-v", "{scena01.txt}", "{scena01.dat}"}, misto("scena01.dat", "scena01.txt", ordineV, cartelleV), 1},
      {"-e, one folder twice", partita, {"-e", "{dati}", "{./dati}"},
       "{dati} e {./dati} sono la stessa cartella: i documenti vanno in una cartella diversa da quella dei file dati (" +
           cartelleE + ")" + NON_RIUSCITA},
      {"-c, one folder twice", partita, {"-c", "{dati}", "{dati}"},
       "{dati} e {dati} sono la stessa cartella: i documenti vanno in una cartella diversa da quella dei file dati (" +
           cartelleC + ")" + NON_RIUSCITA},
      {"-e, folders swapped", partita, {"-e", "{documenti}", "{dati}"},
       "La cartella {documenti} sembra una cartella di documenti, non di file dati (ha documenti e nessun file .dat): "
       "forse hai scambiato i due nomi; l'ordine giusto \xC3\xA8 " + cartelleE + NON_RIUSCITA},
      {"-c, folders swapped", partita, {"-c", "{dati}", "{documenti}"},
       "La cartella {dati} sembra una cartella di file dati, non di documenti (ha file .dat e nessun documento): forse hai scambiato i due nomi; l'ordine giusto \xC3\xA8 " + cartelleC + NON_RIUSCITA},
      {"-v, folders swapped", partita, {"-v", "{dati}", "{documenti}"},
       "La cartella {dati} sembra una cartella di file dati, non di documenti (ha file .dat e nessun documento): forse hai scambiato i due nomi; l'ordine giusto \xC3\xA8 " + cartelleV + NON_RIUSCITA},
      {"-c, documents given for the data files", partita, {"-c", "{documenti}", "{dati/vecchi}"},
       "La cartella {dati/vecchi} sembra una cartella di documenti, non di file dati (ha documenti e nessun file "
       ".dat): forse hai scambiato i due nomi; l'ordine giusto \xC3\xA8 " + cartelleC + NON_RIUSCITA},
      {"-e, no data file in the folder, the folder of documents not made", partita, {"-e", "{vuota}", "{nuova}"},
       "Nella cartella {vuota} non c'\xC3\xA8 nessun file .dat: indica la cartella dei file dati del gioco (" +
           cartelleE + ")" + NON_RIUSCITA},
      {"-v, no document in the folder", partita, {"-v", "{vuota}", "{dati}"},
       "Nella cartella {vuota} non c'\xC3\xA8 nessun documento: indica la cartella dei documenti (" + cartelleV + ")" +
           NON_RIUSCITA},
      {"-e, a missing data file", {{"scena01.txt", traduzione}}, {"-e", "{scena01.dat}", "{scena01.txt}"},
       "Impossibile aprire {scena01.dat}: il file non esiste\n"},
      {"-e, the document in a missing folder", {{"scena01.dat", datiBuoni}},
       {"-e", "{scena01.dat}", "{manca/scena01.txt}"},
       "Impossibile aprire {manca/scena01.txt}: la cartella non esiste\n"},
      {"-c, a missing document", {{"scena01.dat", datiBuoni}}, {"-c", "{scena01.txt}", "{scena01.dat}"},
       "Impossibile aprire {scena01.txt}: il file non esiste\n"},
      {"-c, a missing data file", {{"scena01.txt", traduzione}}, {"-c", "{scena01.txt}", "{scena01.dat}"},
       "Impossibile aprire {scena01.dat}: il file non esiste\n"},
      {"-v, a missing data file", {{"scena01.txt", traduzione}}, {"-v", "{scena01.txt}", "{scena01.dat}"},
       "Impossibile aprire {scena01.dat}: il file non esiste\n"},
  };

  for (const Caso& c : casi) {
    // A new folder for each case, apart from the fixture's own, so that no file from one case can
    // show up in the snapshot of the next.
    const std::string dir = cartellaTemporanea();
    // The map's order matters: a folder's name sorts before the names inside it ("dati" before
    // "dati/scena01.dat"), so the parent exists when its contents are created. create_directory
    // makes one level only.
    for (const auto& [nome, contenuto] : c.file) {
      if (contenuto == CARTELLA) fs::create_directory(dir + "/" + nome);
      else scriviFile(dir + "/" + nome, contenuto);
    }
    // Taken after the files are in place and before the run, so that any difference later comes
    // from the program.
    const auto prima = istantanea(dir);
    std::vector<std::string> argomenti;
    // Options such as "-e" have no braces and pass through unchanged. A name missing from the
    // case's files, such as {nuova}, still becomes a path, one that leads to nothing.
    for (const std::string& a : c.argomenti) argomenti.push_back(conPercorsi(a, dir));
    const Esecuzione e = esegui(argomenti);
    // The error stream is not checked, but it is shown on a failure, where it may explain a wrong
    // status.
    const std::string mostra = c.nome + "\nstdout: " + e.uscita + "\nstderr: " + e.errori;
    EXPECT_EQ(e.stato, c.stato) << mostra;
    // The message is expanded with the same folder as the arguments, so a path must be printed as
    // it was typed: "{./scena01.dat}" is expected with its "./" still in it.
    EXPECT_EQ(e.uscita, console(conPercorsi(c.messaggio, dir))) << mostra;
    // Map equality catches a changed file, a missing one and a new one alike, for example the
    // folder "nuova" created before the run found out that there was nothing to dump.
    EXPECT_EQ(istantanea(dir), prima) << mostra;
    // Reached after failed checks too, since an EXPECT does not leave the loop.
    fs::remove_all(dir);
  }
}

// A data file with no write permission is refused before anything is
// written, and keeps its bytes and its permissions; its dump still works.
TEST_F(Invocazioni, ReadOnlyDataFile) {
  const std::string dat = percorso("scena01.dat"), doc = percorso("scena01.txt");
  scriviFile(dat, fileDati(bloccoCanonico({{{0x00, 0x01}, {'H', 'i', 0x1B}}})));
  // The program itself makes the document, so the only obstacle to the insert below is the missing
  // write permission. Without this dump the rest has no meaning, hence the ASSERT.
  Esecuzione e = esegui({"-e", dat, doc});
  ASSERT_EQ(e.stato, 0) << e.uscita << e.errori;
  const std::string traduzione = leggiTesto(doc);
  const auto solaLettura = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // With no option given, permissions() replaces the whole set: the file is left with the three
  // read bits, 0444, and loses its write bits.
  fs::permissions(dat, solaLettura);
  // Taken after the first dump, so it includes the document and whatever else that dump left in
  // the folder.
  const auto prima = istantanea(dir_);

  e = esegui({"-c", doc, dat});
  // The document is an unedited dump, so an insert that went ahead could write the same bytes
  // back. The status and the message are what tell a refusal from that.
  EXPECT_EQ(e.stato, 2) << e.uscita << e.errori;
  EXPECT_EQ(e.uscita, console("Impossibile scrivere il file " + dat +
                              ": il file \xC3\xA8 in sola lettura, togli la sola lettura (clic con il tasto destro "
                              "sul file, Propriet\xC3\xA0, casella \"Sola lettura\") o usa una copia; il file non "
                              "\xC3\xA8 stato modificato" + NON_RIUSCITA))
      << e.errori;
  EXPECT_EQ(istantanea(dir_), prima);
  // Checked apart because the snapshot holds no permissions: a file replaced by an identical but
  // writable copy would pass the comparison above.
  EXPECT_EQ(fs::status(dat).permissions() & fs::perms::all, solaLettura);

  // Only reading it: the check and the dump do not mind.
  e = esegui({"-v", doc, dat});
  EXPECT_EQ(e.stato, 0) << e.uscita << e.errori;
  e = esegui({"-e", dat, doc});
  EXPECT_EQ(e.stato, 0) << e.uscita << e.errori;
  // The second dump has written over the first one's output, so this also requires dumping the
  // same data file twice to give the same bytes.
  EXPECT_EQ(istantanea(dir_), prima);
}

}  // namespace
