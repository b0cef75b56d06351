// Arbitrary bytes as the text block of a data file: the file is read and
// dumped, the dump is inserted back into the same file, and the result must
// hold the same items with every pointer aimed at the same item (byte for
// byte when the block was laid out as a rebuild lays it), in a data file
// changed only in the text block and the documented header words. The dump
// in UTF-8 must read back as the same document.

#include "comune.h"

using namespace vl2dump;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
  const fuzz::Byte file = fuzz::fileAttorno(fuzz::Byte(dati, dati + n));
  FILE* f = fuzz::flussoDi(file.data(), file.size());
  VERIFICA(f != nullptr);
  BloccoTesto blocco;
  Causa perche;
  const Esito r = caricaBloccoTesto(f, blocco, perche);
  std::fclose(f);
  VERIFICA(r == Esito::Ok || r == Esito::Lettura);
  if (r != Esito::Ok) return 0;
  fuzz::verificaUtf8(blocco);

  fuzz::Byte nuovo;
  if (!fuzz::verificaAndataRitorno(blocco, file, &nuovo)) return 0;

  fuzz::Byte immagine;
  VERIFICA(fuzz::immagineCon(file, nuovo, immagine) == Esito::Ok);
  fuzz::verificaImmagine(file, nuovo, immagine);
  // The rewritten file reads back as the new block.
  FILE* g = fuzz::flussoDi(immagine.data(), immagine.size());
  BloccoTesto riletto;
  VERIFICA(caricaBloccoTesto(g, riletto, perche) == Esito::Ok);
  std::fclose(g);
  VERIFICA(fuzz::Byte(riletto.inizio(), riletto.inizio() + riletto.dim()) == nuovo);
  return 0;
}
