// Dump, then insert the unchanged document: every stanza gets its commands
// and text back with every pointer aimed at the same item; where the stanzas
// already lay as the insert lays them, the text block comes back byte for
// byte.

#include <cstdlib>
#include <filesystem>

#include "dump/dumpa.h"
#include "inserimento/documento.h"
#include "support/fixture.h"
#include "verifica/esame.h"

using namespace prova;
using namespace vl2dump;

namespace {

// The last stanza runs to the end of the data area, so the padding the insert
// adds after it shows as {00} items there: leave those out when comparing.
std::string senzaRiempimentoFinale(std::string doc) {
  const std::string coda = crlf("\n</stanza>\n</velmoraDump>");
  size_t fine = doc.rfind(coda);
  if (fine == std::string::npos) return doc;
  size_t inizio = fine;
  while (inizio >= 4 && doc.compare(inizio - 4, 4, "{00}") == 0) inizio -= 4;
  doc.erase(inizio, fine - inizio);
  return doc;
}

int casi(int predefinito) {
  const char* n = std::getenv("VL2DUMP_CASI_ANDATA_RITORNO");
  return n && *n ? std::atoi(n) : predefinito;
}

std::string dumpaInMemoria(const Byte& blocco) {
  BloccoTesto b;
  EXPECT_EQ(analizzaBloccoTesto(blocco, b), Esito::Ok);
  std::string doc, log;
  EXPECT_EQ(VLM2_dumpaBlocco(b, doc, log), Esito::Ok);
  return doc;
}

Byte inserisciInMemoria(std::string doc) {
  VLM2_normalizzaFineRiga(doc);
  Byte blocco;
  EXPECT_EQ(VLM2_costruisciBlocco(doc, blocco), Esito::Ok);
  return blocco;
}

TEST(RoundTrip, InProcessOnManyGeneratedBlocks) {
  std::mt19937 rng(20261215);
  for (int i = 0; i < 3000; ++i) {
    const bool canonico = i % 2 == 0;
    const Generato g = generaCasuale(rng, canonico, 8, 60);
    const std::string doc = dumpaInMemoria(g.blocco);
    const Byte nuovo = inserisciInMemoria(doc);
    if (canonico) {
      ASSERT_EQ(nuovo, g.blocco) << "case " << i << "\n" << doc;
    } else {
      ASSERT_EQ(senzaRiempimentoFinale(dumpaInMemoria(nuovo)), senzaRiempimentoFinale(doc)) << "case " << i;
    }
  }
}

class RoundTripRun : public ConCartella {};

TEST_F(RoundTripRun, ThroughTheProgram) {
  std::mt19937 rng(7);
  const int n = casi(300);
  for (int i = 0; i < n; ++i) {
    const bool canonico = i % 3 != 0;
    const Generato g = generaCasuale(rng, canonico);
    const Byte dat = fileDati(g.blocco);
    scriviFile(percorso("a.dat"), dat);
    // The documents of the case before belong to another data file.
    std::filesystem::remove(percorso("a.txt"));
    std::filesystem::remove(percorso("b.txt"));
    ASSERT_EQ(esegui({"-e", percorso("a.dat"), percorso("a.txt")}).stato, 0);
    const Esecuzione c = esegui({"-c", percorso("a.txt"), percorso("a.dat")});
    ASSERT_EQ(c.stato, 0) << c.uscita;
    ASSERT_EQ(c.uscita, console(RIUSCITA));
    if (canonico) {
      ASSERT_EQ(leggiFile(percorso("a.dat")), dat) << "case " << i;
    } else {
      const std::string prima = leggiTesto(percorso("a.txt"));
      ASSERT_EQ(esegui({"-e", percorso("a.dat"), percorso("b.txt")}).stato, 0);
      ASSERT_EQ(senzaRiempimentoFinale(leggiTesto(percorso("b.txt"))), senzaRiempimentoFinale(prima)) << "case " << i;
    }
  }
}

TEST_F(RoundTripRun, SampleDataFile) {
  const Byte dat = leggiFile(VL2DUMP_ESEMPIO);
  scriviFile(percorso("scena01.dat"), dat);
  ASSERT_EQ(esegui({"-e", percorso("scena01.dat"), percorso("scena01.txt")}).stato, 0);
  ASSERT_EQ(esegui({"-c", percorso("scena01.txt"), percorso("scena01.dat")}).stato, 0);
  EXPECT_EQ(leggiFile(percorso("scena01.dat")), dat);
}

}  // namespace
