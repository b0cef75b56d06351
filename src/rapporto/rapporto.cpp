/*
 * Builds a self-contained HTML page on the state of a translation and writes it to disk, refusing
 * to replace a file that is not such a page. aggiungiRigheProblemi and aggiungiRiepilogo fill a
 * Rapporto from printed lines, split into problem records and summary lines. paginaRapporto runs
 * the section functions in page order over one Pagina buffer and converts the line ends in a last
 * pass. scriviRapporto calls controllaRapporto first, then builds the page and writes it through
 * FileNuovo, keeping the first cause of failure.
 */
#include "rapporto/rapporto.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

#include "comune/testo.h"
#include "formato/elementi.h"
#include "comune/versione.h"
#include "piattaforma/file.h"
#include "piattaforma/sostituzione.h"

namespace vl2dump {

namespace {

// The line that marks a page as this program's: a page holding it near its
// start may be replaced by the next one; any other file is left alone.
constexpr std::string_view GENERATORE = "<meta name=\"generator\" content=\"VL2dump rapporto\">";
// How far into an existing file the mark is looked for.
constexpr size_t INIZIO_LETTO = 4096;

// The same text righeProblemiPo puts before a warning. aggiungiRigheProblemi tells warnings from
// errors by it, so the two must stay equal.
constexpr std::string_view AVVISO = "avviso: ";

// The page forbids loading anything at all: no script, image, font, frame or
// connection; only its own inline style.
constexpr const char* POLITICA = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

// The bar is SVG and takes its colours from fill, the legend's spans from background: each of the
// three state colours stands here twice and has to be changed in both places.
constexpr const char* STILE =
    "body{font-family:system-ui,\"Segoe UI\",Arial,sans-serif;margin:1.5em auto;max-width:70em;padding:0 1em;"
    "color:#1d1d1f;background:#fff}\n"
    "h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.25em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
    "h3{font-size:1.05em;margin:1.2em 0 .3em}.sotto{color:#555;margin-top:0}\n"
    "table{border-collapse:collapse}td,th{padding:.25em .6em;text-align:left;vertical-align:middle}\n"
    "thead th{border-bottom:2px solid #999}tfoot td{border-top:2px solid #999;font-weight:bold}\n"
    "tbody tr:nth-child(even){background:#f4f4f6}.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".barra{width:16em;height:.9em;display:block;background:#e4e4e8}\n"
    ".tradotti{fill:#2e8b57}.fuzzy{fill:#e0a800}.originali{fill:#c8c8cc}\n"
    ".legenda span{display:inline-block;width:.9em;height:.9em;margin:0 .3em 0 1em;vertical-align:middle}\n"
    ".legenda .tradotti{background:#2e8b57}.legenda .fuzzy{background:#e0a800}"
    ".legenda .originali{background:#c8c8cc}\n"
    "pre{font-family:Consolas,\"DejaVu Sans Mono\",\"Courier New\",monospace}\n"
    ".riepilogo{background:#f4f4f6;padding:.6em;white-space:pre-wrap}\n"
    ".errore .gravita{color:#b00020;font-weight:bold}.avviso .gravita{color:#8a5a00}\n"
    ".luogo{font-family:Consolas,\"DejaVu Sans Mono\",monospace;white-space:nowrap}\n"
    ".riquadro{display:inline-block;margin:.3em 0;padding:.3em;border:1px dashed #999;line-height:1.35}\n"
    ".dentro{background:#e6f0ff;outline:1px solid #7a9cc6}.oltre{background:#ffd6d6;color:#900;"
    "text-decoration:underline wavy #c00}\n"
    ".codice{color:#555;border-bottom:1px dotted #555}.conto{color:#900;margin-left:1em}\n"
    ".nessuno{color:#2e8b57}\n";

// Everything taken from a file goes through here, in text and in attributes.
std::string esc(std::string_view t) {
  std::string s;
  s.reserve(t.size());
  for (const char c : t) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&#39;";
        break;
      // Carriage returns are dropped because paginaRapporto writes a whole line end for each line
      // feed; one kept here would end the line with CR CR LF.
      case '\r':
        break;
      default:
        s += c;
    }
  }
  return s;
}

std::string numero(unsigned long n) { return std::to_string(n); }

// How many characters a UTF-8 text holds (its continuation bytes aside).
size_t caratteri(std::string_view t) {
  // A continuation byte has 10 as its top bits, so the mask leaves 0x80. The two bytes C3 A8 of
  // "è" count as one character.
  return static_cast<size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// One cell of a text that does not fit, as drawn in the fixed-width font.
std::string cella(const std::string& c) {
  // A doubled brace is drawn as a single one and takes one column; without this case its two
  // characters would send it to the sign below.
  if (c == "{{") return "{";
  if (caratteri(c) == 1) return esc(c);
  // Any other cell that is not exactly one character becomes a currency sign (U+00A4), so that it
  // still fills one column and the box stays aligned. Its full text is in the title.
  return "<abbr class=\"codice\" title=\"" + esc(c) + "\">\xC2\xA4</abbr>";
}

// The bar of a file: translated, fuzzy, as in the original, out of 1000.
std::string barra(unsigned long tradotti, unsigned long fuzzy, unsigned long originali, const std::string& titolo) {
  const unsigned long tutti = tradotti + fuzzy + originali;
  std::string s =
      "<svg class=\"barra\" viewBox=\"0 0 1000 10\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"" +
      esc(titolo) + "\"><title>" + esc(titolo) + "</title>";
  // With nothing counted the division would be by zero; the bar is then just its empty ground.
  if (tutti > 0) {
    // unsigned long has 32 bits on Windows, where a count above 4294967 would overflow when
    // multiplied by 1000, hence the wider type.
    const unsigned long a = static_cast<unsigned long>(static_cast<unsigned long long>(tradotti) * 1000 / tutti);
    // The second width is the difference of two running totals and the third is what remains, so
    // the three add up to exactly 1000 despite rounding. With counts 1, 1, 1: a is 333, b is 666 -
    // 333 = 333, c is 334.
    const unsigned long b =
        static_cast<unsigned long>(static_cast<unsigned long long>(tradotti + fuzzy) * 1000 / tutti) - a;
    const unsigned long c = 1000 - a - b;
    unsigned long x = 0;
    for (const auto& [classe, largo] : {std::pair{"tradotti", a}, std::pair{"fuzzy", b}, std::pair{"originali", c}}) {
      if (largo > 0)
        s += std::string("<rect class=\"") + classe + "\" x=\"" + numero(x) + "\" y=\"0\" width=\"" + numero(largo) +
             "\" height=\"10\"/>";
      x += largo;
    }
  }
  return s + "</svg>";
}

// Rounds down, so 100% appears only when everything is translated: 199 of 200 gives 99%. With no
// total there is no percentage, only a dash.
std::string percentuale(unsigned long parte, unsigned long tutti) {
  if (tutti == 0) return "-";
  return numero(static_cast<unsigned long>(static_cast<unsigned long long>(parte) * 100 / tutti)) + "%";
}

std::string luogo(unsigned long riga, unsigned long colonna) {
  if (riga == 0) return "-";
  return numero(riga) + ":" + numero(colonna);
}

// The page is put together with single line feeds (inside <pre> as well),
// each turned into the CR LF every file of the program ends its lines with
// at the end.
struct Pagina {
  std::string s;
  void riga(const std::string& t) {
    s += t;
    s += '\n';
  }
};

void tabellaFile(Pagina& p, const Rapporto& r) {
  p.riga("<h2>Il gioco a colpo d'occhio</h2>");
  p.riga(
      "<p class=\"legenda\"><span class=\"tradotti\"></span>tradotti<span class=\"fuzzy\"></span>da rivedere "
      "(fuzzy)<span class=\"originali\"></span>come nell'originale</p>");
  p.riga("<table class=\"file\">");
  p.riga(
      "<thead><tr><th>File</th><th>Avanzamento</th><th class=\"n\">Tradotti</th><th class=\"n\">Fuzzy</th>"
      "<th class=\"n\">Come l'originale</th><th class=\"n\">Errori</th><th class=\"n\">Avvisi</th><th>Note</th>"
      "</tr></thead>");
  p.riga("<tbody>");
  // The rows' figures are summed here as they are written, so the footer agrees with them. A file
  // without counts shows dashes and adds only its errors and warnings.
  FileDelRapporto totale;
  totale.conteggi = true;
  std::string unita;
  bool unaUnita = true;
  for (const FileDelRapporto& f : r.file) {
    std::string celle = "<tr><td class=\"nome\">" + esc(f.nome) + "</td>";
    if (f.conteggi) {
      const unsigned long tutti = f.tradotti + f.fuzzy + f.originali;
      // Only "testi" takes the masculine ending; any other unit name gets "tradotte". The footer
      // makes the same choice, so a new masculine unit has to be added in both places.
      const std::string titolo = numero(f.tradotti) + " " + f.unita + (f.unita == "testi" ? " tradotti su " : " tradotte su ") + numero(tutti);
      celle += "<td>" + barra(f.tradotti, f.fuzzy, f.originali, titolo) + "</td><td class=\"n\">" + numero(f.tradotti) +
               "</td><td class=\"n\">" + numero(f.fuzzy) + "</td><td class=\"n\">" + numero(f.originali) + "</td>";
      totale.tradotti += f.tradotti;
      totale.fuzzy += f.fuzzy;
      totale.originali += f.originali;
      // The footer can name a unit only if the counted files share it. The first one found is
      // compared with the rest; when one differs, the footer falls back to "testi".
      if (unita.empty()) unita = f.unita;
      unaUnita = unaUnita && unita == f.unita;
    } else {
      celle += "<td></td><td class=\"n\">-</td><td class=\"n\">-</td><td class=\"n\">-</td>";
    }
    totale.errori += f.errori;
    totale.avvisi += f.avvisi;
    std::string nota = f.nota;
    // The unit goes before the file's own note: unit "testi" and note "x" give "in testi; x".
    if (f.conteggi && !f.unita.empty()) nota = "in " + f.unita + (nota.empty() ? "" : "; " + nota);
    celle += "<td class=\"n\">" + numero(f.errori) + "</td><td class=\"n\">" + numero(f.avvisi) + "</td><td>" +
             esc(nota) + "</td></tr>";
    p.riga(celle);
  }
  p.riga("</tbody>");
  if (!unaUnita || unita.empty()) unita = "testi";
  const unsigned long tutti = totale.tradotti + totale.fuzzy + totale.originali;
  p.riga("<tfoot><tr id=\"totale\"><td>Totale (" + numero(static_cast<unsigned long>(r.file.size())) +
         " file)</td><td>" +
         barra(totale.tradotti, totale.fuzzy, totale.originali,
               percentuale(totale.tradotti, tutti) + " " + unita + (unita == "testi" ? " tradotti" : " tradotte")) +
         "</td><td class=\"n\" data-cifra=\"tradotti\">" + numero(totale.tradotti) +
         "</td><td class=\"n\" data-cifra=\"fuzzy\">" + numero(totale.fuzzy) +
         "</td><td class=\"n\" data-cifra=\"originali\">" + numero(totale.originali) +
         "</td><td class=\"n\" data-cifra=\"errori\">" + numero(totale.errori) +
         "</td><td class=\"n\" data-cifra=\"avvisi\">" + numero(totale.avvisi) + "</td><td>" +
         percentuale(totale.tradotti, tutti) + " tradotto, in " + esc(unita) + "</td></tr></tfoot>");
  p.riga("</table>");
}

void riepilogo(Pagina& p, const Rapporto& r) {
  p.riga("<h2>Riepilogo del controllo</h2>");
  std::string s = "<pre class=\"riepilogo\">";
  for (size_t i = 0; i < r.riepilogo.size(); ++i) {
    // The line feed goes before every line but the first, so the block does not end in a blank
    // line.
    if (i > 0) s += '\n';
    s += esc(r.riepilogo[i]);
  }
  p.riga(s + "</pre>");
  if (r.limiti.empty()) return;
  p.riga("<h3>Limiti dei riquadri</h3>");
  p.riga("<ul class=\"limiti\">");
  for (const LimiteAppreso& l : r.limiti)
    p.riga("<li>" + esc(l.tipo) + ": righe fino a " + numero(l.larghezza) + " caratteri, " + numero(l.altezza) +
           " righe per riquadro, " + esc(l.origine) + "</li>");
  p.riga("</ul>");
}

void problemi(Pagina& p, const Rapporto& r) {
  p.riga("<h2>Problemi e avvisi</h2>");
  if (r.problemi.empty()) {
    p.riga("<p class=\"nessuno\">Nessun problema e nessun avviso.</p>");
    return;
  }
  // By file, in the order of the files' rows (then any other file in the
  // order met); within a file errors first, then by place.
  std::map<std::string, size_t> ordineFile;
  // emplace leaves a name already present alone, so a repeated file keeps its first rank. Files
  // that occur only in the problems are ranked after those of the table.
  for (const FileDelRapporto& f : r.file) ordineFile.emplace(f.nome, ordineFile.size());
  for (const ProblemaDelRapporto& q : r.problemi) ordineFile.emplace(q.file, ordineFile.size());
  std::vector<const ProblemaDelRapporto*> ordinati;
  for (const ProblemaDelRapporto& q : r.problemi) ordinati.push_back(&q);
  std::stable_sort(ordinati.begin(), ordinati.end(), [&](const auto* a, const auto* b) {
    const size_t fa = ordineFile[a->file], fb = ordineFile[b->file];
    if (fa != fb) return fa < fb;
    if (a->errore != b->errore) return a->errore;
    if (a->riga != b->riga) return a->riga < b->riga;
    return a->colonna < b->colonna;
  });
  // The sort has put each file's problems side by side. j runs to the end of the group while
  // counting it for the heading, then the inner loop brings i up to j, which is what moves this
  // loop on.
  for (size_t i = 0; i < ordinati.size();) {
    const std::string& file = ordinati[i]->file;
    size_t j = i;
    unsigned long errori = 0, avvisi = 0;
    for (; j < ordinati.size() && ordinati[j]->file == file; ++j) (ordinati[j]->errore ? errori : avvisi) += 1;
    std::string conto;
    if (errori > 0) conto = quanti(errori, "errore", "errori");
    if (avvisi > 0) conto += (conto.empty() ? "" : ", ") + quanti(avvisi, "avviso", "avvisi");
    p.riga("<h3>" + esc(file) + " <small>(" + conto + ")</small></h3>");
    p.riga("<table class=\"problemi\">");
    for (; i < j; ++i) {
      const ProblemaDelRapporto& q = *ordinati[i];
      p.riga(std::string("<tr class=\"") + (q.errore ? "errore" : "avviso") + "\"><td class=\"gravita\">" +
             (q.errore ? "errore" : "avviso") + "</td><td class=\"luogo\">" + esc(q.file) + ":" +
             luogo(q.riga, q.colonna) + "</td><td>" + esc(q.messaggio) + "</td></tr>");
    }
    p.riga("</table>");
  }
}

// A text that does not fit, drawn as the box it should fit in: each line's
// first `larghezza` cells on the box's ground (padded to its width), the
// cells past them, and every line past the box's `altezza`, marked as
// spilling over, with by how much.
std::string riquadro(const TestoFuori& t) {
  // The box is drawn at its full height even when the text has fewer lines; the missing ones
  // become blank rows.
  const size_t righe = std::max<size_t>(t.righe.size(), t.altezza);
  std::string s = "<pre class=\"riquadro\">";
  for (size_t i = 0; i < righe; ++i) {
    if (i > 0) s += "\n";
    // A shared empty line, so that celle can be a reference in both cases and no line is copied.
    static const std::vector<std::string> vuota;
    const std::vector<std::string>& celle = i < t.righe.size() ? t.righe[i] : vuota;
    const bool sotto = i >= t.altezza;
    // A line past the height has no cells inside. For a width of 20, a line of 23 cells has 20
    // inside, three spilling over and the label "+3"; one of 18 cells is padded with two spaces.
    const size_t dentro = sotto ? 0 : std::min<size_t>(celle.size(), t.larghezza);
    if (!sotto) {
      s += "<span class=\"dentro\">";
      for (size_t k = 0; k < dentro; ++k) s += cella(celle[k]);
      // dentro never exceeds the width here, so this unsigned subtraction cannot wrap.
      s += std::string(t.larghezza - dentro, ' ') + "</span>";
    }
    if (dentro < celle.size()) {
      s += "<span class=\"oltre\">";
      for (size_t k = dentro; k < celle.size(); ++k) s += cella(celle[k]);
      s += "</span>";
    }
    if (sotto) s += "<span class=\"conto\">riga in più</span>";
    else if (celle.size() > t.larghezza)
      s += "<span class=\"conto\">+" + numero(static_cast<unsigned long>(celle.size() - t.larghezza)) + "</span>";
  }
  return s + "</pre>";
}

void fuori(Pagina& p, const Rapporto& r) {
  if (r.fuori.empty()) return;
  p.riga("<h2>Testi che non entrano nel riquadro</h2>");
  for (const TestoFuori& t : r.fuori) {
    p.riga("<figure class=\"fuori\"><figcaption><span class=\"luogo\">" + esc(t.file) + ":" + luogo(t.riga, t.colonna) +
           "</span> " + esc(t.tipo) + ", riquadro di " + numero(t.larghezza) + " caratteri per " + numero(t.altezza) +
           (t.altezza == 1 ? " riga" : " righe") + "</figcaption>");
    p.riga(riquadro(t));
    p.riga("</figure>");
  }
}

Risultato rapportoEsistente(const std::string& percorso, const std::string& controllato) {
  Risultato r(Esito::RapportoEsistente, percorso);
  r.altro = controllato;
  r.comando = Comando::Verifica;
  return r;
}

}  // namespace

// Reads back lines in the form righeProblemiPo writes. One that does not match in full goes
// unchanged to the summary, so no line is lost. nome must be the name the lines were made with, or
// they all end up there.
void aggiungiRigheProblemi(Rapporto& r, const std::string& nome, std::string_view righe) {
  while (!righe.empty()) {
    const size_t a = righe.find('\n');
    std::string_view riga = righe.substr(0, a);
    // A last line without a line feed gives npos: the text must then be emptied by hand, since
    // npos + 1 wraps to 0 and would start the same line again without end.
    righe = a == std::string_view::npos ? std::string_view{} : righe.substr(a + 1);
    // The length is checked before the character after the name is read. The colon keeps "a.po"
    // from matching a line of "a.po2".
    if (!riga.starts_with(nome) || riga.size() <= nome.size() || riga[nome.size()] != ':') {
      r.riepilogo.emplace_back(riga);
      continue;
    }
    // "RIGA:COLONNA: messaggio" after the name and its colon.
    std::string_view resto = riga.substr(nome.size() + 1);
    unsigned long numeri[2] = {0, 0};
    bool luogo = true;
    // Each round needs at least one digit and a colon after the digits, and removes both. From
    // "12:5: testo" the first round takes 12 and leaves "5: testo", the second takes 5 and leaves
    // " testo".
    for (unsigned long& n : numeri) {
      size_t k = 0;
      while (k < resto.size() && resto[k] >= '0' && resto[k] <= '9')
        n = n * 10 + static_cast<unsigned long>(resto[k++] - '0');
      if (k == 0 || k >= resto.size() || resto[k] != ':') {
        luogo = false;
        break;
      }
      resto.remove_prefix(k + 1);
    }
    if (!luogo || !resto.starts_with(' ')) {
      r.riepilogo.emplace_back(riga);
      continue;
    }
    resto.remove_prefix(1);
    ProblemaDelRapporto q;
    q.file = nome;
    q.riga = numeri[0];
    q.colonna = numeri[1];
    // Whatever lacks the prefix counts as an error. The prefix is cut from a warning because the
    // table shows the severity in a column of its own.
    q.errore = !resto.starts_with(AVVISO);
    if (!q.errore) resto.remove_prefix(AVVISO.size());
    q.messaggio = std::string(resto);
    r.problemi.push_back(std::move(q));
  }
}

// An empty line between others is kept as an empty entry, while a line feed at the very end adds
// none.
void aggiungiRiepilogo(Rapporto& r, std::string_view righe) {
  while (!righe.empty()) {
    const size_t a = righe.find('\n');
    r.riepilogo.emplace_back(righe.substr(0, a));
    righe = a == std::string_view::npos ? std::string_view{} : righe.substr(a + 1);
  }
}

std::string paginaRapporto(const Rapporto& r) {
  Pagina p;
  p.riga("<!DOCTYPE html>");
  p.riga("<html lang=\"it\">");
  p.riga("<head>");
  p.riga("<meta charset=\"utf-8\">");
  // Stands before the title, whose length varies, so that it falls within the first INIZIO_LETTO
  // bytes, where controllaRapporto looks for it; moved further down, it could keep the next run
  // from replacing the page.
  p.riga(std::string(GENERATORE));
  // A policy given in a meta element governs only what follows it, so it comes before the style.
  // Its single quotes need no escaping inside the double-quoted attribute.
  p.riga(std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + POLITICA + "\">");
  p.riga("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  p.riga("<title>Stato della traduzione: " + esc(r.titolo) + "</title>");
  p.riga(std::string("<style>\n") + STILE + "</style>");
  p.riga("</head>");
  p.riga("<body>");
  p.riga("<h1>Stato della traduzione</h1>");
  p.riga("<p class=\"sotto\">" + esc(r.titolo) + " &middot; " + esc(VL2DUMP_BANNER) + "</p>");
  tabellaFile(p, r);
  riepilogo(p, r);
  problemi(p, r);
  fuori(p, r);
  p.riga("</body>");
  p.riga("</html>");
  std::string pagina;
  // The extra sixteenth is an estimate of the room for the added carriage returns; a page with
  // more lines only makes the string grow.
  pagina.reserve(p.s.size() + p.s.size() / 16);
  for (const char c : p.s) {
    if (c == '\n') pagina += FINE_RIGA;
    else pagina += c;
  }
  return pagina;
}

// Gives Ok when there is no file at the path, when it is empty or when it holds the mark. Any
// other readable file gives RapportoEsistente, and one that cannot be opened gives
// ScritturaRapporto with its cause. It writes nothing itself, so it can also be called ahead of
// the work.
Risultato controllaRapporto(const std::string& percorso, const std::string& controllato) {
  if (Causa c = sostituibile(percorso)) return {Esito::ScritturaRapporto, percorso, c};
  Causa causa;
  const File f = apriLettura(percorso, causa);
  if (!f) {
    if (causa.motivo == Motivo::NonEsiste) return Esito::Ok;
    return {Esito::ScritturaRapporto, percorso, causa};
  }
  std::string inizio(INIZIO_LETTO, '\0');
  // Cut to the bytes really read: an empty file then gives an empty string instead of 4096 zero
  // bytes, which would be taken for someone else's content.
  inizio.resize(std::fread(inizio.data(), 1, inizio.size(), f.get()));
  if (inizio.empty() || inizio.find(GENERATORE) != std::string::npos) return Esito::Ok;
  return rapportoEsistente(percorso, controllato);
}

Risultato scriviRapporto(const std::string& percorso, const std::string& controllato, const Rapporto& r) {
  if (Risultato c = controllaRapporto(percorso, controllato); !c.ok()) return c;
  const std::string pagina = paginaRapporto(r);
  FileNuovo nuovo(percorso);
  Causa c = nuovo.crea();
  // fwrite may fail without setting errno; clearing it keeps the value of an earlier call from
  // being reported as the cause.
  errno = 0;
  if (!c && std::fwrite(pagina.data(), 1, pagina.size(), nuovo.flusso()) != pagina.size()) c = causaPosix(errno, false);
  // Each step runs only while there is no cause, so metti is not reached after a failed write or
  // close, and c keeps the first failure.
  if (!c) c = nuovo.chiudi();
  if (!c) c = nuovo.metti();
  if (c) return {Esito::ScritturaRapporto, percorso, c};
  return Esito::Ok;
}

}  // namespace vl2dump
