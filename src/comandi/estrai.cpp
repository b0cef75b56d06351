#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comandi/comandi.h"
#include "comandi/salvaguardie.h"
#include "comandi/console.h"
#include "piattaforma/file.h"
#include "piattaforma/percorsi.h"
#include "piattaforma/sostituzione.h"
#include "tipi/tipi_documento.h"

namespace vl2dump {

// The document and the log are written to temporary files beside them and
// take their places only once both are complete and on disk: a dump that
// fails leaves an existing document and log as they were, and leaves no new
// file behind.
namespace {

// Once the document (of any kind) and the log are complete in their
// temporary files: both are synced and put in place, unless the destination
// holds a translation the new file would wipe.
Risultato metti(FileNuovo& documento, FileNuovo& log, const char* origine, const char* destinazione,
                TipoDocumento tipo, const IdentitaFile* identitaUguale) {
  if (Causa c = documento.chiudi()) return {Esito::ScritturaDocumento, destinazione, c};
  if (Causa c = log.chiudi()) return {Esito::ScritturaLog, log.destinazione(), c};
  // Only a file that holds nothing the new one lacks is replaced: a
  // document or a PO file that a translator has edited, or any other file
  // under that name, is kept. What it looks like chooses the refusal (a
  // dump document over a PO file: most likely --po was forgotten).
  if (const FileEsistente e = fileDaNonSostituire(documento.finale(), documento.temporaneo(), identitaUguale);
      !e.sostituibile) {
    Risultato r(e.tipo ? esitoSopra(*e.tipo, tipo) : Esito::AltroFileEsistente, destinazione);
    r.comando = Comando::Dump;
    r.altro = origine;
    return r;
  }
  // The log first: a failure then leaves the document, the file that
  // matters, untouched (and the old log put back).
  const GuastoCoppia messi = mettiInsieme(log, documento);
  if (messi.causa)
    return messi.principale ? Risultato{Esito::ScritturaDocumento, destinazione, messi.causa}
                            : Risultato{Esito::ScritturaLog, log.destinazione(), messi.causa};
  return Esito::Ok;
}

// Reasons a file cannot be made or replaced in its folder that another
// folder may not share: the folder is protected, the disk read-only (a disc,
// a share, the game's folder under Program Files), the old log read-only.
bool cartellaNonScrivibile(const Causa& c) {
  return c.motivo == Motivo::CartellaProtetta || c.motivo == Motivo::DiscoSolaLettura ||
         c.motivo == Motivo::SolaLettura || c.motivo == Motivo::Permessi;
}

// The log's new file, made beside the data file ("<origine>.log"); when the
// data file's folder cannot take it, beside the document instead (the log
// is a help, not worth losing the dump for), which `altrove` then names.
Risultato creaLog(std::optional<FileNuovo>& log, const char* origine, const char* destinazione,
                  std::string& altrove) {
  const std::string nome = std::string(origine) + ".log";
  Causa c = log.emplace(nome).crea();
  if (!c) return Esito::Ok;
  const std::string accanto = unisciPercorso(cartellaDi(destinazione), nomeDi(origine) + ".log");
  if (!cartellaNonScrivibile(c) || stessoFile(accanto, nome) || stessoFile(accanto, destinazione))
    return {Esito::Apertura, nome, c};
  if (Risultato r = controllaLog(accanto, origine); !r.ok()) return r;
  if (Causa d = log.emplace(accanto).crea()) return {Esito::Apertura, accanto, d};
  altrove = testoMotivo(c);
  return Esito::Ok;
}

// Where the log went, when it is not beside the data file: said once for a
// single file, once for a whole folder run.
void diciDoveLog(const char* origine, const FileNuovo& log, const std::string& perche, Console& console,
                 LogAccanto* accanto) {
  if (accanto && accanto->detto) return;
  std::string riga = "Il log non può stare accanto a " + std::string(origine) + perche +
                     ": VL2dump lo scrive accanto al documento, in " + log.destinazione();
  if (accanto) {
    accanto->detto = true;
    riga += " (e così ogni altro log di questa cartella che non può stare accanto al suo file dati)";
  }
  console.scrivi(riga + "; non serve fare nulla\n");
}

// -e of every kind: the kind's writer fills the new document and the new
// log, which then take their places (metti).
Risultato dump(const char* origine, const char* destinazione, Console& console, const OpzioniDump& opzioni,
               LogAccanto* accanto) {
  const std::string nomeLog = std::string(origine) + ".log";
  File sorgente;
  if (Risultato r = apriPerDump(origine, destinazione, nomeLog, sorgente); !r.ok()) return r;

  FileNuovo documento(destinazione);
  std::optional<FileNuovo> log;
  std::string altrove;
  if (Causa c = documento.crea()) return {Esito::Apertura, destinazione, c};
  if (Risultato r = creaLog(log, origine, destinazione, altrove); !r.ok()) return r;

  errno = 0;
  Causa perche;
  std::vector<uint8_t> sconosciuti;
  // A writer that compares its document with the file it replaces as it
  // writes it spares metti reading the two again, while that file keeps the
  // identity it had when it was read.
  const VoceTipo& voce = voceTipo(opzioni.tipo);
  File esistente;
  IdentitaFile identitaEsistente;
  if (voce.confrontaEsistente) {
    Causa nessuna;
    esistente = apriLettura(documento.finale(), nessuna);
    if (esistente && !identita(esistente.get(), identitaEsistente)) esistente.reset();
    errno = 0;
  }
  bool uguale = false;
  const Esito esito = voce.scrivi(sorgente.get(), documento.flusso(), log->flusso(),
                                  {origine, opzioni, esistente.get(), &uguale}, perche, sconosciuti);
  uguale = uguale && esistente;
  esistente.reset();  // closed before it may be replaced
  // The reason of a failed write, before anything else can change errno.
  const Causa scrittura = esito == Esito::ScritturaDocumento || esito == Esito::ScritturaLog
                              ? causaPosix(errno, false)
                              : Causa{};
  sorgente.reset();
  // What the analysis met that the game does not know.
  for (const uint8_t b : sconosciuti) console.stampa("Opcode sconoscito: %.2X\n", b);
  switch (esito) {
    case Esito::Ok:
      break;
    case Esito::Lettura:
      return {esito, origine, perche};
    case Esito::ScritturaDocumento:
      return {esito, destinazione, scrittura};
    case Esito::ScritturaLog:
      return {esito, log->destinazione(), scrittura};
    default:
      return esito;
  }
  Risultato r = metti(documento, *log, origine, destinazione, opzioni.tipo, uguale ? &identitaEsistente : nullptr);
  if (r.ok() && !altrove.empty()) diciDoveLog(origine, *log, altrove, console, accanto);
  return r;
}

}  // namespace

Risultato comandoDump(const char* origine, const char* destinazione, Console& console, const OpzioniDump& opzioni,
                      LogAccanto* accanto) {
  return senzaMemoriaEsaurita([&] { return dump(origine, destinazione, console, opzioni, accanto); });
}

}  // namespace vl2dump
