// The insert checks a document as -v does before it writes anything: every
// error at its line and column, the data file byte for byte as it was; every
// warning at its place, the data file written. Scenarios on a generated data
// file, edited as a translator would edit its dump.

#include <algorithm>
#include <filesystem>
#include <random>

#include "comune/versione.h"
#include "dump/dumpa.h"

#include "support/fixture.h"

using namespace prova;
using namespace vl2dump;

namespace {

class InserimentoControllato : public ConCartella {
 protected:
  // "RIGA:COLONNA" of a place in a document saved with CR LF line ends.
  static std::string luogo(const std::string& doc, size_t pos) {
    const size_t inizioRiga = doc.rfind('\n', pos == 0 ? 0 : pos - 1);
    const size_t riga = static_cast<size_t>(std::count(doc.begin(), doc.begin() + static_cast<long>(pos), '\n')) + 1;
    const size_t colonna = inizioRiga == std::string::npos || pos == 0 ? pos + 1 : pos - inizioRiga;
    return std::to_string(riga) + ":" + std::to_string(colonna);
  }
  // The place of the element that starts with `testo` (its "<"), searched
  // from `da`.
  static size_t elemento(const std::string& doc, const std::string& testo, size_t da = 0) {
    const size_t p = doc.find("\r\n" + testo, da);
    EXPECT_NE(p, std::string::npos) << testo;
    return p == std::string::npos ? 0 : p + 2;
  }
  // The whole line of the element at `p`, with the CR LF before it.
  static std::string riga(const std::string& doc, size_t p) {
    const size_t fine = doc.find("\r\n", p);
    return doc.substr(p - 2, fine - p + 2);
  }
};

// A generated data file whose dump has every kind of element the scenarios
// edit: pointers with their refs, portraits, text ends, several stanzas.
Byte fileCompleto() {
  for (unsigned seme = 1;; ++seme) {
    std::mt19937 rng(seme);
    const Generato g = generaCasuale(rng, true, 5, 40);
    BloccoTesto b;
    if (g.stanze.size() < 2 || analizzaBloccoTesto(g.blocco, b) != Esito::Ok) continue;
    std::string doc, log;
    if (VLM2_dumpaBlocco(b, doc, log) != Esito::Ok) continue;
    bool tutti = true;
    for (const char* e : {"<portrait num=", "</text>", "<text>", "<ref ", "<ptr "}) tutti = tutti && doc.find(e) != std::string::npos;
    if (tutti) return fileDati(g.blocco);
  }
}

TEST_F(InserimentoControllato, ScenariosOnAGeneratedDataFile) {
  const Byte dat = fileCompleto();
  const Dump d = dumpa(dat, "a");
  ASSERT_EQ(d.run.stato, 0) << d.run;
  const std::string& base = d.doc;
  const std::string doc = percorso("a.txt");

  // The unchanged dump inserts as before: one line, the same bytes.
  Esecuzione c = esegui({"-c", doc, percorso("a.dat")});
  ASSERT_EQ(c.stato, 0) << c;
  EXPECT_EQ(c.uscita, console(RIUSCITA));
  EXPECT_EQ(leggiFile(percorso("a.dat")), dat);

  const size_t ref = elemento(base, "<ref ");
  const std::string rigaRef = riga(base, ref);
  const std::string numRef = rigaRef.substr(rigaRef.find("num=\"") + 5, 4);
  const size_t ptr = elemento(base, "<ptr type=\"", 0);
  const std::string rigaPtr = riga(base, ptr);
  const size_t testo = elemento(base, "<text>");
  const size_t fineStanza = elemento(base, "</stanza>");
  const size_t stanzaDelRef = base.rfind("\r\n<stanza label=", ref) + 2;
  const size_t stanzaDelPtr = base.rfind("\r\n<stanza label=", ptr) + 2;
  const size_t primaStanza = elemento(base, "<stanza label=");

  struct Caso {
    std::string nome, documento;
    std::string problema;  // "RIGA:COLONNA: the start of the message"
  };
  auto senza = [&](size_t p, size_t n) { return base.substr(0, p) + base.substr(p + n); };
  // The dump of another data file.
  const std::string altro = dumpa(fileDati(bloccoCanonico({{{0x7A, 0x7A}, {'z'}}})), "altro").doc;
  const std::vector<Caso> errori = {
      {"invalid character", base.substr(0, testo + 6) + "\"" + base.substr(testo + 6),
       luogo(base, testo + 6) + ": carattere non valido '\"'"},
      {"mistyped element", base.substr(0, testo) + "<tetx>" + base.substr(testo + 6),
       luogo(base, testo) + ": comando non riconosciuto: <tetx> (ricopialo com'era nel dump)"},
      {"deleted ref", senza(ref - 2, rigaRef.size()),
       luogo(base, stanzaDelRef) + ": manca <ref type=\"" + rigaRef.substr(rigaRef.find("type=\"") + 6, 2) +
           "\" num=\"" + numRef + "\"/>"},
      {"deleted ptr", senza(ptr - 2, rigaPtr.size()),
       luogo(base, stanzaDelPtr) + ": manca " + rigaPtr.substr(2)},
      // The copy goes before the ref: the second of the two is the original.
      {"duplicated ref", base.substr(0, ref - 2) + rigaRef + base.substr(ref - 2),
       luogo(base.substr(0, ref - 2) + rigaRef + base.substr(ref - 2), ref + rigaRef.size()) + ": un altro " +
           rigaRef.substr(rigaRef.find("<ref "), rigaRef.find("/>") + 2 - rigaRef.find("<ref ")) +
           " si trova alla riga"},
      {"wrong numStanze", "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0FFF\">" + base.substr(base.find('>') + 1),
       "1:1: numStanze=\"0FFF\" dice 4095 stanze"},
      {"missing </stanza>", senza(fineStanza - 2, 11),
       luogo(base, primaStanza) + ": la stanza " + base.substr(primaStanza + 15, 4) +
           " non ha il comando di chiusura </stanza>"},
      {"document of another data file", altro, "1:1: le stanze del documento non sono quelle del file dati"},
      {"deleted </text>", senza(elemento(base, "</text>") - 2, 9),
       luogo(base, elemento(base, "</text>")) + ": manca </text>, che il file dati ha qui"},
  };
  for (const Caso& k : errori) {
    scriviFile(doc, k.documento);
    const Esecuzione v = esegui({"-v", doc, percorso("a.dat")});
    EXPECT_EQ(v.stato, 1) << k.nome << v;
    EXPECT_NE(v.uscita.find(console(doc + ":" + k.problema)), std::string::npos) << k.nome << v;
    c = esegui({"-c", doc, percorso("a.dat")});
    EXPECT_EQ(c.stato, 1) << k.nome << c;
    // The same lines as the check, then the one that says nothing was written.
    EXPECT_EQ(c.uscita.substr(0, c.uscita.rfind(console("Il file dati "))),
              v.uscita.substr(0, v.uscita.rfind(console("Verifica di "))))
        << k.nome << c;
    EXPECT_EQ(leggiFile(percorso("a.dat")), dat) << k.nome;
  }

  // Warnings: the data file is written, and the check exits 0.
  const size_t fineTesto = elemento(base, "</text>");
  const size_t ritratto = elemento(base, "<portrait num=\"");
  std::string cambiato = base;
  cambiato[ritratto + 15] = cambiato[ritratto + 15] == '0' ? '1' : '0';
  const std::vector<Caso> avvisi = {
      {"added <pause/>", base.substr(0, fineTesto - 2) + "\r\n<pause/>" + base.substr(fineTesto - 2),
       luogo(base, fineTesto) + ": avviso: <pause/> aggiunto"},
      {"changed portrait", cambiato,
       luogo(base, ritratto) + ": avviso: " + cambiato.substr(ritratto, cambiato.find("/>", ritratto) + 2 - ritratto) +
           ": nel file dati qui c'"},
  };
  for (const Caso& k : avvisi) {
    scriviFile(percorso("a.dat"), dat);
    scriviFile(doc, k.documento);
    const Esecuzione v = esegui({"-v", doc, percorso("a.dat")});
    EXPECT_EQ(v.stato, 0) << k.nome << v;
    EXPECT_NE(v.uscita.find(k.problema), std::string::npos) << k.nome << v;
    c = esegui({"-c", doc, percorso("a.dat")});
    EXPECT_EQ(c.stato, 0) << k.nome << c;
    EXPECT_NE(c.uscita.find(k.problema), std::string::npos) << k.nome << c;
    EXPECT_TRUE(c.uscita.ends_with(console(RIUSCITA))) << k.nome << c;
    EXPECT_NE(leggiFile(percorso("a.dat")), dat) << k.nome;
  }
}

// -v exits with an error exactly when -c refuses, on every document of the
// insert fuzz target's corpus; a refused document leaves the data file as it
// was.
TEST_F(InserimentoControllato, CheckAndInsertAgreeOnTheFuzzCorpus) {
  const Byte dat = fileDati(bloccoCanonico({{{0x00, 0x01}, {0x17, 0x01, 'C', 'i', 'a', 'o', 0x1F, 0x1B, 0x17, 0x00,
                                                             0x03, 0x10, 0x00, 0x00}}}));
  int documenti = 0;
  for (const auto& voce : std::filesystem::directory_iterator(VL2DUMP_CORPUS "/insert")) {
    const Byte testo = leggiFile(voce.path().string());
    scriviFile(percorso("a.txt"), testo);
    scriviFile(percorso("a.dat"), dat);
    const Esecuzione v = esegui({"-v", percorso("a.txt"), percorso("a.dat")});
    const Esecuzione c = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
    const std::string nome = voce.path().filename().string();
    EXPECT_EQ(v.stato == 0, c.stato == 0) << nome << v << c;
    if (c.stato != 0) {
      EXPECT_EQ(leggiFile(percorso("a.dat")), dat) << nome;
    }
    ++documenti;
  }
  EXPECT_GT(documenti, 0);
}

}  // namespace
