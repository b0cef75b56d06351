#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "comandi/comandi.h"
#include "comandi/controlli_file.h"
#include "common/console.h"
#include "common/platform.h"
#include "insert/documento.h"
#include "verifica/controllo.h"
#include "verifica/raccolta.h"
#include "verifica/utf8.h"

namespace {

Risultato verifica(const char* percorsoDoc, const char* percorsoDat, Console& console) {
  // The paths as the console shows them, for the messages.
  const std::string nomeDoc = piattaforma::perConsole(percorsoDoc);
  FILE* documento = nullptr;
  if (Risultato r = apriDocumentoEDati('v', percorsoDoc, percorsoDat, documento); !r.ok()) return r;

  Documento letto;
  const bool ok = VLM2_leggiDocumento(documento, letto);
  std::fclose(documento);
  if (!ok) return {Esito::Lettura, percorsoDoc};
  const std::string_view testo = letto.testo();

  // A BOM is told once; the document is then checked from just after it.
  const bool bom = testo.compare(0, 3, utf8::BOM) == 0;
  const size_t base = bom ? 3 : 0;
  RaccoltaProblemi v(testo);
  const EsitoDocumento doc = controllaDocumento(testo, base, v);
  v.chiudi(bom);
  const EsitoDati dati = controllaDati(percorsoDat);

  for (const Problema& p : v.problemi()) {
    const Posizione luogo = v.righe()(p.pos);
    console.stampa("%s:%lu:%lu: %s\n", nomeDoc.c_str(), static_cast<unsigned long>(luogo.riga),
                         static_cast<unsigned long>(luogo.colonna), p.messaggio.c_str());
  }
  for (const std::string& p : dati.problemi) console.stampa("%s\n", p.c_str());

  const size_t problemi = v.problemi().size() + dati.problemi.size();
  std::string blocco = "blocco di testo da ";
  blocco += dati.valido ? formato("%u", dati.dimBlocco) : std::string("?");
  blocco += " a ";
  blocco += doc.dump ? formato("%u byte", doc.dimBlocco) : std::string("? byte");
  if (dati.valido && doc.dump) {
    // The size change, signed, without a 64-bit format (the Windows console
    // runtime lacks it).
    const bool meno = doc.dimBlocco < dati.dimBlocco;
    const uint32_t differenza = meno ? dati.dimBlocco - doc.dimBlocco : doc.dimBlocco - dati.dimBlocco;
    blocco += formato(" (%c%lu)", meno ? '-' : '+', static_cast<unsigned long>(differenza));
  }
  const std::string stanze = quanti(doc.stanze, "stanza", "stanze");
  const std::string puntatori = quanti(static_cast<unsigned long>(v.numPuntatori()), "puntatore", "puntatori");
  const std::string esito =
      problemi == 0 ? "nessun problema" : quanti(static_cast<unsigned long>(problemi), "problema", "problemi");
  console.stampa("Verifica di %s: %s, %s, %s, %s\n", nomeDoc.c_str(), stanze.c_str(), puntatori.c_str(),
                       blocco.c_str(), esito.c_str());
  return problemi == 0 ? Esito::Verificato : Esito::ConProblemi;
}

}  // namespace

Risultato comandoVerifica(const char* documento, const char* dati, Console& console) {
  try {
    return verifica(documento, dati, console);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Esito::Memoria;
}
