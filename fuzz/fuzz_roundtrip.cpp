// Arbitrary bytes as the text block of a data file: the file is read and
// dumped, the dump is inserted back into the same file, and the result must
// hold the same items with every pointer aimed at the same item (byte for
// byte when the block was laid out as a rebuild lays it), in a data file
// changed only in the text block and the documented header words. The dump
// in UTF-8 must read back as the same document.

#include "comune.h"

using namespace vl2dump;

// The most bytes the stanzas of an input may hold together (see below).
constexpr uint64_t MASSIMO_STANZE = 4u << 20;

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
  // The dump writes every stanza's bytes, however much the stanzas of the
  // table overlap: 8,000 entries over one 128 KiB data area make a document
  // of more than a gigabyte, each byte of it written and read back in time
  // proportional to it, which no run of the fuzzer can wait for. A block
  // whose stanzas hold more than a few MiB together is skipped: a real
  // scene's stanzas do not overlap, and no input of the fuzzer's length
  // limit without heavy overlap comes near the bound.
  uint64_t totale = 0;
  for (const Stanza& s : blocco.stanze) totale += s.fine - s.inizio;
  if (totale > MASSIMO_STANZE) return 0;
  fuzz::verificaUtf8(blocco);

  fuzz::Byte nuovo, immagine;
  if (!fuzz::verificaAndataRitorno(blocco, file, &nuovo, &immagine)) return 0;
  fuzz::verificaImmagine(file, nuovo, immagine);
  // The rewritten file reads back as the new block.
  FILE* g = fuzz::flussoDi(immagine.data(), immagine.size());
  BloccoTesto riletto;
  VERIFICA(caricaBloccoTesto(g, riletto, perche) == Esito::Ok);
  std::fclose(g);
  VERIFICA(fuzz::Byte(riletto.inizio(), riletto.inizio() + riletto.dim()) == nuovo);
  return 0;
}
