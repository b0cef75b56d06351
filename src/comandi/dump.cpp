/*
 * Opens the data file, the document and the log in that order, has VLM2_dumpa fill the last two,
 * then closes all three and pairs a failure with the path to report.
 */
#include <cstdio>
#include <string>

#include "comandi/comandi.h"
#include "common/platform.h"
#include "dump/dumper.h"

Risultato comandoDump(const char* origine, const char* destinazione, Console& console, const OpzioniDump& opzioni) {
  FILE* sorgente = piattaforma::apriBinario(origine);
  if (!sorgente) return {Esito::Apertura, origine};
  FILE* documento = piattaforma::apriTesto(destinazione, true);
  if (!documento) {
    // Plain FILE pointers do not close themselves, so an early return closes whatever was opened
    // before it.
    std::fclose(sorgente);
    return {Esito::Apertura, destinazione};
  }
  const std::string nomeLog = std::string(origine) + ".log";
  FILE* log = piattaforma::apriTesto(nomeLog.c_str(), true);
  if (!log) {
    std::fclose(documento);
    std::fclose(sorgente);
    return {Esito::Apertura, nomeLog};
  }
  const Esito esito = VLM2_dumpa(sorgente, documento, log, console, opzioni);
  std::fclose(log);
  std::fclose(documento);
  std::fclose(sorgente);
  // Other results, success included, go back without a path.
  switch (esito) {
    case Esito::Lettura:
    case Esito::Versione:
      return {esito, origine};
    case Esito::ScritturaDocumento:
    case Esito::ScritturaLog:  // named by the destination too
      return {esito, destinazione};
    default:
      return esito;
  }
}
