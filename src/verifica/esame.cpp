#include "verifica/esame.h"

#include <algorithm>
#include <cstring>

#include "comune/testo.h"
#include "filedati/blocco_testo.h"
#include "inserimento/immagine.h"
#include "inserimento/puntatori.h"
#include "verifica/rilettura.h"

namespace vl2dump {

// The initialisers lean on the declaration order of the members: testo may view conversione.testo,
// and raccolta is built on testo. A Windows-1252 document is viewed in place, so the caller's
// buffer must outlive the Esame.
Esame::Esame(std::string_view documento)
    : codifica(rilevaCodifica(documento)),
      conversione(convertiDocumento(codifica, documento)),
      testo(codifica == Codifica::Windows1252 ? documento : std::string_view(conversione.testo)),
      raccolta(testo, codifica == Codifica::Windows1252 ? nullptr : &conversione) {}

Esame::Esame(std::string_view testo1252, GiaWindows1252)
    : codifica(Codifica::Windows1252), testo(testo1252), raccolta(testo) {}

// The encoding is set to Windows-1252, so the summary names none, yet the conversion still goes to
// the collection, which can then name a character that was lost by its code point.
Esame::Esame(Conversione convertito)
    : codifica(Codifica::Windows1252),
      conversione(std::move(convertito)),
      testo(conversione.testo),
      raccolta(testo, &conversione) {}

void esamina(Esame& v, FILE* dat, const PreparaArea& prepara) {
  // The data file first: the document is then compared with its own dump.
  esamina(v, dat ? controllaDati(dat) : DatiControllati{}, prepara);
}

void esamina(Esame& v, DatiControllati dati, const PreparaArea& prepara) {
  v.dati = std::move(dati);
  v.raccolta.riserva(v.dati.letto ? &v.dati.impronta : nullptr);
  // The encoder makes room for as many bytes as the document has
  // characters, a bound far above the new data area of an edited dump (with
  // 65,536 pointers, 4 MB for 0.5): with the data file read, twice its data
  // area and a little more, which only a translation twice as long as the
  // original outgrows (the area then grows, as it always could). Room that
  // is never touched costs nothing, but the buffers made after it would
  // start on fresh pages.
  // It takes the room laid out for it after the lists of the data file's
  // own dump when there is some (Impronta::dopoLeListe): the pages it
  // touches are then mostly theirs.
  PreparaArea ridotta;
  if (v.dati.letto) {
    const size_t limite = capacitaAreaNuova(v.dati.blocco);
    const PostoLista posto = v.dati.impronta.dopoLeListe;
    ridotta = [&prepara, limite, posto](size_t tabella, size_t capacita, PostoLista) {
      return prepara(tabella, std::min(capacita, limite), posto);
    };
  }
  v.documento = controllaDocumento(v.testo, v.raccolta, v.dati.letto ? ridotta : prepara);
  // What was written, read back as the game reads it.
  rileggiBlocco(v.raccolta, v.documento, v.dati.letto ? &v.dati : nullptr);
  if (v.documento.dump) {
    // The room the text block was read with held the pointer index of its
    // dump, made and gone with the dump: it is free for the comparison's
    // tables, on the large page the block lies on.
    const std::span<uint8_t> libero(v.dati.blocco.riserva(), v.dati.blocco.dimRiserva);
    v.confronto = confronta(v.raccolta, v.dati.letto ? &v.dati.impronta : nullptr, v.dati.blocco.area(),
                            v.documento.area.byte(), libero);
    // A root element whose count is not the document's: unless the data
    // file has that many stanzas, and the comparison has told which stanzas
    // the document lacks or has too many.
    const DocumentoCodificato& d = v.documento;
    if (d.stanze != d.numStanze && !(v.confronto.fatto && v.confronto.stanzeDati == d.numStanze))
      v.raccolta.errore(d.posRadice,
                        formatta("numStanze=\"%.4X\" dice %s, ma il documento ne ha %u: rimetti la prima riga com'era",
                                 d.numStanze,
                                 quanti(d.numStanze, "stanza", "stanze").c_str(), d.stanze));
  }
  v.raccolta.chiudi();
}

PreparaArea areaPerImmagine(const IntestazioneDati& intestazione) {
  return [intestazione](size_t tabella, size_t capacita, PostoLista posto) {
    return areaNellImmagine(intestazione, tabella, capacita, posto);
  };
}

Esito immagineInserita(Esame& v, FILE* dat, const IntestazioneDati& intestazione,
                       std::span<const uint8_t>& immagine) {
  DocumentoCodificato& nuovo = v.documento;
  VLM2_aggiornaPtr(nuovo.area.byte(), nuovo.puntatori);
  return completaNellImmagine(nuovo.area, nuovo.dimTabella, nuovo.dimArea, dat, intestazione, immagine);
}

std::vector<uint8_t> nuovoBlocco(const Esame& v) {
  const DocumentoCodificato& d = v.documento;
  if (!d.dump) return {};
  // The stanza table lies before area.byte(), where the data area starts, so the copy runs from
  // the table to the end of the data area.
  return std::vector<uint8_t>(d.tabella(), d.area.byte() + d.dimArea);
}

Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, std::vector<std::string>* problemi) {
  Esame v(testo, GiaWindows1252{});
  esamina(v, nullptr);
  // Before the copy below, which takes the slots as they stand.
  VLM2_aggiornaPtr(v.documento.area.byte(), v.documento.puntatori);
  blocco = nuovoBlocco(v);
  if (problemi)
    for (const Problema& p : v.raccolta.problemi()) {
      const Posizione luogo = v.raccolta.righe()(p.pos);
      problemi->push_back(formatta("%lu:%lu: %s", static_cast<unsigned long>(luogo.riga),
                                   static_cast<unsigned long>(luogo.colonna), p.messaggio.c_str()));
    }
  // A missing root element wins over an interruption, and the block is then empty. Ok can still
  // come with problems in the list.
  if (!v.documento.dump) return Esito::Versione;
  return v.documento.interrotto ? Esito::Fermato : Esito::Ok;
}

ProblemiDelFile problemiDelDocumento(const Esame& v) {
  ProblemiDelFile p;
  p.documento.reserve(v.raccolta.problemi().size());
  for (const Problema& q : v.raccolta.problemi()) {
    const Posizione luogo = v.raccolta.righe()(q.pos);
    p.documento.push_back({q.pos, q.ordine, luogo.riga, luogo.colonna, q.gravita, q.messaggio});
  }
  p.errori = v.errori();
  p.avvisi = v.avvisi();
  return p;
}

void ProblemiDelFile::aggiungiAvviso(size_t pos, size_t riga, size_t colonna, std::string testo) {
  // After every problem the check found: its own orders are below this.
  constexpr uint64_t DOPO = uint64_t{1} << 62;
  documento.push_back({pos, DOPO + avvisi, riga, colonna, Gravita::Avviso, std::move(testo)});
  ++avvisi;
}

std::string ProblemiDelFile::righe(const std::string& nome) const {
  const size_t MOSTRATI = RaccoltaProblemi::MOSTRATI;
  // The document's first MOSTRATI by place, then, with the file's own, the
  // first MOSTRATI by line and column; at one place the file's own come
  // first, and each group in the order found.
  std::vector<const RigaProblema*> doc;
  doc.reserve(documento.size());
  for (const RigaProblema& r : documento) doc.push_back(&r);
  const auto perPosto = [](const RigaProblema* a, const RigaProblema* b) {
    return a->pos != b->pos ? a->pos < b->pos : a->ordine < b->ordine;
  };
  const size_t tenuti = std::min(doc.size(), MOSTRATI);
  std::partial_sort(doc.begin(), doc.begin() + static_cast<ptrdiff_t>(tenuti), doc.end(), perPosto);
  doc.resize(tenuti);
  struct Voce {
    const RigaProblema* r;
    size_t ordine;
  };
  std::vector<Voce> tutte;
  tutte.reserve(propri.size() + doc.size());
  for (const RigaProblema& r : propri) tutte.push_back({&r, tutte.size()});
  for (const RigaProblema* r : doc) tutte.push_back({r, tutte.size()});
  const size_t mostrate = std::min(tutte.size(), MOSTRATI);
  std::partial_sort(tutte.begin(), tutte.begin() + static_cast<ptrdiff_t>(mostrate), tutte.end(),
                    [](const Voce& a, const Voce& b) {
                      if (a.r->riga != b.r->riga) return a.r->riga < b.r->riga;
                      return a.r->colonna != b.r->colonna ? a.r->colonna < b.r->colonna : a.ordine < b.ordine;
                    });
  tutte.resize(mostrate);
  std::string s;
  unsigned long e = 0, a = 0;
  for (const Voce& v : tutte) {
    s += formatta("%s:%lu:%lu: %s\n", nome.c_str(), static_cast<unsigned long>(v.r->riga),
                  static_cast<unsigned long>(v.r->colonna), v.r->testo.c_str());
    (v.r->gravita == Gravita::Errore ? e : a) += 1;
  }
  return s + altriProblemi(nome, static_cast<unsigned long>(errori) - e, static_cast<unsigned long>(avvisi) - a);
}

std::string altriProblemi(const std::string& nomeDoc, unsigned long altriErrori, unsigned long altriAvvisi) {
  if (altriErrori + altriAvvisi == 0) return {};
  std::string quali;
  if (altriErrori > 0) quali = quanti(altriErrori, "errore", "errori");
  if (altriAvvisi > 0) quali += (quali.empty() ? "" : " e ") + quanti(altriAvvisi, "avviso", "avvisi");
  const unsigned long altri = altriErrori + altriAvvisi;
  // From here on this string hides the function quanti, so the counts above have to be made first.
  const std::string quanti = altri == 1 ? std::string("1 altro problema non mostrato")
                                        : formatta("altri %lu problemi non mostrati", altri);
  return formatta("%s: %s (%s): correggi i primi e ricontrolla\n", nomeDoc.c_str(), quanti.c_str(), quali.c_str());
}

std::string riepilogo(const Esame& v, const std::string& nomeDoc, const AggiuntaRiepilogo& aggiunta) {
  const DocumentoCodificato& doc = v.documento;
  const DatiControllati& dati = v.dati;
  std::string blocco = "blocco di testo da ";
  const uint32_t vecchia = dati.intestazione.dimBlocco;
  blocco += dati.valido ? formatta("%u", vecchia) : std::string("?");
  blocco += " a ";
  blocco += doc.dump ? formatta("%u byte", doc.dimBlocco) : std::string("? byte");
  if (dati.valido && doc.dump) {
    // The size change, signed, without a 64-bit format (the Windows console
    // runtime lacks it).
    const bool meno = doc.dimBlocco < vecchia;
    // The smaller is taken from the larger because the sizes are unsigned: 1000 to 990 gives
    // (-10), and equal sizes give (+0).
    const uint32_t differenza = meno ? vecchia - doc.dimBlocco : doc.dimBlocco - vecchia;
    blocco += formatta(" (%c%lu)", meno ? '-' : '+', static_cast<unsigned long>(differenza));
  }
  // A document saved as UTF-8 says so; a Windows-1252 one, as the dump
  // writes it by default, needs no word.
  std::string s = "Verifica di " + nomeDoc;
  if (v.codifica != Codifica::Windows1252) s += std::string(" (") + nomeCodifica(v.codifica) + ")";
  s += ": " + quanti(doc.stanze, "stanza", "stanze") + ", " +
       quanti(static_cast<unsigned long>(v.raccolta.puntatori().size()), "puntatore", "puntatori") + ", " + blocco;
  // How far the translation has come: the stanzas whose text is no longer
  // the data file's.
  if (v.confronto.appartiene)
    s += formatta(", %u %s su %u con testo modificato", v.confronto.stanzeModificate,
                  v.confronto.stanzeModificate == 1 ? "stanza" : "stanze", v.confronto.stanzeDati);
  s += aggiunta.testo;
  const size_t errori = v.errori() + aggiunta.errori, avvisi = v.avvisi() + aggiunta.avvisi;
  if (errori == 0 && avvisi == 0) {
    s += ", nessun problema";
  } else {
    if (errori > 0) s += ", " + quanti(static_cast<unsigned long>(errori), "errore", "errori");
    if (avvisi > 0) s += ", " + quanti(static_cast<unsigned long>(avvisi), "avviso", "avvisi");
  }
  return s + "\n";
}

}  // namespace vl2dump
