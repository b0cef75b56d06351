/*
 * Checks a document against its data file, writes neither, and turns the examination into printed
 * lines, figures and report rows. The examination is built first, the checks of the translation
 * are either run on it or suspended for the caller, and then one set of figures is taken from it.
 * Those figures feed both the console and the report page, and can be summed over several files.
 */
#include <algorithm>
#include <string>

#include "comandi/comandi.h"
#include "comandi/salvaguardie.h"
#include "comandi/console.h"
#include "comandi/esame_file.h"
#include "rapporto/rapporto.h"

namespace vl2dump {

namespace {

Risultato verificaFile(const char* percorsoDoc, const char* percorsoDat, Console& console, CifreFile* cifre,
                       Rapporto* rapporto, const OpzioniRevisione& opzioni, InSospeso* sospeso) {
  DocumentoEDati letti;
  if (Risultato r = leggiDocumentoEApriDati(Comando::Verifica, percorsoDoc, percorsoDat, letti); !r.ok()) return r;
  EsameDelFile v;
  esaminaFile(v, letti.documento, letti.dati.get());
  // A data file that fails here ends the run before a line is printed, with cifre and rapporto
  // untouched.
  if (v.esame->dati.causa) return {Esito::Lettura, percorsoDat, v.esame->dati.causa};
  // On this path nothing is printed here and rapporto is left alone. The result counts only the
  // errors known at this point.
  if (sospeso) {
    sospendiFile(v, percorsoDoc, opzioni, *sospeso);
    if (cifre) *cifre = cifreDi(v);
    return v.errori() == 0 ? Esito::Verificato : Esito::ConProblemi;
  }
  // Must come before the figures are taken: cifreDi() copies the counts of these checks only when
  // rivisto is set.
  riviFile(v, percorsoDoc, opzioni, true);
  const std::string righe = v.righe(percorsoDoc);
  console.scrivi(righe);
  if (rapporto) aggiungiRigheProblemi(*rapporto, percorsoDoc, righe);
  // A caller that passes cifre gets the figures in place of the summary; the problem lines above
  // have still gone to the console and the report.
  if (cifre) {
    *cifre = cifreDi(v);
  } else {
    std::string riepilogo = rigaComandiCambiati(cifreDi(v).comandiCambiati, false);
    if (v.revisione)
      riepilogo += rigaLimiti(*v.revisione) + rigaConti(std::string("Testi di ") + percorsoDoc, v.rivisto->conti);
    riepilogo += v.riepilogo(percorsoDoc);
    console.scrivi(riepilogo);
    if (rapporto) {
      rapporto->titolo = std::string("Verifica di ") + percorsoDoc;
      rapporto->file.push_back(fileDelRapporto(percorsoDoc, cifreDi(v)));
      if (v.revisione) aggiungiRevisione(*rapporto, *v.revisione);
      aggiungiRiepilogo(*rapporto, riepilogo);
    }
  }
  // Warnings alone still give Verificato.
  return v.errori() == 0 ? Esito::Verificato : Esito::ConProblemi;
}

}  // namespace

CifreFile cifreDi(const EsameDelFile& e) {
  const Esame& v = *e.esame;
  CifreFile c;
  c.stanze = v.documento.stanze;
  // The comparison counts only when the document belongs to this data file; otherwise both of its
  // figures are 0.
  c.modificate = v.confronto.appartiene ? v.confronto.stanzeModificate : 0;
  c.errori = static_cast<unsigned long>(e.errori());
  c.avvisi = static_cast<unsigned long>(e.avvisi());
  c.comandiCambiati = v.confronto.appartiene ? v.confronto.comandiCambiati : 0;
  if (const ConteggioVoci* voci = e.voci()) {
    c.po = true;
    c.tradotte = static_cast<unsigned long>(voci->tradotte);
    c.daRivedere = static_cast<unsigned long>(voci->daRivedere);
    c.daTradurre = static_cast<unsigned long>(voci->daTradurre);
  }
  if (e.rivisto) {
    c.rivisto = true;
    c.revisione = e.rivisto->conti;
  }
  c.lette = true;
  return c;
}

FileDelRapporto fileDelRapporto(const std::string& nome, const CifreFile& c, const char* nota) {
  FileDelRapporto f;
  f.nome = nome;
  f.nota = nota;
  f.errori = c.errori;
  f.avvisi = c.avvisi;
  f.conteggi = c.lette;
  // The order decides the unit: a PO file whose translation was checked is counted in texts, not
  // entries.
  if (c.rivisto) {
    // The texts, as the checks of the translation count them (and as the
    // console's "Testi di ..." line says).
    f.unita = "testi";
    f.tradotti = c.revisione.tradotti;
    f.fuzzy = c.revisione.fuzzy;
    f.originali = c.revisione.comeOriginale;
  } else if (c.po) {
    f.unita = "voci";
    f.tradotti = c.tradotte;
    f.fuzzy = c.daRivedere;
    f.originali = c.daTradurre;
  } else if (c.lette) {
    f.unita = "stanze";
    f.tradotti = c.modificate;
    // With 10 stanzas and 3 modified, 7 are original; the test keeps the subtraction from going
    // below zero.
    f.originali = c.stanze >= c.modificate ? c.stanze - c.modificate : 0;
  }
  return f;
}

void aggiungiRevisione(Rapporto& r, const Revisione& revisione, const std::vector<std::string>& nomi) {
  for (const Genere g : {Genere::Testo, Genere::Scelta}) {
    const LimitiGenere& l = revisione.limiti(g);
    if (l.larghezza == 0 && l.righe == 0) continue;
    LimiteAppreso a;
    a.tipo = g == Genere::Testo ? "testo" : "scelte";
    a.larghezza = static_cast<unsigned>(l.larghezza);
    a.altezza = static_cast<unsigned>(l.righe);
    // One phrase is enough when both limits have the same origin or only one is set, and then the
    // set one decides. A width of 40 by hand with 3 rows from the text has two origins and takes
    // the else branch.
    if (l.larghezzaAMano == l.righeAMano || l.larghezza == 0 || l.righe == 0)
      a.origine = (l.larghezza > 0 ? l.larghezzaAMano : l.righeAMano)
                      ? (l.larghezza > 0 && l.righe > 0 ? "date con --larghezza e --righe"
                                                        : (l.larghezza > 0 ? "date con --larghezza" : "date con --righe"))
                      : "dal testo originale";
    else
      a.origine = l.larghezzaAMano ? "larghezza data con --larghezza, righe dal testo originale"
                                   : "righe date con --righe, larghezza dal testo originale";
    r.limiti.push_back(std::move(a));
  }
  // An empty nomi takes every file; the limits above are added whatever nomi holds.
  for (const RevisioneFile& f : revisione.file())
    if (nomi.empty() || std::find(nomi.begin(), nomi.end(), f.nome) != nomi.end())
      r.fuori.insert(r.fuori.end(), f.fuori.begin(), f.fuori.end());
}

// Counts add up, while the flags stay true once one file has set them.
void CifreFile::aggiungi(const CifreFile& a) {
  stanze += a.stanze;
  modificate += a.modificate;
  errori += a.errori;
  avvisi += a.avvisi;
  comandiCambiati += a.comandiCambiati;
  po = po || a.po;
  tradotte += a.tradotte;
  daRivedere += a.daRivedere;
  daTradurre += a.daTradurre;
  lette = lette || a.lette;
  rivisto = rivisto || a.rivisto;
  revisione.aggiungi(a.revisione);
}

Risultato comandoVerifica(const char* documento, const char* dati, Console& console, CifreFile* cifre,
                          Rapporto* rapporto, const OpzioniRevisione& revisione, InSospeso* sospeso) {
  return senzaMemoriaEsaurita(
      [&] { return verificaFile(documento, dati, console, cifre, rapporto, revisione, sospeso); });
}

}  // namespace vl2dump
