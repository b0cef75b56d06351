#include "verifica/verifica.h"

#include <cstring>

#include "common/console.h"
#include "datafile/textblock.h"
#include "insert/puntatori.h"

Verifica::Verifica(std::string_view documento)
    : codifica(codifica::rileva(documento)),
      conversione(codifica::converti(codifica, documento)),
      testo(codifica == codifica::Codifica::Windows1252 ? documento : std::string_view(conversione.testo)),
      raccolta(testo, codifica == codifica::Codifica::Windows1252 ? nullptr : &conversione) {}

void verifica(Verifica& v, FILE* dat) {
  // The data file first: where its text block lies tells how much room the
  // new one needs around it to become the image -c writes.
  v.dati = controllaDati(dat);
  const IntestazioneDati& intestazione = v.dati.intestazione;
  const size_t prima = v.dati.valido ? intestazione.posBlocco : 0;
  const size_t dopo =
      v.dati.valido ? static_cast<size_t>(intestazione.dimFile - intestazione.posBlocco - intestazione.dimBlocco) : 0;
  v.documento = controllaDocumento(v.testo, 0, v.raccolta, prima, dopo);
  if (v.documento.dump) {
    v.confronto = confronta(v.raccolta, v.dati.letto ? &v.dati.impronta : nullptr, v.dati.blocco.area(),
                            v.documento.area.byte(), 0);
    // A root element whose count is not the document's: unless the data
    // file has that many stanzas, and the comparison has told which stanzas
    // the document lacks or has too many.
    const EsitoDocumento& d = v.documento;
    if (d.stanze != d.numStanze && !(v.confronto.fatto && v.confronto.stanzeDati == d.numStanze))
      v.raccolta.errore(0, formato("numStanze=\"%.4X\" dice %s, ma il documento ne ha %u", d.numStanze,
                                   quanti(d.numStanze, "stanza", "stanze").c_str(), d.stanze));
  }
  v.raccolta.chiudi();
}

Esito immagineInserita(Verifica& v, FILE* dat, std::span<const uint8_t>& immagine, Console& console) {
  EsitoDocumento& nuovo = v.documento;
  VLM2_aggiornaPtr(nuovo.area.byte(), nuovo.puntatori, console);
  // The header as the checks read it: the data file is not read twice.
  const IntestazioneDati& intestazione = v.dati.intestazione;
  if (!v.dati.valido) return Esito::Lettura;
  const size_t pos = intestazione.posBlocco;
  const size_t coda = static_cast<size_t>(intestazione.dimFile - pos - intestazione.dimBlocco);
  const size_t H = nuovo.dimTabella;
  // The checks encoded the area with the room this header asks for in front
  // of it (the data file's bytes before the text block, then the table).
  AreaDati& area = nuovo.area;
  area.garantisci(nuovo.dimArea + coda);
  const size_t nuovaDim = H + nuovo.dimArea;
  if (Esito r = completaImmagine(dat, intestazione, area.immagine(), nuovaDim); r != Esito::Ok) return r;
  immagine = {area.immagine(), pos + nuovaDim + coda};
  return Esito::Ok;
}

Esito immagineInserita(Verifica& v, FILE* dat, std::vector<uint8_t>& immagine, Console& console) {
  std::span<const uint8_t> fatta;
  const Esito r = immagineInserita(v, dat, fatta, console);
  if (r == Esito::Ok) immagine.assign(fatta.begin(), fatta.end());
  return r;
}

void stampaProblemi(const Verifica& v, const std::string& nomeDoc, Console& console) {
  unsigned long errori = 0, avvisi = 0;
  for (const Problema& p : v.raccolta.problemi()) {
    const Posizione luogo = v.raccolta.righe()(p.pos);
    console.stampa("%s:%lu:%lu: %s\n", nomeDoc.c_str(), static_cast<unsigned long>(luogo.riga),
                   static_cast<unsigned long>(luogo.colonna), p.messaggio.c_str());
    (p.gravita == Gravita::Errore ? errori : avvisi) += 1;
  }
  const unsigned long altriErrori = static_cast<unsigned long>(v.errori()) - errori;
  const unsigned long altriAvvisi = static_cast<unsigned long>(v.avvisi()) - avvisi;
  if (altriErrori + altriAvvisi == 0) return;
  std::string quali;
  if (altriErrori > 0) quali = quanti(altriErrori, "errore", "errori");
  if (altriAvvisi > 0) quali += (quali.empty() ? "" : " e ") + quanti(altriAvvisi, "avviso", "avvisi");
  console.stampa("%s: altri %lu problemi non mostrati (%s): correggi i primi e ricontrolla\n", nomeDoc.c_str(),
                 altriErrori + altriAvvisi, quali.c_str());
}

std::string riepilogo(const Verifica& v, const std::string& nomeDoc) {
  const EsitoDocumento& doc = v.documento;
  const EsitoDati& dati = v.dati;
  std::string blocco = "blocco di testo da ";
  const uint32_t vecchia = dati.intestazione.dimBlocco;
  blocco += dati.valido ? formato("%u", vecchia) : std::string("?");
  blocco += " a ";
  blocco += doc.dump ? formato("%u byte", doc.dimBlocco) : std::string("? byte");
  if (dati.valido && doc.dump) {
    // The size change, signed, without a 64-bit format (the Windows console
    // runtime lacks it).
    const bool meno = doc.dimBlocco < vecchia;
    const uint32_t differenza = meno ? vecchia - doc.dimBlocco : doc.dimBlocco - vecchia;
    blocco += formato(" (%c%lu)", meno ? '-' : '+', static_cast<unsigned long>(differenza));
  }
  // A document saved as UTF-8 says so; a Windows-1252 one, as the dump
  // writes it by default, needs no word.
  std::string s = "Verifica di " + nomeDoc;
  if (v.codifica != codifica::Codifica::Windows1252) s += std::string(" (") + codifica::nome(v.codifica) + ")";
  s += ": " + quanti(doc.stanze, "stanza", "stanze") + ", " +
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
