#include "comandi/esame_file.h"

#include "comandi/comandi.h"
#include "comune/testo.h"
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

// The places of the file given: a PO file's own, for the document its
// translation made; a document's lines and columns.
LuogoDi luogoDi(const EsameDelFile& c) {
  if (c.po)
    return [&c](size_t pos, std::string* chiave) {
      std::string k;
      const LuogoPo l = c.po->luogo(pos, chiave ? *chiave : k);
      return LuogoRevisione{l.riga, l.colonna};
    };
  return [righe = ContaRighe(c.esame->testo)](size_t pos, std::string*) mutable {
    const Posizione p = righe(pos);
    return LuogoRevisione{p.riga, p.colonna};
  };
}

// A document the checks of the translation read: the dump of its data file,
// with no error (its errors come first, and its text is checked as a
// translation once they are mended).
bool daRivedere(const EsameDelFile& c) {
  const Esame& v = *c.esame;
  return v.dati.letto && v.documento.dump && v.confronto.appartiene && c.errori() == 0;
}

// The input of the checks of the translation from a file esaminaFile has
// examined: nothing for a document they do not read (see riviFile); in a
// folder run (`cartella`), from such a document, the original text of its
// data file, which the limits are learnt from.
std::optional<IngressoRevisione> ingressoDi(const EsameDelFile& c, const std::string& nome,
                                            const OpzioniRevisione& opzioni, bool cartella, bool limitiSempre) {
  const bool rivedere = daRivedere(c);
  if (!rivedere && !(cartella && c.esame->dati.letto)) return std::nullopt;
  IngressoRevisione in = ingressoRevisione(nome, *c.esame, luogoDi(c), opzioni, rivedere, limitiSempre);
  if (rivedere && c.po) contiDelPo(in.conti, c.po->voci);
  return in;
}

}  // namespace

void riviFile(EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni, bool limitiSempre) {
  if (!daRivedere(c)) return;
  c.revisione.emplace(opzioni);
  c.revisione->aggiungi(std::move(*ingressoDi(c, nome, opzioni, false, limitiSempre)));
  c.revisione->chiudi();
  c.rivisto = &c.revisione->file().front();
}

void sospendiFile(const EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni,
                  InSospeso& sospeso) {
  sospeso.problemi = c.problemi();
  sospeso.ingresso = ingressoDi(c, nome, opzioni, true, true);
  sospeso.rivisto = daRivedere(c);
}

void riprendiFile(InSospeso& sospeso, const Revisione& revisione, CifreFile& cifre) {
  if (!sospeso.rivisto) return;
  const RevisioneFile& f = revisione.file()[sospeso.numero];
  avvisiDellaRevisione(sospeso.problemi, f);
  cifre.avvisi += static_cast<unsigned long>(f.avvisi.size());
  cifre.rivisto = true;
  cifre.revisione = f.conti;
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
