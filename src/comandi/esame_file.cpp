#include "comandi/esame_file.h"

#include "comandi/comandi.h"
#include "comune/testo.h"

#include "formato/po.h"
#include "po/esporta.h"
#include "po/resoconto.h"

namespace vl2dump {

void esaminaFile(EsameDelFile& c, std::string_view testo, FILE* dat, const PreparaArea& prepara) {
  if (!pareFilePo(testo)) {
    c.esame.emplace(testo);
    esamina(*c.esame, dat, prepara);
    return;
  }
  EsitoDati dati = controllaDati(dat);
  if (dati.causa || !dati.letto) {
    // Nothing to make the document from: the run stops at the data file.
    c.esame.emplace(std::string_view{});
    c.esame->dati = std::move(dati);
    return;
  }
  c.po = traduzioneDaPo(testo, dumpPerPo(dati.blocco, true, false), legameBlocco(dati.blocco));
  c.esame.emplace(std::move(c.po->documento));
  esamina(*c.esame, std::move(dati), prepara);
}

std::string EsameDelFile::righe(const std::string& nome) const {
  return po ? righeProblemiPo(*esame, *po, nome) : righeProblemi(*esame, nome);
}

std::string EsameDelFile::riepilogo(const std::string& nome) const {
  return vl2dump::riepilogo(*esame, nome, po ? aggiuntaPo(*po) : AggiuntaRiepilogo{});
}

size_t EsameDelFile::errori() const { return po ? erroriPo(*esame, *po) : esame->errori(); }

size_t EsameDelFile::avvisi() const { return esame->avvisi() + (po ? aggiuntaPo(*po).avvisi : 0); }

std::string righeTraduzione(const std::string& nome, const CifreFile& c, bool cartella) {
  if (!c.lette) return {};
  std::string s = (cartella ? "Traduzione nella cartella " : "Traduzione di ") + nome + ": " +
                  formatta("%lu %s su %lu con testo modificato", c.modificate, c.modificate == 1 ? "stanza" : "stanze",
                           c.stanze);
  if (c.po)
    s += ", voci: " + quanti(c.tradotte, "tradotta", "tradotte") +
         formatta(", %lu da rivedere (fuzzy), %lu da tradurre", c.daRivedere, c.daTradurre);
  s += "\n";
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
                             " da una versione pi\xC3\xB9 nuova del gioco, rifai il dump e riporta la traduzione\n";
  if (n == 1)
    return std::string("1 comando ") + (cartella ? "dei documenti " : "del documento ") + E_GRAVE + " diverso da " +
           (cartella ? "quello dei file dati" : "quello del file dati") + " e viene scritto come " +
           (cartella ? "nel suo documento: " : "nel documento: ") + avviso;
  return std::to_string(n) + " comandi " + (cartella ? "dei documenti" : "del documento") +
         " sono diversi da quelli " + (cartella ? "dei file dati" : "del file dati") + " e vengono scritti come " +
         (cartella ? "nei documenti: " : "nel documento: ") + avviso;
}

}  // namespace vl2dump
