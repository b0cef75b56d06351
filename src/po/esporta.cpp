#include "po/esporta.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "dump/dumpa.h"
#include "formato/sintassi_po.h"
#include "comune/versione.h"
#include "inserimento/documento.h"
#include "po/unita.h"

namespace vl2dump {

std::string legameBlocco(const BloccoTesto& blocco) {
  uint64_t h = 0xcbf29ce484222325u;
  const uint8_t* b = blocco.inizio();
  for (uint32_t i = 0; i < blocco.dim(); ++i) h = (h ^ b[i]) * 0x100000001b3u;
  char s[40];
  std::snprintf(s, sizeof s, "%lu %016" PRIx64, static_cast<unsigned long>(blocco.dim()), h);
  return s;
}

LegamiPo legamiDelFile(const FilePo& file) {
  LegamiPo l;
  l.campo = campoIntestazionePo(file, CAMPO_LEGAME);
  const auto it = std::find_if(file.voci.begin(), file.voci.end(), [](const VocePo& v) { return v.intestazione(); });
  if (it == file.voci.end()) return l;
  // The two words after the field's name: its size and its hash, whatever
  // the comment has around them. Babel wraps a long comment line, perhaps
  // right there: the lines are read as one.
  std::string commento;
  for (const std::string& c : it->commenti) commento.append(c).append(" ");
  const std::string nome = std::string(CAMPO_LEGAME) + ":";
  const size_t p = commento.find(nome);
  if (p == std::string::npos) return l;
  std::string_view resto = std::string_view(commento).substr(p + nome.size());
  const auto parola = [&resto] {
    while (!resto.empty() && resto.front() == ' ') resto.remove_prefix(1);
    size_t n = 0;
    while (n < resto.size() && std::isalnum(static_cast<unsigned char>(resto[n]))) ++n;
    const std::string_view w = resto.substr(0, n);
    resto.remove_prefix(n);
    return w;
  };
  const std::string_view dim = parola(), hash = parola();
  if (!dim.empty() && !hash.empty()) l.commento = std::string(dim) + " " + std::string(hash);
  return l;
}

std::string documentoDelBlocco(const BloccoTesto& blocco, std::string* log, std::vector<uint8_t>* sconosciuti) {
  std::string documento, testoLog;
  // A dump into memory cannot fail.
  (void)VLM2_dumpaBlocco(blocco, documento, testoLog, {}, sconosciuti);
  if (log) *log = std::move(testoLog);
  VLM2_normalizzaFineRiga(documento);
  return documento;
}

std::string esportaPo(const BloccoTesto& blocco, std::string_view nomeDati, std::string_view nomeDocumento) {
  return esportaPo(blocco, dumpPerPo(blocco, false, true).unita, nomeDati, nomeDocumento);
}

std::string esportaPo(const BloccoTesto& blocco, const std::vector<UnitaPo>& unita, std::string_view nomeDati,
                      std::string_view nomeDocumento) {
  // The entries are written one at a time, as scriviFilePo writes them (a
  // blank line between two): a whole game's file need not hold them all.
  // Room for all of it at once (growing the string would copy it): each
  // entry's comments and keywords, and its text twice, with room for escapes.
  size_t stima = 2048;
  for (const UnitaPo& u : unita) {
    stima += 256 + u.ritratto.size() + u.elementoPrima.size() + u.chiave.size() + u.testo.size() * 5 / 2;
    for (const std::string& s : u.salti) stima += 32 + s.size();
  }
  std::string po;
  po.reserve(stima);
  const std::string legame = legameBlocco(blocco);
  // The fields msgfmt -c asks for, with the values a new template has until
  // the team fills them in, but the language: an empty one stops Babel (and
  // pybabel, and the tools built on it), and the game's translators write
  // Italian.
  po += scriviVocePo(intestazionePo({{"Project-Id-Version", "Velmora 2 " + std::string(nomeDati)},
                                     {"PO-Revision-Date", "YEAR-MO-DA HO:MI+ZONE"},
                                     {"Last-Translator", "FULL NAME <EMAIL@ADDRESS>"},
                                     {"Language-Team", "LANGUAGE <LL@li.org>"},
                                     {"Language", "it"},
                                     {"MIME-Version", "1.0"},
                                     {"Content-Type", "text/plain; charset=UTF-8"},
                                     {"Content-Transfer-Encoding", "8bit"},
                                     {"X-Generator", "VL2dump " VL2DUMP_VERSIONE},
                                     {std::string(CAMPO_LEGAME), legame}},
                                    {"Testo di " + std::string(nomeDati) + " da tradurre (estratto con VL2dump). " +
                                     std::string(CAMPO_LEGAME) + ": " + legame}));
  const std::string riferimento = std::string(nomeDocumento) + ":";
  // One entry, filled again for every unit: its strings and lists keep
  // their room from one unit to the next.
  VocePo v;
  v.riferimenti.resize(1);
  v.flag.assign(1, "no-wrap");
  v.msgctxt = stringaPo("");
  v.msgid = stringaPo("");
  v.msgstr = stringaPo("");
  size_t n = 0;
  const auto estratto = [&](std::string_view a, std::string_view b) {
    if (n == v.estratti.size()) v.estratti.emplace_back();
    v.estratti[n].assign(a).append(b);
    ++n;
  };
  for (const UnitaPo& u : unita) {
    n = 0;
    if (!u.ritratto.empty()) estratto("ritratto ", u.ritratto);
    for (const std::string& s : u.salti) estratto("qui arriva un salto: ", s);
    if (!u.elementoPrima.empty()) estratto("dopo ", u.elementoPrima);
    estratto("lunghezza originale: ", std::to_string(u.byte));
    v.estratti[n - 1] += " byte";
    v.estratti.resize(n);
    v.riferimenti[0].assign(riferimento).append(std::to_string(u.riga));
    v.msgctxt.testo = u.chiave;
    v.msgid.testo = u.testo;
    po += '\n';
    aggiungiVocePo(po, v);
  }
  return po;
}

}  // namespace vl2dump
