#include "comandi/esame_file.h"

#include "comandi/comandi.h"
#include "comune/testo.h"

namespace vl2dump {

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
