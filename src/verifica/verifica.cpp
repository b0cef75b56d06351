#include "verifica/verifica.h"

#include "common/console.h"
#include "datafile/textblock.h"
#include "insert/puntatori.h"
#include "verifica/utf8.h"

void verifica(Verifica& v, std::string_view testo, FILE* dat, const std::string& nomeDat) {
  // A BOM is told once; the document is then checked from just after it.
  const bool bom = testo.compare(0, 3, utf8::BOM) == 0;
  const size_t base = bom ? 3 : 0;
  v.documento = controllaDocumento(testo, base, v.raccolta);
  v.dati = controllaDati(dat, nomeDat);
  if (v.documento.dump) v.confronto = confronta(v.raccolta, v.dati.letto ? &v.dati.impronta : nullptr, base);
  v.raccolta.chiudi(bom);
}

Esito immagineInserita(Verifica& v, FILE* dat, std::vector<uint8_t>& immagine, Console& console) {
  EsitoDocumento& nuovo = v.documento;
  VLM2_aggiornaPtr(nuovo.area, nuovo.puntatori, console);
  return leggiConNuovoBlocco(dat, {nuovo.tabella, nuovo.area}, immagine);
}

void stampaProblemi(const Verifica& v, const std::string& nomeDoc, Console& console) {
  for (const Problema& p : v.raccolta.problemi()) {
    const Posizione luogo = v.raccolta.righe()(p.pos);
    console.stampa("%s:%lu:%lu: %s\n", nomeDoc.c_str(), static_cast<unsigned long>(luogo.riga),
                   static_cast<unsigned long>(luogo.colonna), p.messaggio.c_str());
  }
  for (const std::string& p : v.dati.problemi) console.stampa("%s\n", p.c_str());
}

std::string riepilogo(const Verifica& v, const std::string& nomeDoc) {
  const EsitoDocumento& doc = v.documento;
  const EsitoDati& dati = v.dati;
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
  std::string s = "Verifica di " + nomeDoc + ": " + quanti(doc.stanze, "stanza", "stanze") + ", " +
                  quanti(static_cast<unsigned long>(v.raccolta.puntatori().size()), "puntatore", "puntatori") +
                  ", " + blocco;
  // How far the translation has come: the stanzas whose text is no longer
  // the data file's.
  if (v.confronto.appartiene)
    s += formato(", %u %s su %u con testo modificato", v.confronto.stanzeModificate,
                 v.confronto.stanzeModificate == 1 ? "stanza" : "stanze", v.confronto.stanzeDati);
  const size_t errori = v.errori(), avvisi = v.avvisi();
  if (errori == 0 && avvisi == 0) {
    s += ", nessun problema";
  } else {
    if (errori > 0) s += ", " + quanti(static_cast<unsigned long>(errori), "errore", "errori");
    if (avvisi > 0) s += ", " + quanti(static_cast<unsigned long>(avvisi), "avviso", "avvisi");
  }
  return s + "\n";
}
