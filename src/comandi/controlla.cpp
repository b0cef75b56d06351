#include <new>
#include <stdexcept>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "comune/console.h"
#include "verifica/esame.h"

namespace vl2dump {

namespace {

Risultato verificaFile(const char* percorsoDoc, const char* percorsoDat, Console& console, CifreFile* cifre) {
  DocumentoEDati letti;
  if (Risultato r = leggiDocumentoEApriDati(Comando::Verifica, percorsoDoc, percorsoDat, letti); !r.ok()) return r;
  Esame v(letti.documento.testo());
  esamina(v, letti.dati.get());
  if (v.dati.causa) return {Esito::Lettura, percorsoDat, v.dati.causa};
  console.scrivi(righeProblemi(v, percorsoDoc));
  if (cifre) *cifre = cifreDi(v);
  else console.scrivi(riepilogo(v, percorsoDoc));
  return v.errori() == 0 ? Esito::Verificato : Esito::ConProblemi;
}

}  // namespace

CifreFile cifreDi(const Esame& v) {
  CifreFile c;
  c.stanze = v.documento.stanze;
  c.modificate = v.confronto.appartiene ? v.confronto.stanzeModificate : 0;
  c.errori = static_cast<unsigned long>(v.errori());
  c.avvisi = static_cast<unsigned long>(v.avvisi());
  c.lette = true;
  return c;
}

Risultato comandoVerifica(const char* documento, const char* dati, Console& console, CifreFile* cifre) {
  try {
    return verificaFile(documento, dati, console, cifre);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Esito::Memoria;
}

}  // namespace vl2dump
