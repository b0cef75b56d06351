// The table of document kinds: each kind found back by its own extension
// and option, each file claimed by its own kind's recognisers only (the
// order of the table decides what a translated PO file looks like, and the
// wide look for a dump document would take some PO files), and the options
// of the kinds read from the command line as the table says, by the real
// program.

#include <cstdio>
#include <memory>
#include <set>

#include "support/fixture.h"
#include "support/strumenti.h"
#include "tipi/tipi_documento.h"

using namespace prova;
using namespace vl2dump;

namespace {

TEST(TipiDocumento, EveryKindIsFoundByItsExtensionAndOption) {
  std::set<std::string> estensioni{".dat"};
  int senzaOpzione = 0;
  for (const VoceTipo& v : tipiDocumento()) {
    // Two kinds with one extension, or a kind with the data files', would
    // make a folder run pair a file with the wrong reader.
    EXPECT_TRUE(estensioni.insert(v.estensione).second) << v.estensione;
    std::string grande = v.estensione;
    for (char& c : grande) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(tipoDelNome(std::string("scena01") + v.estensione), &v);
    EXPECT_EQ(tipoDelNome("SCENA01" + grande), &v);
    EXPECT_EQ(tipoDelNome(v.estensione), nullptr) << "a name that is only the extension";
    EXPECT_EQ(&voceTipo(v.tipo), &v);
    if (v.opzione) {
      EXPECT_EQ(tipoDellOpzione(v.opzione), &v);
      std::string opzione = v.opzione;
      for (char& c : opzione) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(tipoDellOpzione(opzione.c_str()), &v);
    } else {
      ++senzaOpzione;
      EXPECT_EQ(&tipoPredefinito(), &v);
    }
    // An edited file of the kind is left alone in a folder run too.
    EXPECT_TRUE(traduzioneLasciata(v.modificato) && traduzioneLasciata(v.sottoAltroTipo));
    EXPECT_EQ(esitoInCartella(v.modificato), v.modificatoInCartella);
  }
  EXPECT_EQ(senzaOpzione, 1) << "-e without an option writes one kind";
  EXPECT_EQ(tipoDelNome("scena01.dat"), nullptr);
  EXPECT_EQ(tipoDellOpzione("--utf8"), nullptr);
}

// The file's bytes as a stream of its own.
std::unique_ptr<FILE, int (*)(FILE*)> flusso(const std::string& byte) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::tmpfile(), std::fclose);
  if (f) {
    std::fwrite(byte.data(), 1, byte.size(), f.get());
    std::rewind(f.get());
  }
  return f;
}

TEST(TipiDocumento, EachFileIsClaimedByItsOwnKindOnly) {
  const std::string doc = leggiTesto(VL2DUMP_ATTESO "/scena01.txt");
  const std::string po = leggiTesto(VL2DUMP_ATTESO "/scena01.po");
  // A translator's note at the top of a PO file that quotes the document.
  const std::string poConNota = "# tradotto dal documento: <velmoraDump ...> <stanza label=\"0001\">\n" + po;
  const Byte dati = leggiFile(VL2DUMP_ESEMPIO);
  struct Caso {
    const char* nome;
    std::string byte;
    const VoceTipo* tipo;  // nullptr: no kind at all
  };
  const Caso casi[] = {
      {"document", doc, &voceTipo(TipoDocumento::Documento)},
      {"document, UTF-8 with BOM", "\xEF\xBB\xBF" + doc, &voceTipo(TipoDocumento::Documento)},
      {"PO file", po, &voceTipo(TipoDocumento::Po)},
      {"PO file quoting the document", poConNota, &voceTipo(TipoDocumento::Po)},
      // The first look takes 4 KiB: an entry after a longer header of
      // comments, or whose first line ends past those 4 KiB, is still seen.
      {"PO file after 5 KiB of comments", std::string(5 << 10, '#').insert(0, "\n") + "\n" + po,
       &voceTipo(TipoDocumento::Po)},
      {"PO file whose first line crosses 4 KiB", std::string(4093, '#') + "\nmsgid \"\"\n" + po.substr(po.find("msgstr")),
       &voceTipo(TipoDocumento::Po)},
      {"comments across 4 KiB, then no PO entry", std::string(4093, '#') + "\nciao\n", nullptr},
      {"data file", std::string(dati.begin(), dati.end()), nullptr},
  };
  for (const Caso& c : casi) {
    const auto f = flusso(c.byte);
    ASSERT_TRUE(f) << c.nome;
    int pare = 0;
    for (const VoceTipo& v : tipiDocumento()) pare += v.pare(f.get());
    EXPECT_LE(pare, 1) << c.nome << ": two kinds claim it";
    EXPECT_EQ(tipoDelFile(f.get()), c.tipo) << c.nome;
    EXPECT_EQ(traduzioneDelFile(f.get()), c.tipo) << c.nome;
    EXPECT_EQ(documentoNellaCartella(f.get()), c.tipo != nullptr) << c.nome;
    if (c.tipo) {
      EXPECT_EQ(&tipoDelTesto(c.byte), c.tipo) << c.nome;
    }
  }
}

class TipiDocumentoRiga : public ConCartella {};

// The kind options are -e's, each kind at most once, on either side of the
// paths; anything else is the usage text and writes nothing.
TEST_F(TipiDocumentoRiga, KindOptionsOnTheCommandLine) {
  const std::string dat = percorso("a.dat"), po = percorso("a.po"), txt = percorso("a.txt");
  const Byte file = fileDati(bloccoCanonico({{{0, 1}, {'C', 'a', 'f', 'f', 0xE8, 0x22}}}));
  scriviFile(dat, file);
  const std::string uso = BANNER + " - USO:\n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-e", "--po", dat, "--po"},  // twice
           {"-e", "--po", "--PO", dat, po},
           {"-e", dat, po, "--po", "--po"},
           {"-e", dat, "--po"},  // would name the PO file "--po"
           {"-e", dat, "--po", po},
           {"-c", "--po", po, dat},  // only the dump has the option
           {"-v", po, dat, "--po"},
       }) {
    const Esecuzione e = esegui(args);
    std::string riga;
    for (const std::string& a : args) riga += a + " ";
    EXPECT_EQ(e.stato, 1) << riga;
    EXPECT_EQ(e.uscita.rfind(console(uso), 0), 0u) << riga << "\n" << e.uscita;
  }
  EXPECT_EQ(contenuto(), std::vector<std::string>{"a.dat"});

  // Either side, any letter case, beside --utf8: the same PO file.
  ASSERT_EQ(esegui({"-e", "--po", dat, po}).stato, 0);
  const std::string atteso = leggiTesto(po);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-e", dat, po, "--PO"},
           {"-e", "--utf8", dat, po, "--Po"},
           {"-e", "--po", "--utf8", dat, po},
       }) {
    std::filesystem::remove(po);
    const Esecuzione e = esegui(args);
    EXPECT_EQ(e.stato, 0) << args.back() << "\n" << e.uscita;
    EXPECT_EQ(leggiTesto(po), atteso) << args.back();
  }
  EXPECT_FALSE(esiste(txt));
}

// Every kind's dump tells the opcodes the game does not know and writes the
// same log, as the dump document's does.
TEST_F(TipiDocumentoRiga, EveryKindTellsTheUnknownOpcodesAndWritesTheSameLog) {
  const Byte script = {0x03, 0x30, 0x01, 0x02, 0x17, 0x05, 0x0A, 0x0B, 0x12, 0x13, 0x19, 0x1A,
                       0x1B, 0x80, 0x8C, 0xFF, 0x03, 0x00, 0xAA, 0xBB, 0x41, 0x41, 0x41, 0x41};
  const std::string dat = percorso("a.dat"), log = dat + ".log";
  scriviFile(dat, fileDati(bloccoCanonico({{{0, 1}, script}})));
  ASSERT_EQ(esegui({"-e", dat, percorso("a.txt")}).stato, 0);
  const std::string logAtteso = leggiTesto(log);
  for (const VoceTipo& v : tipiDocumento()) {
    std::filesystem::remove(log);
    const std::string destinazione = percorso(std::string("b") + v.estensione);
    std::vector<std::string> args{"-e", dat, destinazione};
    if (v.opzione) args.insert(args.begin() + 1, v.opzione);
    const Esecuzione e = esegui(args);
    EXPECT_EQ(e.stato, 0) << v.estensione << "\n" << e.uscita;
    EXPECT_EQ(e.uscita, console("Opcode sconoscito: 12\nOpcode sconoscito: 13\nOpcode sconoscito: 19\n" + RIUSCITA))
        << v.estensione;
    EXPECT_EQ(leggiTesto(log), logAtteso) << v.estensione;
    EXPECT_TRUE(esiste(destinazione)) << v.estensione;
  }
}

// Every kind is dumped through the one front end, which makes the new file
// and the log before the kind's writer reads the data file: a data file it
// cannot read fails alike for each, and leaves nothing behind.
TEST_F(TipiDocumentoRiga, EveryKindLeavesNothingOfADataFileItCannotRead) {
  const Byte esempio = leggiFile(VL2DUMP_ESEMPIO);
  const std::string dat = percorso("a.dat");
  struct Caso {
    const char* nome;
    size_t byte;  // of the sample kept
    std::string motivo;
  };
  const Caso casi[] = {
      {"the header cut short", 100, "ha solo 100 byte, meno dei 128 della sua intestazione"},
      {"the text block cut short", 300,
       "il suo blocco di testo (212 byte dal byte 256) uscirebbe dal file, che ha 300 byte"},
  };
  for (const Caso& c : casi) {
    scriviFile(dat, Byte(esempio.begin(), esempio.begin() + static_cast<std::ptrdiff_t>(c.byte)));
    for (const VoceTipo& v : tipiDocumento()) {
      std::vector<std::string> args{"-e", dat, percorso(std::string("a") + v.estensione)};
      if (v.opzione) args.insert(args.begin() + 1, v.opzione);
      const Esecuzione e = esegui(args);
      EXPECT_EQ(e.stato, 2) << c.nome << " " << v.estensione;
      EXPECT_EQ(e.uscita, console("Impossibile leggere il file " + dat + ": non sembra un file dati del gioco (o " +
                                  "\xC3\xA8 rovinato): " + c.motivo + " - Operazione non riuscita\n"))
          << c.nome << " " << v.estensione;
      EXPECT_EQ(contenuto(), std::vector<std::string>{"a.dat"}) << c.nome << " " << v.estensione;
    }
  }
}

}  // namespace
