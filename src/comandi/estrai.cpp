#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "comandi/console.h"
#include "dump/dumpa.h"
#include "piattaforma/percorsi.h"
#include "po/esporta.h"
#include "piattaforma/file.h"
#include "piattaforma/sostituzione.h"

namespace vl2dump {

// The document and the log are written to temporary files beside them and
// take their places only once both are complete and on disk: a dump that
// fails leaves an existing document and log as they were, and leaves no new
// file behind.
namespace {

// Once the document (or the PO file) and the log are complete in their
// temporary files: both are synced and put in place, unless the destination
// holds a translation the new file would wipe.
Risultato metti(FileNuovo& documento, FileNuovo& log, const char* origine, const char* destinazione, bool po) {
  if (Causa c = documento.chiudi()) return {Esito::ScritturaDocumento, destinazione, c};
  if (Causa c = log.chiudi()) return {Esito::ScritturaLog, log.destinazione(), c};
  // Only a file that holds nothing the new one lacks is replaced: a
  // document or a PO file that a translator has edited, or any other file
  // under that name, is kept.
  if (const FileEsistente e = fileDaNonSostituire(documento.finale(), documento.temporaneo());
      e != FileEsistente::Sostituibile) {
    // A dump document over a PO file: most likely --po was forgotten.
    Risultato r(e == FileEsistente::Po          ? (po ? Esito::PoModificato : Esito::PoSenzaOpzione)
                : e == FileEsistente::Documento ? Esito::DocumentoModificato
                                                : Esito::AltroFileEsistente,
                destinazione);
    r.comando = Comando::Dump;
    r.altro = origine;
    return r;
  }
  // The log first: a failure then leaves the document, the file that
  // matters, untouched (and the old log put back).
  const EsitoCoppia messi = mettiInsieme(log, documento);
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
  std::string riga = "Il log non pu\xC3\xB2 stare accanto a " + std::string(origine) + perche +
                     ": VL2dump lo scrive accanto al documento, in " + log.destinazione();
  if (accanto) {
    accanto->detto = true;
    riga += " (e cos\xC3\xAC ogni altro log di questa cartella che non pu\xC3\xB2 stare accanto al suo file dati)";
  }
  console.scrivi(riga + "; non serve fare nulla\n");
}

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
  const Esito esito = VLM2_dumpa(sorgente.get(), documento.flusso(), log->flusso(), perche, sconosciuti, opzioni);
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
  Risultato r = metti(documento, *log, origine, destinazione, false);
  if (r.ok() && !altrove.empty()) diciDoveLog(origine, *log, altrove, console, accanto);
  return r;
}

// -e --po: the PO file of the data file's text, made in memory from its
// dump document, and the same log as the dump's.
Risultato dumpPo(const char* origine, const char* destinazione, Console& console, LogAccanto* accanto) {
  const std::string nomeLog = std::string(origine) + ".log";
  File sorgente;
  if (Risultato r = apriPerDump(origine, destinazione, nomeLog, sorgente); !r.ok()) return r;
  BloccoTesto blocco;
  Causa perche;
  if (caricaBloccoTesto(sorgente.get(), blocco, perche) != Esito::Ok) return {Esito::Lettura, origine, perche};
  sorgente.reset();

  std::string testoLog;
  std::vector<uint8_t> sconosciuti;
  const std::string documento = documentoDelBlocco(blocco, &testoLog, &sconosciuti);
  for (const uint8_t b : sconosciuti) console.stampa("Opcode sconoscito: %.2X\n", b);
  // The entries refer to the lines of the document -e writes for the same
  // data file, by the usual name: the data file's, with .txt.
  std::string nomeDati = nomeDi(origine), nomeDocumento = nomeDati;
  const size_t punto = nomeDocumento.rfind('.');
  if (punto != std::string::npos && punto > 0) nomeDocumento.resize(punto);
  nomeDocumento += ".txt";
  const std::string po = esportaPo(blocco, documento, nomeDati, nomeDocumento);

  FileNuovo file(destinazione);
  std::optional<FileNuovo> log;
  std::string altrove;
  if (Causa c = file.crea()) return {Esito::Apertura, destinazione, c};
  if (Risultato r = creaLog(log, origine, destinazione, altrove); !r.ok()) return r;
  errno = 0;
  if (std::fwrite(po.data(), 1, po.size(), file.flusso()) != po.size())
    return {Esito::ScritturaDocumento, destinazione, causaPosix(errno, false)};
  errno = 0;
  if (std::fwrite(testoLog.data(), 1, testoLog.size(), log->flusso()) != testoLog.size())
    return {Esito::ScritturaLog, log->destinazione(), causaPosix(errno, false)};
  Risultato r = metti(file, *log, origine, destinazione, true);
  if (r.ok() && !altrove.empty()) diciDoveLog(origine, *log, altrove, console, accanto);
  return r;
}

}  // namespace

Risultato comandoDump(const char* origine, const char* destinazione, Console& console, const OpzioniDump& opzioni,
                      LogAccanto* accanto) {
  return senzaMemoriaEsaurita([&] {
    return opzioni.po ? dumpPo(origine, destinazione, console, accanto)
                      : dump(origine, destinazione, console, opzioni, accanto);
  });
}

}  // namespace vl2dump
