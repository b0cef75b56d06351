#include "po/unita.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "comune/otto_byte.h"
#include "formato/codifica.h"
#include "formato/elementi.h"
#include "formato/tabella.h"

namespace vl2dump {

namespace {

// The literal text of a template up to its first placeholder.
std::string_view finoAlSegnaposto(const char* modello) {
  const std::string_view m(modello);
  return m.substr(0, std::min(m.find(SEGNAPOSTO), m.size()));
}

// The characters a table entry takes at `i` of a stanza's text, as the
// encoder would read them there (our own dump writes nothing else): the two
// marks that start with a line feed, a line feed, the codes {XX}, {{ and }},
// <; and single characters.
size_t carattere(std::string_view d, size_t i) {
  const char c = d[i];
  if (c == '\n') {
    for (const uint8_t b : {BYTE_NEW, BYTE_WAIT})
      if (d.compare(i, tbl[b].size(), tbl[b]) == 0) return tbl[b].size();
    return 1;
  }
  if (c == '{' && i + 3 < d.size() && d[i + 3] == '}' && d[i + 1] != '{') return 4;
  if ((c == '{' || c == '}' || c == '<') && i + 1 < d.size() && d[i + 1] == (c == '<' ? ';' : c)) return 2;
  return 1;
}

// The line feeds of `t`, found with memchr (many times faster than a look
// at every byte).
size_t righeIn(std::string_view t) {
  size_t n = 0;
  for (const char *p = t.data(), *fine = p + t.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fine - p)))) != nullptr; ++p)
    ++n;
  return n;
}

// The characters that may start a table entry of more than one character,
// or an element: everything else is one character of text.
constexpr bool speciale(char c) { return c == '\n' || c == '{' || c == '}' || c == '<'; }

// A character that asks for no translation: a code, a line break, a space,
// or one of the two marks.
bool daNonTradurre(std::string_view t) {
  if (t.size() == 4 && t[0] == '{') return true;
  if (t.size() == 1) return t[0] == '\n' || t[0] == ' ';
  return t == tbl[BYTE_NEW] || t == tbl[BYTE_WAIT];
}

// The value of an attribute of an element ("num" of <portrait num="0003"/>).
std::string attributo(std::string_view elemento, std::string_view nome) {
  std::string cerca(1, ' ');
  cerca.append(nome).append("=\"");
  const size_t a = elemento.find(cerca);
  if (a == std::string_view::npos) return {};
  const size_t da = a + cerca.size();
  const size_t b = elemento.find('"', da);
  return std::string(elemento.substr(da, b == std::string_view::npos ? 0 : b - da));
}

}  // namespace

int segnoPo(std::string_view t) {
  for (const uint8_t b : {BYTE_NEW, BYTE_WAIT})
    if (t.starts_with(tbl[b].substr(1))) return b;
  return -1;
}

std::string testoPo(std::string_view d) {
  std::string s;
  s.reserve(d.size() + d.size() / 8);
  for (size_t i = 0; i < d.size();) {
    // ASCII other than a line feed stands for itself, codes included.
    size_t q = i;
    for (uint64_t w; q + 8 <= d.size() && (w = otto::leggi(d.data() + q), !otto::alti(w)) && !otto::con(w, '\n');)
      q += 8;
    while (q < d.size() && static_cast<unsigned char>(d[q]) < 0x80 && d[q] != '\n') ++q;
    s.append(d.substr(i, q - i));
    if ((i = q) == d.size()) break;
    if (d[i] == '\n') {
      const size_t n = carattere(d, i);
      s.append(n > 1 ? d.substr(i + 1, n - 1) : d.substr(i, 1));  // <new/> and <wait/> without their line feed
      i += n;
      continue;
    }
    char u[4];
    s.append(u, inUtf8(daWindows1252(static_cast<uint8_t>(d[i])), u));
    ++i;
  }
  return s;
}

std::vector<UnitaPo> unitaDelDocumento(std::string_view d, bool contesto) {
  std::vector<UnitaPo> unita;
  const std::string_view inizioStanza = finoAlSegnaposto(STANZA_INIZIO);
  const std::string_view fineStanza = STANZA_FINE;
  const std::string_view ritratto = finoAlSegnaposto(elementi[el::PORTRAIT].modello);
  const std::string_view ref = finoAlSegnaposto(elementi[el::REF].modello);
  std::map<std::string, unsigned> stanzeConEtichetta;

  size_t riga = 1, contate = 0;  // the line of position `contate`
  const auto rigaDi = [&](size_t pos) {
    riga += righeIn(d.substr(contate, pos - contate));
    contate = pos;
    return riga;
  };

  for (size_t i = d.find(inizioStanza); i != std::string_view::npos; i = d.find(inizioStanza, i)) {
    const size_t chiusa = d.find('>', i + 1);
    if (chiusa == std::string_view::npos) break;
    const std::string etichetta(d.substr(i + inizioStanza.size(), 4));
    const unsigned volta = ++stanzeConEtichetta[etichetta];
    std::string nomeStanza = etichetta;
    if (volta > 1) nomeStanza.append(1, '.').append(std::to_string(volta));
    unsigned numero = 0;
    std::string ultimoRitratto, elementoPrima;
    std::vector<std::string> salti;

    // The run of characters being read, from `run` on.
    size_t run = std::string_view::npos;
    uint32_t byte = 0;
    bool daTradurre = false;
    const auto chiudiRun = [&](size_t fine) {
      if (run != std::string_view::npos && daTradurre) {
        UnitaPo u;
        u.chiave = nomeStanza;
        u.chiave.append(1, ':').append(std::to_string(++numero));
        u.inizio = run;
        u.fine = fine;
        u.riga = rigaDi(run);
        u.testo = testoPo(d.substr(run, fine - run));
        u.byte = byte;
        if (contesto) {
          u.ritratto = ultimoRitratto;
          u.elementoPrima = elementoPrima;
          u.salti = salti;
        }
        unita.push_back(std::move(u));
      }
      if (run != std::string_view::npos) salti.clear();
      run = std::string_view::npos;
      byte = 0;
      daTradurre = false;
    };

    size_t p = chiusa + 1;
    while (p < d.size()) {
      if (!speciale(d[p])) {
        // A run of single characters.
        if (run == std::string_view::npos) run = p;
        const size_t da = p;
        for (uint64_t w; p + 8 <= d.size() && (w = otto::leggi(d.data() + p), !otto::con(w, '\n')) &&
                         !otto::con(w, '{') && !otto::con(w, '}') && !otto::con(w, '<');) {
          if (w != otto::UNO * ' ') daTradurre = true;
          p += 8;
        }
        while (p < d.size() && !speciale(d[p])) {
          if (d[p] != ' ') daTradurre = true;
          ++p;
        }
        byte += static_cast<uint32_t>(p - da);
        continue;
      }
      if (d[p] == '\n' && d.compare(p, fineStanza.size(), fineStanza) == 0) break;
      // A line feed and "<" start an element, unless they are one of the
      // two marks or a line break before the character "<;".
      size_t n = carattere(d, p);
      if (n == 1 && d[p] == '\n' && p + 1 < d.size() && d[p + 1] == '<' && !(p + 2 < d.size() && d[p + 2] == ';'))
        n = 0;
      if (n > 0) {
        if (run == std::string_view::npos) run = p;
        ++byte;
        if (!daTradurre && !daNonTradurre(d.substr(p, n))) daTradurre = true;
        p += n;
        continue;
      }
      // An element: up to its closing ">".
      const size_t fine = d.find('>', p);
      if (fine == std::string_view::npos) break;
      chiudiRun(p);
      const std::string_view e = d.substr(p + 1, fine - p);
      if (contesto) {
        if (d.compare(p, ritratto.size(), ritratto) == 0) ultimoRitratto = attributo(e, "num");
        // A jump lands at this text when its ref comes right before it; a
        // ref before another command lands at that command.
        if (d.compare(p, ref.size(), ref) == 0) {
          salti.emplace_back(e);
        } else {
          salti.clear();
          elementoPrima = e;
        }
      }
      p = fine + 1;
    }
    chiudiRun(p);
    i = p;
  }
  return unita;
}

}  // namespace vl2dump
