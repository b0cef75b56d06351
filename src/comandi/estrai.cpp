#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "comune/console.h"
#include "dump/dumpa.h"
#include "piattaforma/file.h"
#include "piattaforma/sostituzione.h"

namespace vl2dump {

// The document and the log are written to temporary files beside them and
// take their places only once both are complete and on disk: a dump that
// fails leaves an existing document and log as they were, and leaves no new
// file behind.
namespace {

Risultato dump(const char* origine, const char* destinazione, Console& console, const OpzioniDump& opzioni) {
  const std::string nomeLog = std::string(origine) + ".log";
  File sorgente;
  if (Risultato r = apriPerDump(origine, destinazione, nomeLog, sorgente); !r.ok()) return r;

  FileNuovo documento(destinazione), log(nomeLog);
  Risultato r;
  if (Causa c = documento.crea()) r = {Esito::Apertura, destinazione, c};
  else if (Causa c = log.crea()) r = {Esito::Apertura, nomeLog, c};
  if (!r.ok()) return r;

  errno = 0;
  Causa perche;
  std::vector<uint8_t> sconosciuti;
  const Esito esito = VLM2_dumpa(sorgente.get(), documento.flusso(), log.flusso(), perche, sconosciuti, opzioni);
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
      return {esito, nomeLog, scrittura};
    default:
      return esito;
  }
  if (Causa c = documento.chiudi()) return {Esito::ScritturaDocumento, destinazione, c};
  if (Causa c = log.chiudi()) return {Esito::ScritturaLog, nomeLog, c};
  // A document that a translator has edited is never replaced by a fresh
  // dump: that would wipe the translation.
  if (documentoModificato(documento.finale(), documento.temporaneo())) {
    Risultato r(Esito::DocumentoModificato, destinazione);
    r.altro = origine;
    return r;
  }
  // The log first: a failure then leaves the document, the file that
  // matters, untouched (and the old log put back).
  const EsitoCoppia messi = mettiInsieme(log, documento);
  if (messi.causa)
    return messi.principale ? Risultato{Esito::ScritturaDocumento, destinazione, messi.causa}
                            : Risultato{Esito::ScritturaLog, nomeLog, messi.causa};
  return Esito::Ok;
}

}  // namespace

Risultato comandoDump(const char* origine, const char* destinazione, Console& console, const OpzioniDump& opzioni) {
  try {
    return dump(origine, destinazione, console, opzioni);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Esito::Memoria;
}

}  // namespace vl2dump
