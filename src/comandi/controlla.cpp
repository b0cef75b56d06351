/*
 * Checks one document against its data file, prints what it finds and returns the verdict.
 * Reading, examination and translation checks fill one EsameDelFile in that order, and both the
 * printed lines and the figures are then taken from it. A caller that passes a place for the
 * figures gets them there, and the summary lines are left out. Figures of several files can be
 * added up into one total.
 */
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "comune/console.h"
#include "comandi/esame_file.h"

namespace vl2dump {

namespace {

Risultato verificaFile(const char* percorsoDoc, const char* percorsoDat, Console& console, CifreFile* cifre,
                       const OpzioniRevisione& opzioni, const Revisione* cartella) {
  DocumentoEDati letti;
  if (Risultato r = leggiDocumentoEApriDati(Comando::Verifica, percorsoDoc, percorsoDat, letti); !r.ok()) return r;
  EsameDelFile v;
  esaminaFile(v, letti.documento.testo(), letti.dati.get());
  if (v.esame->dati.causa) return {Esito::Lettura, percorsoDat, v.esame->dati.causa};
  // Has to run before righe and errori are used: it adds its warnings to the problems already
  // collected, and they would be missing from the output.
  riviFile(v, percorsoDoc, opzioni, cartella);
  console.scrivi(v.righe(percorsoDoc));
  if (cifre) {
    *cifre = cifreDi(v);
  } else {
    console.scrivi(rigaComandiCambiati(cifreDi(v).comandiCambiati, false));
    // riviFile fills revisione only when it has no folder results to use, and rivisto then points
    // into it, so both can be dereferenced here.
    if (v.revisione)
      console.scrivi(rigaLimiti(*v.revisione) + rigaConti(std::string("Testi di ") + percorsoDoc, v.rivisto->conti));
    console.scrivi(v.riepilogo(percorsoDoc));
  }
  return v.errori() == 0 ? Esito::Verificato : Esito::ConProblemi;
}

}  // namespace

CifreFile cifreDi(const EsameDelFile& e) {
  const Esame& v = *e.esame;
  CifreFile c;
  c.stanze = v.documento.stanze;
  // Stanza and command differences mean something only when the document belongs to this data
  // file; otherwise both count as 0.
  c.modificate = v.confronto.appartiene ? v.confronto.stanzeModificate : 0;
  c.errori = static_cast<unsigned long>(e.errori());
  c.avvisi = static_cast<unsigned long>(e.avvisi());
  c.comandiCambiati = v.confronto.appartiene ? v.confronto.comandiCambiati : 0;
  if (e.po) {
    c.po = true;
    c.tradotte = static_cast<unsigned long>(e.po->voci.tradotte);
    c.daRivedere = static_cast<unsigned long>(e.po->voci.daRivedere);
    c.daTradurre = static_cast<unsigned long>(e.po->voci.daTradurre);
  }
  if (e.rivisto) {
    c.rivisto = true;
    c.revisione = e.rivisto->conti;
  }
  c.lette = true;
  return c;
}

void CifreFile::aggiungi(const CifreFile& a) {
  stanze += a.stanze;
  modificate += a.modificate;
  errori += a.errori;
  avvisi += a.avvisi;
  comandiCambiati += a.comandiCambiati;
  // Flags are joined with or: one PO file among five files makes the total a PO total.
  po = po || a.po;
  tradotte += a.tradotte;
  daRivedere += a.daRivedere;
  daTradurre += a.daTradurre;
  lette = lette || a.lette;
  rivisto = rivisto || a.rivisto;
  revisione.aggiungi(a.revisione);
}

Risultato comandoVerifica(const char* documento, const char* dati, Console& console, CifreFile* cifre,
                          const OpzioniRevisione& revisione, const Revisione* cartella) {
  return senzaMemoriaEsaurita([&] { return verificaFile(documento, dati, console, cifre, revisione, cartella); });
}

}  // namespace vl2dump
