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
  Documento letto;
  FILE* dat = nullptr;
  if (Risultato r = leggiDocumentoEApriDati('v', percorsoDoc, percorsoDat, letto, dat); !r.ok()) return r;

  const std::string nomeDoc = percorsoDoc;
  Verifica v(letto.testo());
  verifica(v, dat);
  std::fclose(dat);
  if (v.dati.causa) return {Esito::Lettura, percorsoDat, v.dati.causa};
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
