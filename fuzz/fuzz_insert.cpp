// Arbitrary bytes as a dump document, read, checked and inserted into a small
// valid data file the way the insert run does it (line ends, encodings,
// every check against the data file, text block, rewrite image). The insert
// must never read or write out of bounds; it either refuses the document
// (not a dump; any error of the checks) or gives a text block laid out as
// documented, spliced into the data file with exactly the documented header
// words moved, which dumps and inserts back to itself. The checks of a
// translation read what passed without a fault.

#include "comune.h"
#include "revisione/revisione.h"
#include "verifica/esame.h"

using namespace vl2dump;

namespace {

const fuzz::Byte& fileDati() {
  // One stanza, labelled 0001, with a text run and a pointer at its start.
  static const fuzz::Byte f = fuzz::fileAttorno(costruttore::bloccoCanonico(
      {{{0x00, 0x01}, {0x17, 0x01, 'C', 'i', 'a', 'o', 0x1F, 0x1B, 0x17, 0x00, 0x03, 0x10, 0x00, 0x00}}}));
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
  FILE* doc = fuzz::flussoDi(dati, n);
  VERIFICA(doc != nullptr);
  Documento letto;
  VERIFICA(VLM2_leggiDocumento(doc, letto));
  std::fclose(doc);
  if (utf16SenzaBom(letto.testo())) return 0;  // refused as it is read

  FILE* dat = fuzz::flussoDi(fileDati().data(), fileDati().size());
  VERIFICA(dat != nullptr);
  IntestazioneDati intestazione;
  VERIFICA(!controllaIntestazione(dat, intestazione, true));
  Esame v(letto.testo());
  esamina(v, dat, areaPerImmagine(intestazione));
  VERIFICA(!v.dati.causa);
  // The checks of a translation on what passed: with limits of one character
  // and one line, every box is one that may not fit.
  if (v.documento.dump && v.errori() == 0 && v.confronto.appartiene) {
    Revisione r(OpzioniRevisione{1, 1});
    r.aggiungi(ingressoRevisione("f", v,
                                 [&](size_t pos, std::string*) {
                                   const Posizione p = v.raccolta.righe()(pos);
                                   return LuogoRevisione{p.riga, p.colonna};
                                 },
                                 OpzioniRevisione{1, 1}));
    r.chiudi();
    VERIFICA(r.file().size() == 1);
  }
  if (!v.documento.dump || v.errori() > 0) {
    std::fclose(dat);
    return 0;
  }
  VERIFICA(!v.documento.interrotto);
  std::span<const uint8_t> immagine;
  VERIFICA(immagineInserita(v, dat, intestazione, immagine) == Esito::Ok);
  const fuzz::Byte blocco = nuovoBlocco(v);
  std::fclose(dat);
  fuzz::verificaImmagine(fileDati(), blocco, fuzz::Byte(immagine.begin(), immagine.end()));

  // The new block: H = 8 + 4 * N, the terminator, stanzas at ascending
  // multiples of 8, the data area a multiple of 8.
  const uint32_t H = fuzz::leggi32(blocco.data());
  VERIFICA(H >= 8 && H <= blocco.size() && (H - 8) % 4 == 0);
  VERIFICA(fuzz::leggi32(blocco.data() + H - 4) == 0xFFFFFFFFu);
  VERIFICA((blocco.size() - H) % 8 == 0);
  uint32_t prima = 0;
  for (uint32_t p = 4; p + 4 < H; p += 4) {
    const uint32_t inizio = (blocco[p + 2] | blocco[p + 3] << 8) * 8u;
    VERIFICA(inizio >= prima && inizio <= blocco.size() - H);
    prima = inizio;
  }

  BloccoTesto b;
  VERIFICA(analizzaBloccoTesto(blocco, b) == Esito::Ok);
  fuzz::verificaAndataRitorno(b, fuzz::fileAttorno(blocco));
  return 0;
}
