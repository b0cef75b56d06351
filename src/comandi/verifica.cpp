#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "common/console.h"
#include "common/platform.h"
#include "insert/documento.h"
#include "verifica/verifica.h"

namespace {

Risultato verificaFile(const char* percorsoDoc, const char* percorsoDat, Console& console) {
  FILE* documento = nullptr;
  if (Risultato r = apriDocumentoEDati('v', percorsoDoc, percorsoDat, documento); !r.ok()) return r;
  FILE* dat = piattaforma::apriBinario(percorsoDat);
  if (!dat) {
    std::fclose(documento);
    return {Esito::Apertura, percorsoDat};
  }
  Documento letto;
  const bool ok = VLM2_leggiDocumento(documento, letto);
  std::fclose(documento);
  if (!ok) {
    std::fclose(dat);
    return {Esito::Lettura, percorsoDoc};
  }

  // The paths as the console shows them, for the messages.
  const std::string nomeDoc = piattaforma::perConsole(percorsoDoc);
  Verifica v(letto.testo());
  verifica(v, dat, piattaforma::perConsole(percorsoDat));
  std::fclose(dat);
  stampaProblemi(v, nomeDoc, console);
  console.scrivi(riepilogo(v, nomeDoc));
  return v.errori() == 0 ? Esito::Verificato : Esito::ConProblemi;
}

}  // namespace

Risultato comandoVerifica(const char* documento, const char* dati, Console& console) {
  try {
    return verificaFile(documento, dati, console);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Esito::Memoria;
}
