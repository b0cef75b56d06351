#include <new>
#include <stdexcept>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "comune/console.h"
#include "comandi/esame_file.h"

namespace vl2dump {

namespace {

Risultato verificaFile(const char* percorsoDoc, const char* percorsoDat, Console& console) {
  DocumentoEDati letti;
  if (Risultato r = leggiDocumentoEApriDati(Comando::Verifica, percorsoDoc, percorsoDat, letti); !r.ok()) return r;
  EsameDelFile v;
  esaminaFile(v, letti.documento.testo(), letti.dati.get());
  if (v.esame->dati.causa) return {Esito::Lettura, percorsoDat, v.esame->dati.causa};
  console.scrivi(v.righe(percorsoDoc));
  console.scrivi(v.riepilogo(percorsoDoc));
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

}  // namespace vl2dump
