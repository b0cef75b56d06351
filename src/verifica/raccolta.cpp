#include "verifica/raccolta.h"

#include <algorithm>
#include <map>

#include "common/console.h"
#include "datafile/layout.h"
#include "verifica/consigli.h"
#include "verifica/utf8.h"

std::string quanti(unsigned long n, const char* uno, const char* molti) {
  return formato("%lu %s", n, n == 1 ? uno : molti);
}

bool RaccoltaProblemi::stanzaOltreLimite(size_t pos, const uint8_t* etichetta, uint32_t inizio) {
  aggiungi(pos, formato("la stanza %.2X%.2X inizierebbe a %u byte dall'inizio dell'area dati, oltre il limite di "
                          "%u",
                          etichetta[0], etichetta[1], inizio, layout::LIMITE_INIZIO - layout::UNITA_INIZIO));
  return false;
}

void RaccoltaProblemi::carattereNonValido(size_t pos, uint8_t c) {
  // Bytes of an accented letter saved as UTF-8 make one problem for the
  // whole document, told once at the end.
  if (pos < fineUtf8_) return;
  for (size_t s = pos + 1; s-- > 0 && pos - s < 4;) {
    const size_t n = utf8::sequenza(testo_, s);
    if (n > pos - s) {
      if (sequenzeUtf8_++ == 0) primaUtf8_ = s;
      fineUtf8_ = s + n;
      return;
    }
  }
  // The rest of an element that was not recognised, or the closing brace
  // of a {XX} code that was not, is the same problem.
  if (pos < silenzioFino_ && (c != '<' && c != '{')) return;
  if (c == '<') {
    const size_t fine = testo_.find_first_of(">\n", pos);
    silenzioFino_ = fine == std::string_view::npos || testo_[fine] == '\n' ? fine : fine + 1;
  } else if (c == '{') {
    silenzioFino_ = pos + 4;
  }
  std::string m = c >= 0x20 && c != 0x7F ? formato("carattere non valido '%c' (byte %.2X)", c, c)
                                         : formato("carattere non valido (byte %.2X)", c);
  if (const char* k = consiglio(c)) m += std::string(": ") + k;
  aggiungi(pos, std::move(m));
}

void RaccoltaProblemi::inizioStanzaNonValido(size_t pos) {
  // The place is the line where the stanza start should stand.
  const size_t luogo = pos + (pos < testo_.size() && testo_[pos] == '\n' ? 1 : 0);
  if (testo_.compare(luogo, 7, "<stanza") == 0)
    aggiungi(luogo, "inizio di stanza non valido: si scrive <stanza label=\"XXXX\"> con quattro cifre esadecimali");
  else
    aggiungi(luogo, "testo fuori dalle stanze: qui deve cominciare una stanza, <stanza label=\"XXXX\">");
}

void RaccoltaProblemi::stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) {
  std::string m = formato("la stanza %.2X%.2X non ha l'elemento di chiusura </stanza>", etichetta[0], etichetta[1]);
  if (fine < testo_.size())
    m += formato(" (va messo prima della riga %lu)", static_cast<unsigned long>(righe_(fine + 1).riga));
  else
    m += " (il documento finisce prima)";
  aggiungi(pos, std::move(m));
}

bool RaccoltaProblemi::riferimentoOltreLimite(size_t pos, uint16_t num, uint32_t bersaglio) {
  aggiungi(pos, formato("il riferimento <ref num=\"%.4X\"> cade a %u byte dall'inizio dell'area dati, oltre il "
                        "limite di %u dei puntatori",
                        num, bersaglio, layout::LIMITE_BERSAGLIO - 1));
  return false;
}

void RaccoltaProblemi::chiudi(bool bom) {
  std::map<uint16_t, size_t> primoPtr, primoRef;
  for (const Marca& e : puntatori_) primoPtr.emplace(e.num, e.pos);
  for (const Marca& e : riferimenti_) primoRef.emplace(e.num, e.pos);
  for (const Marca& e : puntatori_) {
    const size_t primo = primoPtr[e.num];
    if (primo != e.pos)
      aggiungi(e.pos, formato("un altro <ptr num=\"%.4X\"> si trova alla riga %lu: ogni puntatore ha un numero "
                              "suo",
                              e.num, static_cast<unsigned long>(righe_(primo).riga)));
    if (!primoRef.count(e.num))
      aggiungi(e.pos, formato("il puntatore <ptr num=\"%.4X\"> non ha un <ref> con lo stesso numero", e.num));
  }
  for (const Marca& e : riferimenti_) {
    const size_t primo = primoRef[e.num];
    if (primo != e.pos)
      aggiungi(e.pos, formato("un altro <ref num=\"%.4X\"> si trova alla riga %lu: il puntatore userebbe solo "
                              "l'ultimo",
                              e.num, static_cast<unsigned long>(righe_(primo).riga)));
    if (!primoPtr.count(e.num))
      aggiungi(e.pos, formato("il riferimento <ref num=\"%.4X\"> non ha un <ptr> con lo stesso numero", e.num));
  }

  if (bom || sequenzeUtf8_ > 0) {
    std::string come;
    if (bom) come = "inizia con il BOM";
    if (bom && sequenzeUtf8_ > 0) come += "; ";
    // The line is told at the BOM when there is one, else at the first
    // letter in UTF-8.
    std::string dove = "qui";
    if (bom) {
      const Posizione p = righe_(primaUtf8_);
      dove = formato("alla riga %lu, colonna %lu", static_cast<unsigned long>(p.riga),
                     static_cast<unsigned long>(p.colonna));
    }
    if (sequenzeUtf8_ == 1) come += "1 carattere scritto in UTF-8, " + dove;
    if (sequenzeUtf8_ > 1) come += formato("%lu caratteri scritti in UTF-8, il primo ", sequenzeUtf8_) + dove;
    aggiungi(bom ? 0 : primaUtf8_,
             "il documento sembra salvato in UTF-8 (" + come +
                 "): salvarlo di nuovo come Windows-1252 (\"ANSI\"), senza BOM, e ricontrollarlo");
  }
  std::stable_sort(problemi_.begin(), problemi_.end(),
                   [](const Problema& a, const Problema& b) { return a.pos < b.pos; });
}
