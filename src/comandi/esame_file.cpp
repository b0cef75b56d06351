#include "comandi/esame_file.h"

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
  c.po = traduzioneDaPo(testo, documentoDelBlocco(dati.blocco), legameBlocco(dati.blocco));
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

}  // namespace vl2dump
