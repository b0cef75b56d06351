#include <cstdio>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "insert/inserter.h"

Risultato comandoInserimento(const char* documento, const char* dati, Console& console) {
  FILE* sorgente = nullptr;
  if (Risultato r = apriDocumentoEDati('c', documento, dati, sorgente); !r.ok()) return r;
  Causa causa;
  const Esito esito = VLM2_inserisci(sorgente, dati, console, &causa);
  std::fclose(sorgente);
  // The rewrite's failure names the data file; every other one the document.
  if (esito == Esito::Riscrittura) return {esito, dati, causa};
  return {esito, documento};
}
