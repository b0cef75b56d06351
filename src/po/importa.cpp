#include "po/importa.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "comune/otto_byte.h"
#include "comune/primi.h"
#include "comune/testo.h"
#include "formato/tabella.h"
#include "po/esporta.h"

namespace vl2dump {

namespace {

constexpr size_t NESSUNA_UNITA = SIZE_MAX;

// Two texts the same, compared a word at a time with no call (the
// comparison of string_view goes through the C library): tens of
// thousands of keys and texts are compared, most of them a few bytes.
bool stessiByte(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         otto::uguali(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()), a.size());
}

// The line of a reference ("scena01.txt:12" gives 12), or 0.
size_t rigaDelRiferimento(std::string_view r) {
  const size_t duePunti = r.rfind(':');
  if (duePunti == std::string_view::npos) return 0;
  size_t n = 0;
  const std::string_view cifre = r.substr(duePunti + 1);
  const auto [fine, e] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), n);
  return e == std::errc() && fine == cifre.data() + cifre.size() ? n : 0;
}

// How many times <new/> and <wait/> are in `t` (both start with the only
// "<" they hold: one look at every "<" counts them both).
struct Segni {
  size_t nuovi = 0, attese = 0;
  size_t operator[](uint8_t b) const { return b == BYTE_NEW ? nuovi : attese; }
};
Segni segniIn(std::string_view t) {
  const std::string_view nuovo = tbl[BYTE_NEW].substr(1), attesa = tbl[BYTE_WAIT].substr(1);
  // Whether the bytes at p are the mark `m` (compared here: a mark is a
  // few bytes, fewer than a call).
  const auto e = [](const char* p, size_t resto, std::string_view m) {
    if (resto < m.size()) return false;
    for (size_t k = 0; k < m.size(); ++k)
      if (p[k] != m[k]) return false;
    return true;
  };
  Segni n;
  const char* const fine = t.data() + t.size();
  for (const char* p = t.data(); p < fine; ++p) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(fine - p)));
    if (!p) break;
    const auto resto = static_cast<size_t>(fine - p);
    n.nuovi += e(p, resto, nuovo);
    n.attese += e(p, resto, attesa);
  }
  return n;
}

// What a translation is matched to its unit by. The entries of a file
// come in the order of its units, unless a tool sorted them: the unit after
// the last one found is tried first, and the maps are made the first time
// they are needed (most files never need those of lines and texts).
class Indice {
 public:
  explicit Indice(const DumpImporto& dump) : dump_(dump) {}
  size_t chiave(std::string_view c) {
    const size_t n = dump_.unita.size();
    if (prossima_ < n && stessiByte(dump_.chiave(prossima_), c)) return prossima_++;
    if (perChiave_.empty())
      for (size_t k = 0; k < n; ++k) perChiave_.emplace(dump_.chiave(k), k);
    const size_t k = trova(perChiave_, c);
    if (k != NESSUNA_UNITA) prossima_ = k + 1;
    return k;
  }
  size_t riga(size_t r) {
    if (perRiga_.empty())
      for (size_t k = 0; k < dump_.unita.size(); ++k) perRiga_.emplace(dump_.unita[k].riga, k);
    return trova(perRiga_, r);
  }
  size_t testo(std::string_view t) { return trova(perTesto(), t); }
  // Two units or more have this text.
  bool testoRipetuto(std::string_view t) {
    const auto it = perTesto().find(t);
    return it != perTesto_.end() && it->second == NESSUNA_UNITA;
  }

 private:
  template <typename M, typename K>
  static size_t trova(const M& m, const K& k) {
    const auto it = m.find(k);
    return it == m.end() ? NESSUNA_UNITA : it->second;
  }
  const std::unordered_map<std::string_view, size_t>& perTesto() {
    if (perTesto_.empty())
      for (size_t k = 0; k < dump_.unita.size(); ++k) {
        const auto [it, nuovo] = perTesto_.emplace(dump_.testo(k), k);
        if (!nuovo) it->second = NESSUNA_UNITA;  // the same text twice: it tells no unit
      }
    return perTesto_;
  }
  // Keys and texts are the dump's, which outlive the index.
  const DumpImporto& dump_;
  size_t prossima_ = 0;
  std::unordered_map<std::string_view, size_t> perChiave_;
  std::unordered_map<size_t, size_t> perRiga_;
  std::unordered_map<std::string_view, size_t> perTesto_;
};

// The unit of an entry: by its msgctxt; a msgctxt that is a reference (as
// csv2po writes for a msgid found twice) by that line; an entry without
// msgctxt (a spreadsheet's round trip loses it) by a reference, then by its
// msgid when only one unit has that text.
size_t unitaDellaVoce(const FilePoLetto& file, const VoceLetta& v, Indice& indice) {
  if (v.contesto) {
    const std::string_view contesto = file.testo(v.msgctxt);
    const size_t k = indice.chiave(contesto);
    if (k != NESSUNA_UNITA) return k;
    const size_t r = rigaDelRiferimento(contesto);
    return r ? indice.riga(r) : NESSUNA_UNITA;
  }
  for (size_t i = 0; i < v.riferimenti; ++i)
    if (const size_t k = indice.riga(rigaDelRiferimento(file.riferimenti[v.primoRiferimento + i])); k != NESSUNA_UNITA)
      return k;
  return indice.testo(file.testo(v.msgid));
}

// Builds the document of a translation and its pieces.
class Costruttore {
 public:
  Costruttore(std::string& testo, std::vector<ProblemaConversione>& conversione) : t_(testo), conv_(conversione) {}

  using Pezzo = TraduzionePo::Pezzo;
  std::vector<Pezzo> pezzi;

  // Text of the data file's dump.
  void sorgente(std::string_view s, uint32_t unita) {
    if (s.empty()) return;
    nuovo({t_.size(), unita, UINT32_MAX, 0, false});
    t_.append(s);
    atteso_ = SIZE_MAX;
  }
  // A character of msgstr `voce` at its byte `byte`, `n` bytes
  // long, as the Windows-1252 byte `b`.
  void copia(char b, uint32_t unita, uint32_t voce, size_t byte, size_t n) {
    if (atteso_ != byte || voce != voce_ || minori_) nuovo({t_.size(), unita, voce, byte, true});
    t_ += b;
    atteso_ = byte + n;
    voce_ = voce;
  }
  // Characters of one byte of msgstr `voce`, from its byte
  // `byte` on, as they are.
  void copiaSeguiti(std::string_view t, uint32_t unita, uint32_t voce, size_t byte) {
    if (atteso_ != byte || voce != voce_ || minori_) nuovo({t_.size(), unita, voce, byte, true});
    t_.append(t);
    atteso_ = byte + t.size();
    voce_ = voce;
  }
  // The characters of msgstr `voce` (its text `s`) from its byte `byte` on
  // that are one byte of Windows-1252 each with no question: ASCII other
  // than "<", as it is, and the letters of two bytes of UTF-8 from U+00A0
  // to U+00FF, whose Windows-1252 byte is their code. The same as a copia
  // of each; returns the msgstr byte where they end.
  size_t copiaSemplici(std::string_view s, size_t byte, uint32_t unita, uint32_t voce) {
    const size_t prima = t_.size();
    size_t j = byte;
    while (j < s.size()) {
      size_t q = j;
#if defined(__SSE2__)
      // Sixteen bytes at a time to the first "<" or byte at 0x80 or above.
      for (; q + 16 <= s.size(); q += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + q));
        const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, _mm_set1_epi8('<')))));
        if (m != 0) {
          q += static_cast<size_t>(std::countr_zero(m));
          break;
        }
      }
      if (q + 16 > s.size())
#endif
      {
        for (uint64_t w; q + 8 <= s.size() && (w = otto::leggi(s.data() + q), !otto::alti(w)) && !otto::con(w, '<');)
          q += 8;
        while (q < s.size() && static_cast<unsigned char>(s[q]) < 0x80 && s[q] != '<') ++q;
      }
      if (q > j) t_.append(s.data() + j, q - j);
      j = q;
      if (j + 1 >= s.size()) break;
      const auto b = static_cast<unsigned char>(s[j]), s2 = static_cast<unsigned char>(s[j + 1]);
      if ((s2 & 0xC0) != 0x80 || !(b == 0xC3 || (b == 0xC2 && s2 >= 0xA0))) break;
      t_ += static_cast<char>((b & 0x1F) << 6 | (s2 & 0x3F));
      j += 2;
    }
    if (j == byte) return j;
    if (atteso_ != byte || voce != voce_ || minori_) {
      pezzi.push_back({prima, unita, voce, byte, true});
      minori_ = false;
    }
    atteso_ = j;
    voce_ = voce;
    return j;
  }
  // A character that stands for the msgstr's character at `byte` without
  // being it (the line feed before <new/>).
  void aggiunto(char b, uint32_t unita, uint32_t voce, size_t byte) {
    nuovo({t_.size(), unita, voce, byte, false});
    t_ += b;
    atteso_ = SIZE_MAX;
  }
  // A "<" alone at byte `byte` of msgstr `voce`, written "<;".
  // A run of them is one piece: a line of a million "<" is not a million
  // pieces in memory.
  void minore(uint32_t unita, uint32_t voce, size_t byte) {
    if (atteso_ != byte || voce != voce_ || !minori_) nuovo({t_.size(), unita, voce, byte, true, true});
    t_ += "<;";
    atteso_ = byte + 1;
    voce_ = voce;
  }
  // A character Windows-1252 lacks.
  void mancante(char32_t c, std::string_view byte, uint32_t unita, uint32_t voce, size_t pos) {
    ProblemaConversione p{};
    p.posizione = t_.size();
    p.origine = pos;
    p.carattere = c;
    const size_t n = std::min(byte.size(), sizeof p.byte);
    p.nByte = static_cast<uint8_t>(n);
    std::memcpy(p.byte, byte.data(), n);
    conv_.push_back(p);
    copia(SOSTITUTO, unita, voce, pos, byte.size());
  }
  size_t dimensione() const { return t_.size(); }

 private:
  void nuovo(const Pezzo& p) {
    pezzi.push_back(p);
    minori_ = p.minori;
  }

  std::string& t_;
  std::vector<ProblemaConversione>& conv_;
  bool minori_ = false;  // the last piece is a run of "<"
  size_t atteso_ = SIZE_MAX;
  uint32_t voce_ = UINT32_MAX;
};

// The header's tie to the text block it was made from: none is a warning
// now; another text block's is a warning kept in `estranei` until it is
// known whether the file is another data file's. Returns whether the tie
// names another text block.
bool controllaLegame(const FilePo& file, std::string_view legame, ProblemiPo& problemi, ProblemiPo& estranei) {
  const Lista<VocePo>& voci = file.voci;
  const auto intestazione = std::find_if(voci.begin(), voci.end(), [](const VocePo& v) { return v.intestazione(); });
  const LuogoPo dove = intestazione != voci.end() ? intestazione->msgid.parola : LuogoPo{1, 1};
  // The field, or the copy in the header's comment where a tool dropped
  // the field: either one naming this text block is enough.
  const LegamiPo legati = legamiDelFile(file);
  const std::string& legato = legati.campo.empty() ? legati.commento : legati.campo;
  const std::string campo(CAMPO_LEGAME), nostro(legame);
  if (legato.empty())
    problemi.aggiungi(
        dove, Gravita::Avviso,
        formatta("il file PO non dice da quale file dati è stato estratto (manca %s, nell'intestazione e "
                 "nel suo commento: forse l'ha tolto uno strumento): controlla che sia la traduzione di questo "
                 "file dati, e metti nell'intestazione la riga %s: %s, come nel file estratto ora da questo file "
                 "dati",
                 campo.c_str(), campo.c_str(), nostro.c_str()));
  const bool diverso = !legato.empty() && legati.campo != legame && legati.commento != legame;
  if (diverso)
    estranei.aggiungi(dove, Gravita::Avviso,
                      formatta("il file PO è stato estratto da un altro file dati, o da un'altra versione di questo "
                               "(%s: %s, il file dati ha %s): controlla che sia la traduzione di questo file dati; se "
                               "lo è (come dopo msgmerge), metti nell'intestazione la riga %s: %s, come nel file "
                               "estratto ora, e l'avviso non torna",
                               campo.c_str(), legato.c_str(), nostro.c_str(), campo.c_str(), nostro.c_str()));
  return diverso;
}

// Every entry matched to its unit.
struct Abbinamento {
  std::vector<size_t> voceDi;   // the entry of each unit, or SIZE_MAX
  std::vector<bool> rifiutata;  // the unit's entry is there but was refused (and told): not missing
  size_t confrontate = 0;       // the entries compared with a unit
  size_t estranee = 0;          // how many of them match no text
  size_t tradotte = 0;          // the units whose entry has a msgstr and no fuzzy flag
};

// Matches the entries to the units. The problems of the entries that match
// no text (an unknown msgctxt, or a msgid that is not its unit's) go to
// `estranei`, the others to `problemi`.
Abbinamento abbinaVoci(const FilePoLetto& file, const DumpImporto& dump, ProblemiPo& problemi, ProblemiPo& estranei) {
  const Lista<VoceLetta>& voci = file.voci;
  Abbinamento a;
  a.voceDi.assign(dump.unita.size(), SIZE_MAX);
  a.rifiutata.assign(dump.unita.size(), false);
  Indice indice(dump);
  bool intestazioneVista = false;
  for (size_t i = 0; i < voci.size(); ++i) {
    const VoceLetta& v = voci[i];
    if (v.intestazione) {
      // gettext refuses a second one (a duplicate message definition): two
      // PO files put one after the other.
      if (intestazioneVista)
        problemi.aggiungi(v.parolaId, Gravita::Errore,
                          "una seconda intestazione (msgid \"\" senza msgctxt): un file PO ne ha una sola, "
                          "all'inizio; forse qui comincia un altro file PO unito a questo: togli questa intestazione");
      intestazioneVista = true;
      continue;
    }
    const LuogoPo inizio = v.contesto ? v.parolaContesto : v.parolaId;
    // The entry as the messages name it.
    const auto nome = [&] {
      return v.contesto ? "voce " + std::string(file.testo(v.msgctxt)) : std::string("voce senza msgctxt");
    };
    const size_t k = unitaDellaVoce(file, v, indice);
    if (v.plurale) {
      problemi.aggiungi(v.parolaPlurale, Gravita::Errore,
                        nome() + ": msgid_plural non serve, i testi del gioco non hanno forme plurali: togli "
                                 "msgid_plural e scrivi la traduzione in msgstr");
      if (k != NESSUNA_UNITA) a.rifiutata[k] = true;
      continue;
    }
    ++a.confrontate;
    if (k == NESSUNA_UNITA) {
      ++a.estranee;
      estranei.aggiungi(inizio, Gravita::Errore,
               v.contesto
                   ? nome() + " sconosciuta: il file dati non ha un testo con questo msgctxt (forse il file PO è di un "
                                  "altro file dati): togli la voce, o rimetti il msgctxt che aveva"
               : indice.testoRipetuto(file.testo(v.msgid))
                   ? nome() + ": il suo msgid è il testo di più voci, e senza msgctxt non si sa di quale: rimetti il "
                              "msgctxt che aveva nel file estratto"
                   : nome() + " che non corrisponde a nessun testo del file dati: rimetti il msgctxt che aveva nel "
                              "file estratto");
      continue;
    }
    const std::string_view chiave = dump.chiave(k);
    if (a.voceDi[k] != SIZE_MAX) {
      problemi.aggiungi(inizio, Gravita::Errore,
                        formatta("voce %s ripetuta (c'è già alla riga %lu): ogni testo ha una voce sola, tieni quella "
                                 "giusta e togli l'altra",
                                 std::string(chiave).c_str(), static_cast<unsigned long>(voci[a.voceDi[k]].riga)));
      continue;
    }
    if (!stessiByte(file.testo(v.msgid), dump.testo(k))) {
      ++a.estranee;
      estranei.aggiungi(v.parolaId, Gravita::Errore,
                        "voce " + std::string(chiave) +
                            ": il msgid è stato modificato, ma è il testo originale e deve restare com'era: "
                            "la traduzione va in msgstr");
      a.rifiutata[k] = true;
      continue;
    }
    a.voceDi[k] = i;
    a.tradotte += v.msgstr.testo.dim > 0 && !v.fuzzy;
  }
  return a;
}

// An entry as the messages name it, by its unit's key: "voce 0001:2".
std::string voceDi(std::string_view chiave) {
  std::string v = "voce ";
  v.append(chiave);
  return v;
}

// What a translation changes of its text's shape: a line break at the start
// or at the end is kept as the original has it (msgfmt -c asks the same), an
// error; the marks a translator may move or repeat, told when their number
// changes.
void controllaForma(std::string_view s, LuogoPo parola, std::string_view id, std::string_view chiaveUnita,
                    ProblemiPo& problemi) {
  // A msgstr that is its msgid (an entry left as the original, as OmegaT
  // writes one) changes nothing of it.
  if (stessiByte(s, id)) return;
  const std::string chiave = voceDi(chiaveUnita);
  for (const bool inizio : {true, false}) {
    const bool nellId = inizio ? id.starts_with('\n') : id.ends_with('\n');
    const bool nelStr = inizio ? s.starts_with('\n') : s.ends_with('\n');
    if (nellId == nelStr) continue;
    const char* dove = inizio ? "comincia" : "finisce";
    problemi.aggiungi(parola, Gravita::Errore,
                      formatta("%s: il %s %s con \\n e il %s no: il testo va a capo %s come l'originale",
                               chiave.c_str(), nellId ? "msgid" : "msgstr", dove, nellId ? "msgstr" : "msgid",
                               inizio ? "all'inizio" : "alla fine"));
  }
  const Segni nellId = segniIn(id), nelStr = segniIn(s);
  for (const uint8_t b : {BYTE_NEW, BYTE_WAIT}) {
    const std::string_view segno = tbl[b].substr(1);
    const size_t prima = nellId[b], dopo = nelStr[b];
    if (prima != dopo)
      problemi.aggiungi(parola, Gravita::Avviso,
                        formatta("%s: %s è %lu %s nel msgid e %lu nel msgstr: controlla che il gioco %s dove serve",
                                 chiave.c_str(), std::string(segno).c_str(), static_cast<unsigned long>(prima),
                                 prima == 1 ? "volta" : "volte", static_cast<unsigned long>(dopo),
                                 b == BYTE_NEW ? "cambi riquadro" : "aspetti un tasto"));
  }
}

// The msgstr `msgstr` of `file` (for unit `uk`, kept as the translation's
// msgstr `vi`) into the document, character by character, in
// the document's notation and Windows-1252; what cannot go there is told at
// its place.
void copiaMsgstr(const FilePoLetto& file, const MsgstrLetto& msgstr, std::string_view chiaveUnita, uint32_t uk,
                 uint32_t vi, Costruttore& c, ProblemiPo& problemi) {
  const std::string_view s = file.testo(msgstr.testo);
  ContatoPo contato;
  const std::string_view testi = file.tuttiITesti();
  const auto luogo = [&](size_t j) { return luogoMsgstr(testi, file.tappe, msgstr, j, contato); };
  for (size_t j = 0; j < s.size();) {
    // A run of ASCII other than "<" and of Latin-1 letters goes at once.
    if (s[j] != '<')
      if (const size_t q = c.copiaSemplici(s, j, uk, vi); q > j) {
        j = q;
        continue;
      }
    const std::string_view resto = s.substr(j);
    if (resto[0] == '<') {
      if (const int b = segnoPo(resto); b >= 0) {
        // The line feed the document writes before the mark.
        c.aggiunto('\n', uk, vi, j);
        const std::string_view segno = tbl[static_cast<uint8_t>(b)].substr(1);
        c.copiaSeguiti(segno, uk, vi, j);
        j += segno.size();
        continue;
      }
      if (resto.starts_with("<;")) {
        c.copia('<', uk, vi, j, 1);
        c.copia(';', uk, vi, j + 1, 1);
        j += 2;
        continue;
      }
      const char dopo = resto.size() > 1 ? resto[1] : '\0';
      if ((dopo >= 'a' && dopo <= 'z') || (dopo >= 'A' && dopo <= 'Z') || dopo == '/') {
        // An element: none can be added by a translation.
        const size_t fine = std::min(resto.find_first_of(">\n"), resto.size());
        const size_t n = fine < resto.size() && resto[fine] == '>' ? fine + 1 : fine;
        problemi.aggiungi(luogo(j), Gravita::Errore,
                          voceDi(chiaveUnita) + ": " + std::string(resto.substr(0, n)) +
                              " nel msgstr: toglilo (nel file PO il testo ha solo i comandi <new/> e <wait/>, gli "
                              "altri stanno fuori dalle voci)");
        j += n;
        continue;
      }
      if (const LuogoPo l = luogo(j); problemi.daTenere(l))
        problemi.aggiungi(
            l, Gravita::Errore,
            voceDi(chiaveUnita) + ": il carattere < si scrive <; (come nel documento): un < da solo apre un comando");
      else
        problemi.conta(Gravita::Errore);
      c.minore(uk, vi, j);
      ++j;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(resto[0]);
    size_t n = b < 0x80 ? 1 : sequenzaUtf8(s, j);
    if (n == 0) {  // no UTF-8: already told by the reader
      ++j;
      continue;
    }
    const char32_t cp = carattereUtf8(resto, 0, false).c;
    const int w = inWindows1252(cp);
    if (w < 0) c.mancante(cp, resto.substr(0, n), uk, vi, j);
    else c.copia(static_cast<char>(w), uk, vi, j, n);
    j += n;
  }
}

}  // namespace

TraduzionePo traduzioneDaPo(std::string_view po, const DumpPo& dump, std::string_view legame) {
  return traduzioneDaPo(po, dumpPerImporto(dump), legame);
}

TraduzionePo traduzioneDaPo(std::string_view po, DumpImporto dumpDato, std::string_view legame) {
  const size_t unita = dumpDato.unita.size();
  return traduzioneDaPo(
      po, unita, [&dumpDato] { return std::move(dumpDato); }, legame);
}

TraduzionePo traduzioneDaPo(std::string_view po, size_t unitaAlPiu, const std::function<DumpImporto()>& dumpDato,
                            std::string_view legame, const std::function<void()>& finitoDiLeggere) {
  TraduzionePo r;
  // A translation of this data file has an entry for each unit, and its header.
  FilePoLetto letto = leggiPoPerImporto(po, unitaAlPiu + 1);
  if (finitoDiLeggere) finitoDiLeggere();
  const FilePo& file = letto.file;
  // The units and the file read are let go once the document is built:
  // the checks of that document then run in the memory they took.
  DumpImporto dump = dumpDato();
  const std::vector<UnitaImporto>& unita = dump.unita;
  const std::string_view sorgente = dump.documento;
  Lista<VoceLetta>& voci = letto.voci;
  for (const ErrorePo& e : file.errori)
    r.problemi.aggiungi(e.luogo, Gravita::Errore,
                        e.voce.empty() ? e.messaggio : "voce " + e.voce + ": " + e.messaggio);

  // The problems of the entries that match no text, and the warning of
  // another text block's tie, are kept apart until it is known whether the
  // file is another data file's.
  ProblemiPo estranei;
  // A charset the reader cannot read: its one error says it all, and the
  // entries' text is not what the file means (every text stays as it is).
  const bool illeggibile = file.charsetIlleggibile;
  if (illeggibile) voci.clear();
  // The tie the dump's walk made, if it made one.
  if (!dump.legame.empty()) legame = dump.legame;
  const bool legameDiverso = !illeggibile && !legame.empty() && controllaLegame(file, legame, r.problemi, estranei);
  Abbinamento a = abbinaVoci(letto, dump, r.problemi, estranei);

  // Most entries match no text of the data file, and the header says the
  // file was made from another text block: the file is another data file's
  // translation (generated scenes, and real ones, share labels). One line
  // says so, instead of one for each entry and each text it lacks. (With the
  // header's tie right, or without one, the msgid were edited here: a
  // translation typed into msgid is told entry by entry.)
  const bool altroFile = legameDiverso && a.estranee >= 2 && 2 * a.estranee > a.confrontate;
  if (altroFile)
    r.problemi.aggiungi({1, 1}, Gravita::Errore,
                        formatta("il file PO non è la traduzione di questo file dati: %lu voci su %lu non hanno un "
                                 "testo del file dati (msgctxt sconosciuto o msgid diverso); serve il file PO estratto "
                                 "da questo file dati (o il file dati da cui viene il file PO)",
                                 static_cast<unsigned long>(a.estranee), static_cast<unsigned long>(a.confrontate)));
  else
    r.problemi.unisci(std::move(estranei));

  // What each unit's entry gives (the entries themselves are let go
  // before the document takes its memory): nothing, the original text (an
  // empty msgstr, or fuzzy), or its msgstr, kept in r.msgstr_ with where
  // its keyword stands. And where a problem of a unit's text from the data
  // file is told: at its entry, or, without one, at the next entry (or the
  // end of the file, for what has no place in it). The entries' records are
  // large, one a unit: each pass over them reads them from memory again, so
  // one pass takes all of this (the matching counted the msgstr to keep).
  constexpr uint32_t SENZA_VOCE = UINT32_MAX, VUOTA = UINT32_MAX - 1, FUZZY = UINT32_MAX - 2;
  std::vector<uint32_t> tradotta(unita.size(), SENZA_VOCE);
  std::vector<LuogoLetto> parolaStr;
  r.msgstr_.reserve(a.tradotte);
  parolaStr.reserve(a.tradotte);
  r.luogoUnita_.assign(unita.size(), file.fine);
  // Room for the whole document at once: each translated unit's text
  // becomes its msgstr, whose every byte gives one character but a "<"
  // (the line feed before a mark, the ";" after a "<" alone), two. A piece
  // for the text before each unit and for its own, and two for each "<".
  size_t dimensione = sorgente.size(), pezzi = 2 * unita.size() + 1;
  for (size_t k = 0; k < unita.size(); ++k) {
    if (a.voceDi[k] == SIZE_MAX) continue;
    const VoceLetta& v = voci[a.voceDi[k]];
    r.luogoUnita_[k] = {v.riga, 1};
    if (v.msgstr.testo.dim == 0 || v.fuzzy) {
      tradotta[k] = v.msgstr.testo.dim == 0 ? VUOTA : FUZZY;
      continue;
    }
    const std::string_view s = letto.testo(v.msgstr.testo);
    size_t minori = 0;
    for (size_t p = s.find('<'); p != std::string_view::npos; p = s.find('<', p + 1)) ++minori;
    dimensione += s.size() + minori - (unita[k].fine - unita[k].inizio);
    pezzi += 2 * minori;
    tradotta[k] = static_cast<uint32_t>(r.msgstr_.size());
    r.msgstr_.push_back(v.msgstr);
    parolaStr.push_back(v.parolaStr);
  }
  {
    LuogoPo dopo = file.fine;
    for (size_t k = unita.size(); k-- > 0;) {
      if (a.voceDi[k] != SIZE_MAX) dopo = r.luogoUnita_[k];
      else r.luogoUnita_[k] = dopo;
    }
  }
  voci = Lista<VoceLetta>();

  // The document: the data file's, with each translated unit's text
  // replaced by its msgstr.
  // Its places are kept in 32 bits (see Pezzo): a document that would be
  // larger is refused as one too large for memory.
  if (dimensione > UINT32_MAX) throw std::bad_alloc();
  Costruttore c(r.documento.testo, r.documento.problemi);
  r.documento.testo.reserve(dimensione);
  c.pezzi.reserve(pezzi);
  r.inizioChiavi_.reserve(unita.size() + 1);
  size_t da = 0;
  for (size_t k = 0; k < unita.size(); ++k) {
    const UnitaImporto& u = unita[k];
    const uint32_t uk = static_cast<uint32_t>(k);
    r.inizioChiavi_.push_back(k == 0 ? 0 : unita[k - 1].fineChiave);
    c.sorgente(sorgente.substr(da, u.inizio - da), uk);
    da = u.fine;
    const std::string_view chiave = dump.chiave(k);
    const uint32_t t = tradotta[k];
    if (t == SENZA_VOCE) {
      if (!a.rifiutata[k] && !altroFile && !illeggibile)
        r.problemi.aggiungi(r.luogoUnita_[k], Gravita::Avviso,
                            formatta("manca la %s (riga %lu del documento): resta il testo originale",
                                     voceDi(chiave).c_str(), static_cast<unsigned long>(u.riga)));
      ++r.voci.daTradurre;
      c.sorgente(sorgente.substr(u.inizio, u.fine - u.inizio), uk);
      continue;
    }
    if (t == VUOTA || t == FUZZY) {
      ++(t == VUOTA ? r.voci.daTradurre : r.voci.daRivedere);
      c.sorgente(sorgente.substr(u.inizio, u.fine - u.inizio), uk);
      continue;
    }
    ++r.voci.tradotte;
    const MsgstrLetto& m = r.msgstr_[t];
    controllaForma(letto.testo(m.testo), parolaStr[t], dump.testo(k), chiave, r.problemi);
    copiaMsgstr(letto, m, chiave, uk, t, c, r.problemi);
  }
  r.inizioChiavi_.push_back(dump.chiavi.size());
  r.chiavi_ = std::move(dump.chiavi);
  c.sorgente(sorgente.substr(da), unita.empty() ? 0 : static_cast<uint32_t>(unita.size() - 1));

  r.pezzi_ = std::move(c.pezzi);
  // The dump and the matching are done with: their memory goes back to the
  // heap before the copies below take theirs.
  dump = DumpImporto();
  a = Abbinamento();
  tradotta = std::vector<uint32_t>();
  parolaStr = std::vector<LuogoLetto>();
  // The texts and places of the msgstr that went in, the only ones kept:
  // copied out of the file's blocks, which go back whole, into memory the
  // run's heap has had (the dump's lists and document, let go just above).
  size_t testi = 0, tappe = 0;
  for (const MsgstrLetto& m : r.msgstr_) {
    testi += m.testo.dim;
    tappe += m.tappe;
  }
  r.testi_.reserve(testi);
  r.tappe_.reserve(tappe);
  for (MsgstrLetto& m : r.msgstr_) {
    const std::string_view s = letto.testo(m.testo);
    m.testo.inizio = r.testi_.size();
    r.testi_.append(s);
    const auto da = letto.tappe.begin() + static_cast<std::ptrdiff_t>(m.primaTappa);
    m.primaTappa = r.tappe_.size();
    r.tappe_.insert(r.tappe_.end(), da, da + static_cast<std::ptrdiff_t>(m.tappe));
  }
  r.problemi.chiudi();
  return r;
}

namespace {

// The order of the problems printed: by place, then as found.
bool primaPo(const ProblemaPo& a, const ProblemaPo& b) {
  if (a.luogo.riga != b.luogo.riga) return a.luogo.riga < b.luogo.riga;
  return a.luogo.colonna != b.luogo.colonna ? a.luogo.colonna < b.luogo.colonna : a.ordine < b.ordine;
}

}  // namespace

void ProblemiPo::aggiungi(LuogoPo luogo, Gravita g, std::string messaggio) {
  ++(g == Gravita::Errore ? errori_ : avvisi_);
  tieniTraIPrimi(tenuti_, ProblemaPo{luogo, g, std::move(messaggio), ordine_++}, RaccoltaProblemi::MOSTRATI,
                 primaPo);
}

bool ProblemiPo::daTenere(LuogoPo luogo) const {
  if (tenuti_.size() < RaccoltaProblemi::MOSTRATI) return true;
  const LuogoPo& ultimo = tenuti_.front().luogo;
  return luogo.riga != ultimo.riga ? luogo.riga < ultimo.riga : luogo.colonna < ultimo.colonna;
}

void ProblemiPo::unisci(ProblemiPo&& altri) {
  altri.chiudi();
  size_t errori = 0, avvisi = 0;
  for (ProblemaPo& p : altri.tenuti_) {
    ++(p.gravita == Gravita::Errore ? errori : avvisi);
    aggiungi(p.luogo, p.gravita, std::move(p.messaggio));
  }
  // Those not kept there come after the MOSTRATI kept by place: not kept here either.
  errori_ += altri.errori_ - errori;
  avvisi_ += altri.avvisi_ - avvisi;
  altri = ProblemiPo();
}

void ProblemiPo::chiudi() {
  std::sort(tenuti_.begin(), tenuti_.end(),
            [](const ProblemaPo& a, const ProblemaPo& b) { return a.ordine < b.ordine; });
}

LuogoPo TraduzionePo::luogo(size_t pos, std::string& chiave) const {
  chiave.clear();
  if (pezzi_.empty()) return {1, 1};
  auto it = std::upper_bound(pezzi_.begin(), pezzi_.end(), pos, [](size_t p, const Pezzo& z) { return p < z.inizio; });
  if (it != pezzi_.begin()) --it;
  const Pezzo& z = *it;
  if (z.unita + 1 < inizioChiavi_.size())
    chiave.assign(chiavi_, inizioChiavi_[z.unita], inizioChiavi_[z.unita + 1] - inizioChiavi_[z.unita]);
  if (z.voce == NESSUNA) return z.unita < luogoUnita_.size() ? LuogoPo(luogoUnita_[z.unita]) : LuogoPo{1, 1};
  const MsgstrLetto& s = msgstr_[z.voce];
  const std::string_view testi = testi_;
  const std::string_view testo = testi.substr(s.testo.inizio, s.testo.dim);
  size_t byte = z.byte;
  if (z.minori) byte += (pos - z.inizio) / 2;  // "<;" for each "<": both at the "<"
  else if (z.seguito)
    for (size_t k = pos - z.inizio; k > 0 && byte < testo.size(); --k) {
      const size_t n = sequenzaUtf8(testo, byte);
      byte += n ? n : 1;
    }
  // The count left by the last question goes on only in the same msgstr.
  if (contatoDi_ != z.voce) {
    contatoDi_ = z.voce;
    contato_ = {};
  }
  return luogoMsgstr(testi, tappe_, s, byte, contato_);
}

}  // namespace vl2dump
