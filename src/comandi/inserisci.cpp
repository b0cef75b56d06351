#include <span>
#include <string>

#include "comandi/comandi.h"
#include "comandi/salvaguardie.h"
#include "comandi/console.h"
#include "piattaforma/sostituzione.h"
#include "comandi/esame_file.h"

namespace vl2dump {

namespace {

// The insert makes every check of -v first, through the same pipeline, and
// writes only a document with no error: its warnings are printed and the
// data file is replaced; its errors are printed, each at its line and
// column, and nothing is written. In a folder run (`passo`) the first step
// stops short of writing, and the second writes only files that are still
// the ones the first step checked.
Risultato inserisci(const char* percorsoDoc, const char* percorsoDat, Console& console, PassoInserimento* passo,
                    const OpzioniRevisione& opzioni, InSospeso* sospeso) {
  DocumentoEDati letti;
  if (Risultato r = leggiDocumentoEApriDati(Comando::Inserimento, percorsoDoc, percorsoDat, letti); !r.ok())
    return r;
  FILE* const dat = letti.dati.get();
  // Taken before the data file is read: a change while it is read shows at
  // the rewrite.
  IdentitaFile letta;
  if (!identita(dat, letta)) return {Esito::Lettura, percorsoDat, causaPosix(errno, false)};
  if (passo) {
    // The document's, taken once it has been read: the same as the first
    // step's, the text read now is the one that was checked.
    IdentitaFile documento;
    if (!identitaPercorso(percorsoDoc, documento)) return {Esito::Lettura, percorsoDoc, Motivo::Cambiato};
    if (!passo->scrivi) {
      passo->documento = documento;
      passo->dati = letta;
    } else if (documento != passo->documento) {
      return {Esito::Lettura, percorsoDoc, Motivo::Cambiato};
    } else if (letta != passo->dati) {
      return {Esito::Riscrittura, percorsoDat, Motivo::Cambiato};
    }
  }

  // The new text block is encoded where the image of the data file will
  // hold it.
  const IntestazioneDati& intestazione = letti.intestazione;
  EsameDelFile esame;
  esaminaFile(esame, letti.documento, dat, areaPerImmagine(intestazione));
  Esame& v = *esame.esame;
  if (v.dati.causa) return {Esito::Lettura, percorsoDat, v.dati.causa};
  if (!v.documento.dump) return {Esito::Versione, percorsoDoc};
  // The second step of a folder run prints nothing of the problems: the
  // first step has.
  if (sospeso) {
    sospendiFile(esame, percorsoDoc, opzioni, *sospeso);
  } else if (!(passo && passo->scrivi)) {
    // Of these checks only the warnings are shown, and the limits beside
    // them: the texts as the original are counted and measured only when a
    // text is translated.
    riviFile(esame, percorsoDoc, opzioni, false);
    console.scrivi(esame.righe(percorsoDoc));
    // The box the warnings of the checks of the translation measured against.
    if (esame.revisione && esame.rivisto->conti.avvisi() > 0) console.scrivi(rigaLimiti(*esame.revisione));
  }
  if (passo && !passo->scrivi) passo->cifre = cifreDi(esame);
  if (const size_t errori = esame.errori(); errori > 0) {
    Risultato rifiuto(Esito::Rifiutato, percorsoDat);
    rifiuto.conteggio = static_cast<unsigned long>(errori);
    return rifiuto;
  }

  std::span<const uint8_t> immagine;
  const Esito r = immagineInserita(v, dat, intestazione, immagine);
  // Only reachable with a pairing the data file's own dump already has (a
  // warning above).
  if (v.documento.puntatori.numRef != v.documento.puntatori.numPtr)
    console.scrivi("Riferimenti e puntatori in numero diverso O___O\n");
  if (r != Esito::Ok) return {r, percorsoDat};
  letti.dati.reset();
  if (passo && !passo->scrivi) return Esito::Ok;
  if (passo) {
    // Written and synced, not yet in place: the folder run renames it once
    // every data file of the game is written.
    if (Causa c = sostituibile(percorsoDat)) return {Esito::Riscrittura, percorsoDat, c};
    passo->nuovo = std::make_unique<FileNuovo>(percorsoDat);
    if (Causa c = preparaSostituzione(*passo->nuovo, immagine.data(), immagine.size())) {
      passo->nuovo.reset();
      return {Esito::Riscrittura, percorsoDat, c};
    }
    return Esito::Ok;
  }
  if (Causa c = sostituisciFile(percorsoDat, immagine.data(), immagine.size(), letta))
    return {Esito::Riscrittura, percorsoDat, c};
  // What went into the game (a folder run gives the totals): the entries of
  // a PO file, and the commands written as the document has them.
  const CifreFile cifre = cifreDi(esame);
  if (cifre.po) console.scrivi(righeTraduzione(percorsoDoc, cifre, false));
  console.scrivi(rigaComandiCambiati(cifre.comandiCambiati, false));
  return Esito::Ok;
}

}  // namespace

Risultato comandoInserimento(const char* documento, const char* dati, Console& console, PassoInserimento* passo,
                             const OpzioniRevisione& revisione, InSospeso* sospeso) {
  return senzaMemoriaEsaurita([&] { return inserisci(documento, dati, console, passo, revisione, sospeso); });
}

}  // namespace vl2dump
