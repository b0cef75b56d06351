// The sample data file shipped in esempi/ against its expected dump, checked
// in beside it (esempi/atteso/): the document and the log a dump writes, byte
// for byte, and the sample again when that document goes back in. Any change
// to what a translator gets from the sample shows here first; a deliberate
// one rewrites the expected files from a dump of the sample.

#include "support/fixture.h"

using namespace prova;

namespace {

class Esempio : public ConCartella {
 protected:
  const Byte esempio_ = leggiFile(VL2DUMP_ESEMPIO);
  const std::string documento_ = leggiTesto(VL2DUMP_ATTESO "/scena01.txt");
  const std::string log_ = leggiTesto(VL2DUMP_ATTESO "/scena01.dat.log");
};

TEST_F(Esempio, DumpWritesTheExpectedDocumentAndLog) {
  const Dump d = dumpa(esempio_);
  EXPECT_EQ(d.run.stato, 0);
  EXPECT_EQ(d.run.uscita, console(RIUSCITA));
  EXPECT_EQ(d.doc, documento_);
  EXPECT_EQ(d.log, log_);
}

TEST_F(Esempio, InsertOfTheExpectedDocumentGivesTheSampleBack) {
  scriviFile(percorso("scena01.dat"), esempio_);
  scriviFile(percorso("scena01.txt"), documento_);
  const Esecuzione e = esegui({"-c", percorso("scena01.txt"), percorso("scena01.dat")});
  EXPECT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  EXPECT_EQ(leggiFile(percorso("scena01.dat")), esempio_);
}

}  // namespace
