#include <cstdio>
#include <new>
#include <stdexcept>
#include <span>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "common/console.h"
#include "common/platform.h"
#include "insert/documento.h"
#include "verifica/verifica.h"

namespace {

// The insert makes every check of -v first, through the same pipeline, and
// writes only a document with no error: its warnings are printed and the
// data file is replaced; its errors are printed, each at its line and
// column, and nothing is written.
Risultato inserisci(const char* percorsoDoc, const char* percorsoDat, Console& console) {
  Documento letto;
  FILE* dat = nullptr;
  if (Risultato r = leggiDocumentoEApriDati('c', percorsoDoc, percorsoDat, letto, dat); !r.ok()) return r;
  // Taken before the data file is read: a change while it is read shows at
  // the rewrite.
  piattaforma::IdentitaFile identita;
  if (!piattaforma::identita(dat, identita)) {
    std::fclose(dat);
    return {Esito::Lettura, percorsoDat};
  }

  Verifica v(letto.testo());
  verifica(v, dat);
  if (v.dati.causa) {
    std::fclose(dat);
    return {Esito::Lettura, percorsoDat, v.dati.causa};
  }
  if (!v.documento.dump) {
    std::fclose(dat);
    return {Esito::Versione, percorsoDoc};
  }
  stampaProblemi(v, percorsoDoc, console);
  if (v.errori() > 0) {
    std::fclose(dat);
    Risultato rifiuto(Esito::Rifiutato, percorsoDat);
    rifiuto.conteggio = static_cast<unsigned long>(v.errori());
    return rifiuto;
  }

  std::span<const uint8_t> immagine;
  const Esito r = immagineInserita(v, dat, immagine, console);
  std::fclose(dat);
  if (r != Esito::Ok) return {r, percorsoDat};
  if (Causa c = piattaforma::sostituisciFile(percorsoDat, immagine.data(), immagine.size(), identita))
    return {Esito::Riscrittura, percorsoDat, c};
  return Esito::Ok;
}

}  // namespace

Risultato comandoInserimento(const char* documento, const char* dati, Console& console) {
  try {
    return inserisci(documento, dati, console);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Esito::Memoria;
}
