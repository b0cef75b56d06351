#include <cstdio>

#include "comandi/comandi.h"
#include "common/platform.h"
#include "insert/inserter.h"

Risultato comandoInserimento(const char* documento, const char* dati, Console& console) {
  FILE* sorgente = piattaforma::apriTesto(documento, false);
  if (!sorgente) return {Esito::Apertura, documento};
  FILE* dat = piattaforma::apriBinario(dati);
  if (!dat) {
    std::fclose(sorgente);
    return {Esito::Apertura, dati};
  }
  std::fclose(dat);  // only proves the data file can be opened
  const Esito esito = VLM2_inserisci(sorgente, dati, console);
  std::fclose(sorgente);
  // Every failure to read, and the rewrite's, names the document.
  return {esito, documento};
}
