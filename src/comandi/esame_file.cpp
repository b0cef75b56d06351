/*
 * Runs the translation checks on one file and words the lines about what an insert puts into the
 * game. riviFile works on a file already examined, taking its part of a folder run's results or
 * making a run of its own, while ingressoDelFile starts from raw text and only prepares the input
 * for such a run. Both pair the original's document with the translated text and supply a function
 * that turns a position into line and column, through the PO entries or a line map.
 */
#include "comandi/esame_file.h"

#include "comandi/comandi.h"
#include "comune/testo.h"
#include "po/esporta.h"
#include "verifica/mappa_righe.h"

namespace vl2dump {

namespace {

// For a PO file the figures of its entries, as translation tools count them.
void contiDelPo(ContiRevisione& conti, const ConteggioVoci& voci) {
  // An untranslated entry counts as text left as in the original, since that is what goes into the
  // game for it.
  conti.po = true;
  conti.tradotti = static_cast<unsigned long>(voci.tradotte);
  conti.fuzzy = static_cast<unsigned long>(voci.daRivedere);
  conti.comeOriginale = static_cast<unsigned long>(voci.daTradurre);
}

}  // namespace

void riviFile(EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni, const Revisione* cartella) {
  Esame& v = *c.esame;
  // A document with errors does not insert: its errors come first, and its
  // text is checked as a translation once they are mended.
  if (!v.dati.letto || !v.documento.dump || !v.confronto.appartiene || c.errori() > 0) return;
  if (cartella) {
    c.rivisto = cartella->di(nome);
  } else {
    // A PO file's import made the original's document already.
    const OriginaleRevisione originale = originaleRevisione(v.dati.blocco, !c.originale);
    // This view borrows from whichever object holds the document, so originale has to stay alive
    // while it is used.
    const std::string_view documento = c.originale ? std::string_view(c.originale->documento) : originale.documento;
    const LuogoDi luogo = [&](size_t pos) {
      if (c.po) {
        std::string chiave;
        const LuogoPo l = c.po->luogo(pos, chiave);
        return LuogoRevisione{l.riga, l.colonna};
      }
      const Posizione p = v.raccolta.righe()(pos);
      return LuogoRevisione{p.riga, p.colonna};
    };
    IngressoRevisione in = ingressoRevisione(nome, documento, originale, v.testo, luogo, opzioni);
    // Comes before the move below, after which in no longer holds the counts.
    if (c.po) contiDelPo(in.conti, c.po->voci);
    c.revisione.emplace(opzioni);
    c.revisione->aggiungi(std::move(in));
    c.revisione->chiudi();
    // Points into c.revisione, which holds just this one file, so it is valid only while that
    // object stays in place.
    c.rivisto = &c.revisione->file().front();
  }
  // The folder's results may have nothing for this name; no warning is added then.
  if (!c.rivisto) return;
  std::vector<std::pair<size_t, std::string>> avvisi;
  avvisi.reserve(c.rivisto->avvisi.size());
  for (const AvvisoRevisione& a : c.rivisto->avvisi) avvisi.emplace_back(a.pos, a.messaggio);
  v.raccolta.aggiungiAvvisi(avvisi);
}

std::optional<IngressoRevisione> ingressoDelFile(const std::string& nome, std::string_view testo, FILE* dat,
                                                 const OpzioniRevisione& opzioni) {
  DatiControllati dati = controllaDati(dat, false);
  if (dati.causa || !dati.letto) return std::nullopt;
  // Kinds are compared by address, which works because both calls return a reference to the same
  // table entry for the same kind.
  if (&tipoDelTesto(testo) == &voceTipo(TipoDocumento::Po)) {
    // The import needs the PO units and the original's document, which
    // the checks' own dump writes as the PO units' walk would.
    OriginaleRevisione originale = originaleRevisione(dati.blocco, true);
    DumpPo dump = dumpPerPo(dati.blocco, false, false);
    // The move empties originale.documento, so from here on the document is read from
    // dump.documento.
    dump.documento = std::move(originale.documento);
    const TraduzionePo t = traduzioneDaPo(testo, dump, legameBlocco(dati.blocco));
    IngressoRevisione in = ingressoRevisione(nome, dump.documento, originale, t.documento.testo, [&](size_t pos) {
      std::string chiave;
      const LuogoPo l = t.luogo(pos, chiave);
      return LuogoRevisione{l.riga, l.colonna};
    }, opzioni);
    contiDelPo(in.conti, t.voci);
    return in;
  }
  const Codifica codifica = rilevaCodifica(testo);
  const Conversione conversione = convertiDocumento(codifica, testo);
  // Windows-1252 text is used in place; otherwise the view refers to conversione, which must
  // outlive it. Positions, and the line map built on them, are those of this text and not of the
  // bytes read.
  const std::string_view tradotto = codifica == Codifica::Windows1252 ? testo : std::string_view(conversione.testo);
  const MappaRighe righe(tradotto);
  const OriginaleRevisione originale = originaleRevisione(dati.blocco, true);
  return ingressoRevisione(nome, originale.documento, originale, tradotto, [&](size_t pos) {
    const Posizione p = righe(pos);
    return LuogoRevisione{p.riga, p.colonna};
  }, opzioni);
}

std::string righeTraduzione(const std::string& nome, const CifreFile& c, bool cartella) {
  // Figures that were never taken would read as 0 stanzas out of 0, so nothing is said.
  if (!c.lette) return {};
  std::string s = (cartella ? "Traduzione nella cartella " : "Traduzione di ") + nome + ": " +
                  formatta("%lu %s su %lu con testo modificato", c.modificate, c.modificate == 1 ? "stanza" : "stanze",
                           c.stanze);
  if (c.po)
    s += ", voci: " + quanti(c.tradotte, "tradotta", "tradotte") +
         formatta(", %lu da rivedere (fuzzy), %lu da tradurre", c.daRivedere, c.daTradurre);
  s += "\n";
  // With 2 fuzzy and 1 untranslated entries originali is 3 and the plural sentence is used; with 1
  // and 0 it is the singular one. Files that are not PO leave both counts at 0 and get no such
  // line.
  if (const unsigned long originali = c.daRivedere + c.daTradurre; originali > 0)
    s += nome + ": " + quanti(originali, "voce", "voci") +
         formatta(" (%lu da rivedere, %lu da tradurre) ", c.daRivedere, c.daTradurre) +
         (originali == 1 ? "entra nel gioco nella lingua originale: traducila nel file PO (e togli il segno fuzzy se "
                           "l'hai rivista)"
                         : "entrano nel gioco nella lingua originale: traducile nel file PO (e togli il segno fuzzy a "
                           "quelle che hai rivisto)") +
         ", poi rifai il reinserimento\n";
  return s;
}

std::string rigaComandiCambiati(unsigned long n, bool cartella) {
  if (n == 0) return {};
  const std::string avviso = std::string(cartella ? "se i file dati vengono" : "se il file dati viene") +
                             " da una versione più nuova del gioco, rifai il dump e riporta la traduzione\n";
  // Verb and pronouns change with the number too, so one command has a sentence of its own. The
  // closing advice depends only on cartella: 1 command in a folder run still speaks of several
  // data files.
  if (n == 1)
    return std::string("1 comando ") + (cartella ? "dei documenti " : "del documento ") + "è" + " diverso da " +
           (cartella ? "quello dei file dati" : "quello del file dati") + " e viene scritto come " +
           (cartella ? "nel suo documento: " : "nel documento: ") + avviso;
  return std::to_string(n) + " comandi " + (cartella ? "dei documenti" : "del documento") +
         " sono diversi da quelli " + (cartella ? "dei file dati" : "del file dati") + " e vengono scritti come " +
         (cartella ? "nei documenti: " : "nel documento: ") + avviso;
}

}  // namespace vl2dump
