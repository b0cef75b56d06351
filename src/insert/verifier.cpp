#include "insert/verifier.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/result.h"
#include "datafile/bytes.h"
#include "datafile/layout.h"
#include "dump/elements.h"
#include "insert/diagnostica.h"
#include "insert/encoder.h"
#include "insert/inserter.h"
#include "insert/matcher.h"

namespace {

std::string formato(const char* f, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string formato(const char* f, ...) {
  va_list a;
  va_start(a, f);
  va_list b;
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, f, a);
  va_end(a);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(s.data(), s.size() + 1, f, b);
  va_end(b);
  return s;
}

// "1 stanza", "3 stanze".
std::string quanti(unsigned long n, const char* uno, const char* molti) {
  return formato("%lu %s", n, n == 1 ? uno : molti);
}

// What a stanza element starts with in the document, up to its label digits.
constexpr std::string_view PREFISSO_STANZA = "\n<stanza label=\"";
constexpr char BOM_UTF8[] = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at p, or 0.
size_t sequenzaUtf8(std::string_view t, size_t p) {
  auto c = [&](size_t i) -> unsigned { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
  const unsigned b = c(p);
  size_t n;
  unsigned min2 = 0x80, max2 = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) min2 = 0xA0;  // no overlong forms
    if (b == 0xED) max2 = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) min2 = 0x90;
    if (b == 0xF4) max2 = 0x8F;
  } else {
    return 0;
  }
  if (c(p + 1) < min2 || c(p + 1) > max2) return 0;
  for (size_t i = 2; i < n; ++i)
    if (c(p + i) < 0x80 || c(p + i) > 0xBF) return 0;
  return n;
}

// A short advice for the characters translators most often type by mistake.
const char* consiglio(uint8_t c) {
  switch (c) {
    case '"':
      return "le virgolette nel testo si scrivono con le virgolette alte chiuse (byte 94 in Windows-1252)";
    case '<':
      return "elemento non riconosciuto (controllare il nome e le cifre esadecimali); un \"<\" nel testo si "
             "scrive \"<;\"";
    case '{':
      return "codice {XX} non riconosciuto (due cifre esadecimali maiuscole); una \"{\" nel testo si scrive \"{{\"";
    case '}':
      return "una \"}\" nel testo si scrive \"}}\"";
    case 0x91:
    case 0x92:
      return "apostrofo tipografico: usare l'apostrofo semplice '";
    case 0x93:
      return "virgolette alte aperte: nel testo si usano solo quelle chiuse (byte 94)";
    case '\t':
      return "tabulazione";
    case '\r':
      return "ritorno a capo (CR) senza a capo (LF)";
    default:
      return c >= 0x80 ? "la tabella dei caratteri del gioco non ha questo carattere" : nullptr;
  }
}

struct Problema {
  size_t pos;
  std::string messaggio;
};

// A ptr or ref element: its place and its number.
struct Marca {
  size_t pos;
  uint16_t num;
};

// Collects what the encoder reports, and turns it into problems with their
// places.
class Verifica : public Diagnostica {
 public:
  explicit Verifica(std::string_view testo) : testo_(testo), righe_(testo) {}

  void stanza(size_t pos, const uint8_t* etichetta, uint32_t inizio) override {
    // The stanza table stores start / 8 in 16 bits.
    if (inizio >= layout::LIMITE_INIZIO)
      aggiungi(pos, formato("la stanza %.2X%.2X inizierebbe a %u byte dall'inizio dell'area dati, oltre il limite di "
                            "%u",
                            etichetta[0], etichetta[1], inizio, layout::LIMITE_INIZIO - layout::UNITA_INIZIO));
  }
  void puntatore(size_t pos, uint16_t num, uint32_t) override { puntatori_.push_back({pos, num}); }
  void riferimento(size_t pos, uint16_t num, uint32_t) override { riferimenti_.push_back({pos, num}); }

  void carattereNonValido(size_t pos, uint8_t c) override {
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

  void inizioStanzaNonValido(size_t pos) override {
    // The place is the line where the stanza start should stand.
    const size_t luogo = pos + (pos < testo_.size() && testo_[pos] == '\n' ? 1 : 0);
    if (testo_.compare(luogo, 7, "<stanza") == 0)
      aggiungi(luogo, "inizio di stanza non valido: si scrive <stanza label=\"XXXX\"> con quattro cifre esadecimali");
    else
      aggiungi(luogo, "testo fuori dalle stanze: qui deve cominciare una stanza, <stanza label=\"XXXX\">");
  }

  void stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) override {
    std::string m = formato("la stanza %.2X%.2X non ha l'elemento di chiusura </stanza>", etichetta[0], etichetta[1]);
    if (fine < testo_.size())
      m += formato(" (va messo prima della riga %lu)", static_cast<unsigned long>(righe_(fine + 1).riga));
    else
      m += " (il documento finisce prima)";
    aggiungi(pos, std::move(m));
  }

  void riferimentoOltreLimite(size_t pos, uint16_t num, uint32_t bersaglio) override {
    aggiungi(pos, formato("il riferimento <ref num=\"%.4X\"> cade a %u byte dall'inizio dell'area dati, oltre il "
                          "limite di %u dei puntatori",
                          num, bersaglio, layout::LIMITE_BERSAGLIO - 1));
  }

  void aggiungi(size_t pos, std::string m) { problemi_.push_back({pos, std::move(m)}); }

  // The checks across the whole document, once the encoder is done.
  void chiudi(bool bom) {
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

  size_t numPuntatori() const { return puntatori_.size(); }
  const std::vector<Problema>& problemi() const { return problemi_; }
  const MappaRighe& righe() const { return righe_; }

 private:
  std::string_view testo_;
  MappaRighe righe_;
  std::vector<Problema> problemi_;
  std::vector<Marca> puntatori_, riferimenti_;
  unsigned long sequenzeUtf8_ = 0;
  size_t primaUtf8_ = 0, fineUtf8_ = 0;
  size_t silenzioFino_ = 0;
};

// Hands what the encoder reports on a copy of part of the document on to
// `d`, with places turned back into places of the document: a place `p` of
// the copy past its first `n` characters is `p + spostamento` in the
// document; a place inside those `n` characters is `inizio`.
class Spostata : public Diagnostica {
 public:
  Spostata(Diagnostica& d, size_t n, ptrdiff_t spostamento, size_t inizio)
      : d_(d), n_(n), spostamento_(spostamento), inizio_(inizio) {}
  size_t luogo(size_t p) const {
    return p < n_ ? inizio_ : static_cast<size_t>(static_cast<ptrdiff_t>(p) + spostamento_);
  }

  void stanza(size_t p, const uint8_t* e, uint32_t i) override { d_.stanza(luogo(p), e, i); }
  void puntatore(size_t p, uint16_t n, uint32_t s) override { d_.puntatore(luogo(p), n, s); }
  void riferimento(size_t p, uint16_t n, uint32_t b) override { d_.riferimento(luogo(p), n, b); }
  void carattereNonValido(size_t p, uint8_t c) override { d_.carattereNonValido(luogo(p), c); }
  void inizioStanzaNonValido(size_t p) override { d_.inizioStanzaNonValido(luogo(p)); }
  void stanzaSenzaFine(size_t p, const uint8_t* e, size_t f) override { d_.stanzaSenzaFine(luogo(p), e, luogo(f)); }
  void riferimentoOltreLimite(size_t p, uint16_t n, uint32_t b) override { d_.riferimentoOltreLimite(luogo(p), n, b); }

 private:
  Diagnostica& d_;
  size_t n_;
  ptrdiff_t spostamento_;
  size_t inizio_;
};

// Encodes the content of a stanza whose start element is there but broken
// (`riga` is its "<"), so that its problems and its ptr and ref elements are
// not lost: the rest of the document goes behind a well-formed start, and the
// encoder runs on that copy. Leaves `pos` where the stanza stopped.
void codificaDopoInizioRotto(std::string_view testo, size_t riga, size_t& pos, std::vector<uint8_t>& area,
                             uint32_t& dimDati, Diagnostica& d) {
  static const std::string inizio = "\n<stanza label=\"0000\">";
  size_t fineRiga = testo.find('\n', riga);
  if (fineRiga == std::string_view::npos) fineRiga = testo.size();
  std::string copia = inizio;
  copia.append(testo.substr(fineRiga));
  const ptrdiff_t spostamento = static_cast<ptrdiff_t>(fineRiga) - static_cast<ptrdiff_t>(inizio.size());
  Spostata s(d, inizio.size(), spostamento, riga);
  size_t p = 0;
  uint8_t voce[layout::DIM_VOCE] = {};
  VLM2_inserisciStanza(copia, p, area, dimDati, voce, &s);
  pos = s.luogo(p);
}

// Nothing but blank space, then the root end or the end of the text.
bool soloFine(std::string_view t, size_t pos) {
  while (pos < t.size() && (t[pos] == '\n' || t[pos] == '\r' || t[pos] == ' ' || t[pos] == '\t')) ++pos;
  return pos == t.size() || t.compare(pos, std::string_view(RADICE_FINE).size() - 1, RADICE_FINE + 1) == 0;
}

struct EsitoDocumento {
  bool dump = false;  // the root element matched
  uint32_t stanze = 0;
  uint32_t dimBlocco = 0;  // the new text block, as far as it could be encoded
};

// Encodes every stanza as the insert does, going on past every problem it can.
EsitoDocumento controllaDocumento(std::string_view testo, size_t base, Verifica& v) {
  EsitoDocumento esito;
  uint8_t conteggio[2];
  const int r = VLM2_strCompare(RADICE_INIZIO, testo, base, conteggio);
  if (r < 0) {
    v.aggiungi(base, formato("il documento non inizia con <velmoraDump version=\"0.1b9\" numStanze=\"XXXX\">: non %s "
                             "un dump di questa versione",
                             piattaforma::eGrave));
    return esito;
  }
  esito.dump = true;
  const uint32_t N = static_cast<uint32_t>(conteggio[0] << 8 | conteggio[1]);

  std::vector<uint8_t> area;
  uint32_t dimDati = 0;
  size_t pos = base + static_cast<size_t>(r);
  while (!soloFine(testo, pos)) {
    if (esito.stanze >= N) {
      // The insert reads no further than numStanze stanzas; any more are
      // still checked, and counted.
      pos = testo.find(PREFISSO_STANZA, pos);
      if (pos == std::string_view::npos) break;
    }
    dimDati = allinea8(dimDati);
    uint8_t voce[layout::DIM_VOCE] = {};
    const size_t prima = pos;
    if (VLM2_inserisciStanza(testo, pos, area, dimDati, voce, &v) == ESITO_OK || pos != prima) {
      ++esito.stanze;  // encoded, or stopped short of its end element
      continue;
    }
    // No stanza start here (already reported). A broken start element is
    // still a stanza, and its content is checked; anything else is skipped
    // up to the next stanza start.
    const size_t riga = prima + (testo[prima] == '\n' ? 1 : 0);
    if (testo.compare(riga, 7, "<stanza") == 0) {
      ++esito.stanze;
      codificaDopoInizioRotto(testo, riga, pos, area, dimDati, v);
      continue;
    }
    pos = testo.find(PREFISSO_STANZA, prima + 1);
    if (pos == std::string_view::npos) break;
  }
  if (esito.stanze != N)
    v.aggiungi(base, formato("numStanze=\"%.4X\" dice %s, ma il documento ne ha %u", N,
                             quanti(N, "stanza", "stanze").c_str(), esito.stanze));
  esito.dimBlocco = layout::dimIntestazione(esito.stanze) + allinea8(dimDati);
  return esito;
}

struct EsitoDati {
  bool valido = false;
  uint32_t dimBlocco = 0;  // the old text block
  std::vector<std::string> problemi;
};

// The data file checks of the insert: the header words must lie before the
// text block, and the text block inside the file.
EsitoDati controllaDati(const char* percorsoDat) {
  EsitoDati esito;
  const std::string nome = piattaforma::perConsole(percorsoDat);
  const char* percorso = nome.c_str();  // the name in the messages
  FILE* f = piattaforma::apriBinario(percorsoDat);
  uint8_t testa[layout::FINE_INTESTAZIONE];
  long dim = -1;
  bool letto = false;
  if (f) {
    if (std::fseek(f, 0, SEEK_END) == 0) dim = std::ftell(f);
    if (dim >= static_cast<long>(layout::FINE_INTESTAZIONE) && std::fseek(f, 0, SEEK_SET) == 0)
      letto = std::fread(testa, 1, sizeof testa, f) == sizeof testa;
    else if (dim >= 0)
      letto = true;
    std::fclose(f);
  }
  if (!letto) {
    esito.problemi.push_back(formato("%s: impossibile leggere il file dati", percorso));
  } else if (dim < static_cast<long>(layout::FINE_INTESTAZIONE)) {
    esito.problemi.push_back(formato("%s: il file dati ha %ld byte, meno dei %u della sua intestazione", percorso,
                                     dim, layout::FINE_INTESTAZIONE));
  } else {
    esito.dimBlocco = leggi32(testa + layout::OFF_DIM_BLOCCO);
    const uint32_t pos = leggi32(testa + layout::OFF_POS_BLOCCO);
    if (pos < layout::FINE_INTESTAZIONE)
      esito.problemi.push_back(formato("%s: il blocco di testo comincia al byte %u, dentro l'intestazione (che finisce "
                                       "al byte %u)",
                                       percorso, pos, layout::FINE_INTESTAZIONE));
    if (static_cast<uint64_t>(pos) + esito.dimBlocco > static_cast<uint64_t>(dim))
      esito.problemi.push_back(formato("%s: il blocco di testo (%u byte dal byte %u) esce dal file, che ha %ld byte",
                                       percorso, esito.dimBlocco, pos, dim));
    esito.valido = esito.problemi.empty();
  }
  return esito;
}

int verifica(const char* percorsoDoc, const char* percorsoDat) {
  // The paths as the console shows them, for the messages.
  const std::string nomeDoc = piattaforma::perConsole(percorsoDoc);
  FILE* documento = piattaforma::apriTesto(percorsoDoc, false);
  if (!documento) {
    piattaforma::console("Impossibile aprire %s\n", nomeDoc.c_str());
    return 2;
  }
  FILE* dat = piattaforma::apriBinario(percorsoDat);
  if (!dat) {
    std::fclose(documento);
    piattaforma::console("Impossibile aprire %s\n", piattaforma::perConsole(percorsoDat).c_str());
    return 2;
  }
  std::fclose(dat);

  Documento letto;
  const bool ok = VLM2_leggiDocumento(documento, letto);
  std::fclose(documento);
  if (!ok) {
    piattaforma::console("Impossibile leggere il file %s - Operazione non riuscita\n", nomeDoc.c_str());
    return 2;
  }
  const std::string_view testo = letto.testo();

  // A BOM is told once; the document is then checked from just after it.
  const bool bom = testo.compare(0, 3, BOM_UTF8) == 0;
  const size_t base = bom ? 3 : 0;
  Verifica v(testo);
  const EsitoDocumento doc = controllaDocumento(testo, base, v);
  v.chiudi(bom);
  const EsitoDati dati = controllaDati(percorsoDat);

  for (const Problema& p : v.problemi()) {
    const Posizione luogo = v.righe()(p.pos);
    piattaforma::console("%s:%lu:%lu: %s\n", nomeDoc.c_str(), static_cast<unsigned long>(luogo.riga),
                         static_cast<unsigned long>(luogo.colonna), p.messaggio.c_str());
  }
  for (const std::string& p : dati.problemi) piattaforma::console("%s\n", p.c_str());

  const size_t problemi = v.problemi().size() + dati.problemi.size();
  std::string blocco = "blocco di testo da ";
  blocco += dati.valido ? formato("%u", dati.dimBlocco) : std::string("?");
  blocco += " a ";
  blocco += doc.dump ? formato("%u byte", doc.dimBlocco) : std::string("? byte");
  if (dati.valido && doc.dump) {
    // The size change, signed, without a 64-bit format (the Windows console
    // runtime lacks it).
    const bool meno = doc.dimBlocco < dati.dimBlocco;
    const uint32_t differenza = meno ? dati.dimBlocco - doc.dimBlocco : doc.dimBlocco - dati.dimBlocco;
    blocco += formato(" (%c%lu)", meno ? '-' : '+', static_cast<unsigned long>(differenza));
  }
  const std::string stanze = quanti(doc.stanze, "stanza", "stanze");
  const std::string puntatori = quanti(static_cast<unsigned long>(v.numPuntatori()), "puntatore", "puntatori");
  const std::string esito =
      problemi == 0 ? "nessun problema" : quanti(static_cast<unsigned long>(problemi), "problema", "problemi");
  piattaforma::console("Verifica di %s: %s, %s, %s, %s\n", nomeDoc.c_str(), stanze.c_str(), puntatori.c_str(),
                       blocco.c_str(), esito.c_str());
  return problemi == 0 ? 0 : 1;
}

}  // namespace

int VLM2_verifica(const char* percorsoDoc, const char* percorsoDat) {
  try {
    return verifica(percorsoDoc, percorsoDat);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  piattaforma::console("Errore nell'allocazione della memoria - Operazione non riuscita\n");
  return 2;
}
