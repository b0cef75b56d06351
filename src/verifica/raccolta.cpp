#include "verifica/raccolta.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "comune/primi.h"
#include "comune/testo.h"
#include "filedati/disposizione.h"
#include "formato/elementi.h"
#include "verifica/consigli.h"

namespace vl2dump {

namespace {

// The fewest characters of the document an element of type `t` takes.
size_t minimo(Tipo t) {
  size_t m = SIZE_MAX;
  for (const Elemento& e : elementi)
    if (e.tipo == t) m = std::min(m, std::strlen(e.modello));
  return m;
}

// Document text quoted in a message (UTF-8): at most 60 characters, control
// characters and bytes Windows-1252 leaves undefined as "?".
std::string citazione(std::string_view t) {
  constexpr size_t MASSIMO = 60;
  std::string s;
  for (size_t i = 0; i < t.size() && i < MASSIMO; ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    const char32_t u = daWindows1252(c);
    char utf8[4];
    if (c < 0x20 || c == 0x7F || u == NESSUNO || (u >= 0x80 && u < 0xA0)) s += '?';
    else s.append(utf8, inUtf8(u, utf8));
  }
  if (t.size() > MASSIMO) s += "...";
  return s;
}

}  // namespace

RaccoltaProblemi::RaccoltaProblemi(std::string_view testo, const Conversione* conversione)
    : testo_(testo), righe_(testo), conversione_(conversione) {}

void RaccoltaProblemi::riserva(const Impronta* imp) {
  // Room for every element at once, so that the lists do not move while
  // they grow. As many as the document can hold is a bound far above what
  // it holds (a list of 131,072 ptr and ref elements had room for 160,000
  // of each, and 860,000 runs of text): reserved, not touched, but every
  // list then starts on pages of its own. The data file's own dump tells
  // how many the document has when it is that dump, edited: that many and
  // a few more, and a list that needs more still grows.
  const size_t n = testo_.size();
  size_t stanze = n / (std::strlen(STANZA_INIZIO) + std::strlen(STANZA_FINE)) + 1;
  size_t comandi = n / minimo(Tipo::Comando) + 1;
  size_t puntatori = n / minimo(Tipo::Puntatore) + 1;
  size_t riferimenti = n / minimo(Tipo::Riferimento) + 1;
  if (imp && imp->comandi.size() >= imp->puntatori.size() && imp->tagli.size() >= imp->comandi.size()) {
    const auto circa = [](size_t k, size_t limite) { return std::min(limite, k + k / 16 + 64); };
    stanze = circa(imp->stanze.size(), stanze);
    comandi = circa(imp->comandi.size() - imp->puntatori.size(), comandi);
    puntatori = circa(imp->puntatori.size(), puntatori);
    riferimenti = circa(imp->tagli.size() - imp->comandi.size(), riferimenti);
  }
  // All four lists in one block, and the encoder's tables of ptr elements
  // and of ref positions by number with them: with many elements each
  // would be a large buffer on pages of its own. The table by number,
  // which the encoder fills up to the highest number, before the lists with
  // room for a sixteenth more than the data file's dump has: the room they
  // leave untouched is then at the block's end, where it may spare a page.
  const size_t numeri = std::min(puntatori, size_t{UINT16_MAX} + 1);
  blocco_ = riservaInsieme(std::tie(stanze_, comandi_, refDelCodificatore_, ptrDelCodificatore_, puntatori_, riferimenti_),
                           {stanze, comandi, numeri, puntatori, puntatori, riferimenti});
}

namespace {

// The problem found first, by place (and, at one place, in the order found).
bool prima(const Problema& a, const Problema& b) { return a.pos != b.pos ? a.pos < b.pos : a.ordine < b.ordine; }

}  // namespace

void RaccoltaProblemi::aggiungi(size_t pos, Gravita g, std::string m) { aggiungi(pos, g, std::move(m), ordine_++); }

void RaccoltaProblemi::aggiungi(size_t pos, Gravita g, std::string m, uint64_t ordine) {
  (g == Gravita::Errore ? errori_ : avvisi_) += 1;
  tieniTraIPrimi(problemi_, Problema{pos, g, std::move(m), ordine}, MOSTRATI, prima);
}

bool RaccoltaProblemi::stanzaOltreLimite(size_t pos, const uint8_t* etichetta, uint32_t inizio) {
  oltreLimite_ = true;
  // The stanzas before must end by the last start allowed. Where they end is
  // the stanza before's end; without it (cut short), `inizio` is that end
  // rounded up to 8 bytes, so it is at least inizio - 7.
  const bool fineNota = !stanze_.empty() && stanze_.back().posFine != std::string_view::npos;
  const uint32_t fine = fineNota ? stanze_.back().fineDati : inizio - (UNITA_INIZIO - 1);
  const uint32_t almeno = fine - (LIMITE_INIZIO - UNITA_INIZIO);
  errore(pos, formatta("testo troppo lungo: la stanza %.2X%.2X comincerebbe oltre il limite del file dati; accorcia "
                       "di almeno %s le stanze prima di questa",
                       etichetta[0], etichetta[1], quanti(almeno, "carattere", "caratteri").c_str()));
  return false;
}

void RaccoltaProblemi::carattereNonValido(size_t pos, uint8_t c) {
  // A character of a UTF-8 document that Windows-1252 lacks, shown and
  // named by its code point (a console's code page may lack it too), or a
  // malformed sequence, named by its bytes.
  if (const ProblemaConversione* p = conversione_ && c == static_cast<uint8_t>(SOSTITUTO)
                                        ? conversione_->a(pos)
                                        : nullptr) {
    if (p->malformata()) {
      std::string byte;
      for (int i = 0; i < p->nByte; ++i) byte += formatta(i ? " %.2X" : "%.2X", p->byte[i]);
      errore(pos, std::string(conversione_->utf16 ? "sequenza UTF-16 non valida" : "sequenza UTF-8 non valida") +
                      " (byte " + byte + "): il carattere qui si " + "è" + " rovinato, va riscritto");
      return;
    }
    // An invisible or control character is only named.
    std::string m = "carattere ";
    if (p->carattere >= 0xA0) {
      char utf8[4];
      m += "'" + std::string(utf8, inUtf8(p->carattere, utf8)) + "' ";
    }
    m += formatta("(U+%.4lX), che il gioco non ha: ", static_cast<unsigned long>(p->carattere));
    const FormaVicina* f = formaVicina(p->carattere);
    m += f ? f->consiglio : "sostituiscilo con un carattere che il gioco ha (capitolo 8 della guida)";
    errore(pos, std::move(m));
    return;
  }
  // Bytes of an accented letter saved as UTF-8 make one problem for the
  // whole document, told once at the end.
  if (pos < fineUtf8_) return;
  for (size_t s = pos + 1; s-- > 0 && pos - s < 4;) {
    const size_t n = sequenzaUtf8(testo_, s);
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
    const size_t fine = chiusuraDa(pos);
    silenzioFino_ = fine == std::string_view::npos || testo_[fine] == '\n' ? fine : fine + 1;
  } else if (c == '{') {
    silenzioFino_ = pos + 4;
  }
  if (!daTenere(pos)) {
    ++errori_;  // counted, never shown: no message to make
    return;
  }
  // A "<" that a name follows, closed by a ">" on its line: a command the
  // game does not have, or one whose name or digits were changed.
  if (c == '<' && silenzioFino_ != std::string_view::npos && testo_[silenzioFino_ - 1] == '>') {
    const size_t i = pos + 1 + (testo_[pos + 1] == '/' ? 1 : 0);
    const unsigned char l = static_cast<unsigned char>(testo_[i]);
    if ((l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z')) {
      errore(pos, "comando non riconosciuto: " + citazione(testo_.substr(pos, silenzioFino_ - pos)) +
                      " (ricopialo com'era nel dump); per scrivere < nel testo usa <;");
      return;
    }
  }
  // The character quoted as the messages are written, in UTF-8 (the
  // console shows it in its own code page); a control character or a byte
  // Windows-1252 leaves undefined only by its number.
  const char32_t u = daWindows1252(c);
  std::string m;
  if (c >= 0x20 && c != 0x7F && u != NESSUNO && !(u >= 0x80 && u < 0xA0)) {
    char utf8[4];
    m = "carattere non valido '" + std::string(utf8, inUtf8(u, utf8)) + formatta("' (byte %.2X)", c);
  } else {
    m = formatta("carattere non valido (byte %.2X)", c);
  }
  if (const char* k = consiglio(c)) m += std::string(": ") + k;
  errore(pos, std::move(m));
}

size_t RaccoltaProblemi::chiusuraDa(size_t pos) {
  if (pos < chiusuraCercataDa_ || pos > chiusura_) {
    chiusuraCercataDa_ = pos;
    chiusura_ = testo_.find_first_of(">\n", pos);
  }
  return chiusura_;
}

bool RaccoltaProblemi::elementoFuoriRiga(size_t pos, size_t n) {
  // A stanza's start and end have no text after them on their line.
  const std::string_view e = testo_.substr(pos, n);
  const bool diStanza = e.starts_with("<stanza") || e.starts_with("</stanza");
  errore(pos, std::string(e) + " deve stare all'inizio di una riga" +
                  (diStanza ? "" : " (il suo testo può seguirlo sulla stessa riga)") +
                  ": vai a capo prima del \"<\"");
  return true;
}

void RaccoltaProblemi::inizioStanzaNonValido(size_t pos) {
  // The place is the line where the stanza start should stand.
  const size_t luogo = pos + (pos < testo_.size() && testo_[pos] == '\n' ? 1 : 0);
  if (testo_.compare(luogo, 7, "<stanza") == 0) {
    errore(luogo, "inizio di stanza non valido: si scrive <stanza label=\"XXXX\"> con quattro cifre da 0 a 9 o "
                  "lettere da A a F");
    return;
  }
  // Spaces or tabs at the end of the line of </stanza> (or of the root
  // start), which an editor does not show: named for what they are.
  size_t fine = luogo, spazi = 0;
  for (; fine < testo_.size() && (testo_[fine] == ' ' || testo_[fine] == '\t'); ++fine) spazi += testo_[fine] == ' ';
  const size_t inizioRiga = luogo == 0 ? 0 : testo_.rfind('\n', luogo - 1) + 1;
  const std::string_view prima = testo_.substr(inizioRiga, luogo - inizioRiga);
  const std::string_view elemento = prima.starts_with("<velmoraDump") ? "<velmoraDump ...>" : prima;
  if (fine > luogo && (fine == testo_.size() || testo_[fine] == '\n') &&
      (prima == "</stanza>" || elemento != prima)) {
    const size_t n = fine - luogo;
    const std::string cosa = spazi == n   ? (n == 1 ? std::string("uno spazio") : formatta("%lu spazi", static_cast<unsigned long>(n)))
                             : spazi == 0 ? (n == 1 ? std::string("una tabulazione") : formatta("%lu tabulazioni", static_cast<unsigned long>(n)))
                                          : formatta("%lu spazi e tabulazioni", static_cast<unsigned long>(n));
    const char* togli = n == 1 ? (spazi ? "toglilo" : "toglila") : (spazi ? "toglili" : "togliele");
    errore(luogo, formatta("%s dopo %s: %s, dopo %s la riga finisce", cosa.c_str(), std::string(elemento).c_str(),
                           togli, std::string(elemento).c_str()));
    return;
  }
  errore(luogo, "testo fuori dalle stanze: qui deve cominciare una stanza, <stanza label=\"XXXX\">; togli questo "
                "testo o rimetti com'era la riga <stanza ...>");
}

void RaccoltaProblemi::stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) {
  std::string m = formatta("la stanza %.2X%.2X non ha il comando di chiusura </stanza>", etichetta[0], etichetta[1]);
  if (fine < testo_.size())
    m += formatta(" (rimettilo prima della riga %lu)", static_cast<unsigned long>(righe_(fine + 1).riga));
  else
    m += " (il documento finisce prima)";
  errore(pos, std::move(m));
}

bool RaccoltaProblemi::riferimentoOltreLimite(size_t pos, uint8_t tipo, uint16_t num, uint32_t bersaglio) {
  oltreLimite_ = true;
  // Its place among the problems at one place is the one it was found in.
  riferimentiOltreLimite_.push_back({pos, ordine_++, bersaglio, num, tipo});
  return false;
}

void RaccoltaProblemi::chiudi() {
  if (!scartaOltreLimite_)
    for (const OltreLimite& r : riferimentiOltreLimite_)
      aggiungi(r.pos, Gravita::Errore,
               formatta("testo troppo lungo: <ref type=\"%.2X\" num=\"%.4X\"/> cadrebbe oltre il limite dei "
                        "puntatori; accorcia di almeno %s il testo prima di questo <ref>, in questa stanza o in "
                        "quelle prima",
                        r.tipo, r.num, quanti(r.bersaglio - (LIMITE_BERSAGLIO - 1), "carattere", "caratteri").c_str()),
               r.ordine);
  // Letters in UTF-8 in a document read as Windows-1252: it has no BOM, and
  // some character of it is not one of Windows-1252's (or it would have been
  // read as UTF-8). One problem for the whole document, at the first letter.
  if (sequenzeUtf8_ > 0) {
    const std::string quanti = sequenzeUtf8_ == 1
                                   ? std::string("1 carattere scritto in UTF-8, qui")
                                   : formatta("%lu caratteri scritti in UTF-8, il primo qui", sequenzeUtf8_);
    errore(primaUtf8_, "il documento sembra salvato in UTF-8 senza BOM (" + quanti +
                           "): salvalo come UTF-8 con BOM (nel Blocco note: File, Salva con nome, Codifica) e "
                           "ricontrollalo");
  }
  std::sort_heap(problemi_.begin(), problemi_.end(), prima);
}

void RaccoltaProblemi::stanza(size_t pos, const uint8_t* etichetta, uint32_t inizio) {
  if (stanzaAperta_) fissaFini();
  StanzaDoc s;
  s.pos = pos;
  s.etichetta[0] = etichetta[0];
  s.etichetta[1] = etichetta[1];
  s.etichettaNota = !etichettaIgnota_;
  etichettaIgnota_ = false;
  s.inizioDati = s.fineDati = inizio;
  s.primoComando = s.fineComandi = static_cast<uint32_t>(comandi_.size());
  s.primoPuntatore = s.finePuntatori = static_cast<uint32_t>(puntatori_.size());
  stanzaCorrente_ = static_cast<uint32_t>(stanze_.size());
  stanze_.push_back(s);
  stanzaAperta_ = true;
}

void RaccoltaProblemi::puntatore(size_t pos, uint8_t tipo, uint16_t num, uint32_t slot) {
  aggiungiInLista(puntatori_, Marca{pos, tipo, num, stanzaCorrente_, slot - 2});
}

void RaccoltaProblemi::riferimento(size_t pos, uint8_t tipo, uint16_t num, uint32_t bersaglio) {
  aggiungiInLista(riferimenti_, Marca{pos, tipo, num, stanzaCorrente_, bersaglio});
}

void RaccoltaProblemi::comando(size_t pos, uint8_t elemento, const uint8_t* operandi, uint32_t inizio) {
  const Elemento& e = elementi[elemento];
  ComandoDoc c{};
  c.pos = pos;
  c.inizio = inizio;
  c.comando.elemento = elemento;
  c.comando.n = static_cast<uint8_t>(e.nCodice + e.nOperandi);
  std::memcpy(c.comando.byte, e.codice, e.nCodice);
  std::memcpy(c.comando.byte + e.nCodice, operandi, e.nOperandi);
  aggiungiInLista(comandi_, c);
}

void RaccoltaProblemi::fineStanza(size_t pos, uint32_t fineDati) {
  stanze_.back().posFine = pos;
  stanze_.back().fineDati = fineDati;
}

void RaccoltaProblemi::fissaFini() {
  StanzaDoc& s = stanze_.back();
  s.fineComandi = static_cast<uint32_t>(comandi_.size());
  s.finePuntatori = static_cast<uint32_t>(puntatori_.size());
}

void RaccoltaProblemi::chiudiStanza() {
  if (!stanzaAperta_) return;
  stanzaAperta_ = false;
  fissaFini();
}

void RaccoltaProblemi::trattiDi(uint32_t i, std::vector<Tratto>& tratti) const {
  tratti.clear();
  const StanzaDoc& s = stanze_[i];
  if (s.posFine == std::string_view::npos) return;
  // The text bytes are the stanza's bytes less those of its commands and
  // pointers, which the encoder met in the order of their offsets: the runs
  // between them.
  // The lists read through locals: a store into the runs could otherwise be
  // taken to change them, and force their reload at every step.
  const ComandoDoc* const comandi = comandi_.data();
  const Marca* const puntatori = puntatori_.data();
  const uint32_t fineComandi = s.fineComandi, finePuntatori = s.finePuntatori, fineDati = s.fineDati;
  // The encoder wrote the commands and pointers one after the other, each
  // with bytes of its own: the runs are the gaps between them, then the rest
  // up to the stanza's end, found element by element.
  uint32_t dopo = s.inizioDati;
  bool inOrdine = true;
  for (ElementiScritti e(comandi_, puntatori_, s); !e.finiti();) {
    const ElementoScritto x = e.prossimo();
    if (x.inizio < dopo || x.inizio >= fineDati) {
      inOrdine = false;
      break;
    }
    if (x.inizio > dopo) tratti.push_back({dopo, x.inizio - dopo});
    dopo = x.inizio + x.n;
  }
  if (inOrdine) {
    if (dopo < fineDati) tratti.push_back({dopo, fineDati - dopo});
    return;
  }
  // Elements out of that order (no encoding leaves them so): found byte by
  // byte, from the stanza's start again.
  tratti.clear();
  uint32_t c = s.primoComando, p = s.primoPuntatore;
  for (uint32_t pos = s.inizioDati; pos < fineDati;) {
    const uint32_t pc = c < fineComandi ? comandi[c].inizio : UINT32_MAX;
    const uint32_t pp = p < finePuntatori ? puntatori[p].dati : UINT32_MAX;
    if (pc == pos) {
      pos += comandi[c++].comando.n;
    } else if (pp == pos) {
      pos += elementi[el::PTR].lunghezza();
      ++p;
    } else {
      uint32_t fine = fineDati;
      if (pc > pos) fine = std::min(fine, pc);
      if (pp > pos) fine = std::min(fine, pp);
      tratti.push_back({pos, fine - pos});
      pos = fine;
    }
  }
}

}  // namespace vl2dump
