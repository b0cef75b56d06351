// The page for the team (-v ... --rapporto stato.html). The page's writer on
// models built here: a text that does not fit drawn against its box, every
// text taken from a file escaped, problems grouped by file with errors
// first. Through the real program: the page of a single and of a folder
// check, what it never replaces, the command lines refused. In Debian's
// chromium: the page loads without a console message or a request, and the
// figures it shows are those of the console summary.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "rapporto/rapporto.h"
#include "support/fixture.h"
#include "support/strumenti.h"

using namespace prova;

namespace {

namespace fs = std::filesystem;
using vl2dump::ProblemaDelRapporto;
using vl2dump::TestoFuori;

// The <pre> a text that does not fit is drawn as, from the page.
std::string riquadroDi(const std::string& pagina) {
  const size_t a = pagina.find("<pre class=\"riquadro\">");
  const size_t b = pagina.find("</pre>", a);
  if (a == std::string::npos || b == std::string::npos) return {};
  return pagina.substr(a, b + 6 - a);
}

TEST(RapportoPagina, ATextIsDrawnAgainstItsBoxWithWhatSpillsOverMarked) {
  const std::string D = "<span class=\"dentro\">", O = "<span class=\"oltre\">", F = "</span>";
  struct Caso {
    const char* nome;
    unsigned larghezza, altezza;
    std::vector<std::vector<std::string>> righe;
    std::string atteso;
  };
  const std::vector<Caso> casi = {
      // At the limit: nothing marked.
      {"al limite", 3, 1, {{"a", "b", "c"}}, "<pre class=\"riquadro\">" + D + "abc" + F + "</pre>"},
      // One over, a code and "{{" one cell each, an accented letter one cell.
      {"uno oltre, con un codice",
       4,
       1,
       {{"\xC3\xA8", "{1F}", "{{", "x", "y"}},
       "<pre class=\"riquadro\">" + D + "\xC3\xA8<abbr class=\"codice\" title=\"{1F}\">\xC2\xA4</abbr>{x" + F + O +
           "y" + F + "<span class=\"conto\">+1</span></pre>"},
      // A short line padded to the box; a line past the box's height all
      // marked; an empty row of the box drawn empty.
      {"una riga in pi\xC3\xB9",
       3,
       2,
       {{"a"}, {"b", "c"}, {"d"}},
       "<pre class=\"riquadro\">" + D + "a  " + F + "\r\n" + D + "bc " + F + "\r\n" + O + "d" + F +
           "<span class=\"conto\">riga in pi\xC3\xB9</span></pre>"},
      {"far over, box taller than the text",
       2,
       3,
       {{"a", "b", "c", "d", "e", "f"}},
       "<pre class=\"riquadro\">" + D + "ab" + F + O + "cdef" + F + "<span class=\"conto\">+4</span>\r\n" + D + "  " +
           F + "\r\n" + D + "  " + F + "</pre>"},
  };
  for (const Caso& c : casi) {
    vl2dump::Rapporto r;
    TestoFuori t;
    t.file = "scena01.txt";
    t.riga = 7;
    t.colonna = 7;
    t.tipo = "testo";
    t.larghezza = c.larghezza;
    t.altezza = c.altezza;
    t.righe = c.righe;
    r.fuori.push_back(t);
    const std::string pagina = vl2dump::paginaRapporto(r);
    EXPECT_EQ(riquadroDi(pagina), c.atteso) << c.nome;
    EXPECT_NE(pagina.find("scena01.txt:7:7</span> testo, riquadro di " + std::to_string(c.larghezza) + " caratteri"),
              std::string::npos)
        << c.nome;
  }
}

// What a document can hold, put in every field the page shows: none of it
// reaches the page as markup, in text or in an attribute.
TEST(RapportoPagina, EverythingTakenFromAFileIsEscaped) {
  const std::string male = "<b x='1'>\"&amp;";
  const std::string bene = "&lt;b x=&#39;1&#39;&gt;&quot;&amp;amp;";
  vl2dump::Rapporto r;
  r.titolo = "Verifica di " + male;
  r.file.push_back({male + ".txt", "stanze", true, 1, 0, 2, 1, 0, male});
  r.problemi.push_back({true, male + ".txt", 3, 4, male});
  r.limiti.push_back({male, 30, 3, male});
  r.riepilogo.push_back(male);
  TestoFuori t;
  t.file = male;
  t.tipo = male;
  t.larghezza = 1;
  t.altezza = 1;
  t.righe = {{"<", "&", "\"", "'", "{\"><script>}"}};
  r.fuori.push_back(t);
  const std::string pagina = vl2dump::paginaRapporto(r);
  EXPECT_EQ(pagina.find("<b "), std::string::npos);
  EXPECT_EQ(pagina.find("<script"), std::string::npos);
  EXPECT_EQ(pagina.find("x='1'"), std::string::npos);
  size_t volte = 0;
  for (size_t p = 0; (p = pagina.find(bene, p)) != std::string::npos; ++p) ++volte;
  EXPECT_GE(volte, 10u);  // title, heading, row, note, bar's label, problem, limit, summary, figure, box
  EXPECT_NE(pagina.find("title=\"{&quot;&gt;&lt;script&gt;}\""), std::string::npos);
  // Every line ends in CR LF, the <pre> blocks too.
  for (size_t p = 0; (p = pagina.find('\n', p)) != std::string::npos; ++p) ASSERT_EQ(pagina[p - 1], '\r') << p;
}

TEST(RapportoPagina, ProblemsGoByFileInTheOrderOfTheRowsErrorsFirst) {
  vl2dump::Rapporto r;
  r.file.push_back({"b.txt", "", false, 0, 0, 0, 0, 0, ""});
  r.file.push_back({"a.txt", "", false, 0, 0, 0, 0, 0, ""});
  r.problemi = {{false, "a.txt", 1, 1, "P1"}, {true, "b.txt", 5, 2, "P2"}, {true, "a.txt", 9, 1, "P3"},
                {false, "b.txt", 2, 1, "P4"}, {true, "b.txt", 3, 8, "P5"}, {true, "z.txt", 0, 0, "P6"}};
  const std::string pagina = vl2dump::paginaRapporto(r);
  size_t ultimo = 0;
  for (const char* m : {"P5", "P2", "P4", "P3", "P1", "P6"}) {
    const size_t p = pagina.find(std::string("<td>") + m + "</td>");
    ASSERT_NE(p, std::string::npos) << m;
    EXPECT_GT(p, ultimo) << m;
    ultimo = p;
  }
  EXPECT_NE(pagina.find("<h3>b.txt <small>(2 errori, 1 avviso)</small></h3>"), std::string::npos);
  EXPECT_NE(pagina.find("z.txt:-</td>"), std::string::npos);  // no place: the file as a whole
}

// The problem lines as the console prints them, read into the model: the
// file's own name may hold colons (a Windows path), and a line without a
// place goes to the summary.
TEST(RapportoPagina, ProblemLinesAreReadAtTheirPlaces) {
  vl2dump::Rapporto r;
  const std::string nome = "C:\\doc:1\\a.txt";
  vl2dump::aggiungiRigheProblemi(r, nome,
                                 nome + ":12:3: carattere non valido\n" + nome + ":4:1: avviso: <text> aggiunto: x\n" +
                                     nome + ": altri 2 problemi non mostrati (2 errori): correggi i primi\n");
  ASSERT_EQ(r.problemi.size(), 2u);
  EXPECT_TRUE(r.problemi[0].errore);
  EXPECT_EQ(r.problemi[0].riga, 12u);
  EXPECT_EQ(r.problemi[0].colonna, 3u);
  EXPECT_EQ(r.problemi[0].messaggio, "carattere non valido");
  EXPECT_FALSE(r.problemi[1].errore);
  EXPECT_EQ(r.problemi[1].messaggio, "<text> aggiunto: x");
  EXPECT_EQ(r.problemi[1].file, nome);
  EXPECT_EQ(r.riepilogo,
            std::vector<std::string>{nome + ": altri 2 problemi non mostrati (2 errori): correggi i primi"});
}

// ---- Through the real program.

const std::string SCRITTO = "Rapporto per la squadra scritto in ";

class Rapporto : public ConCartella {
 protected:
  // The sample dumped, with a text edited so that it has an error and
  // characters the page must escape.
  void preparaEsempio() {
    const Dump d = dumpa(leggiFile(VL2DUMP_ESEMPIO));
    ASSERT_EQ(d.run.stato, 0) << d.run;
    std::string doc = d.doc;
    const size_t p = doc.find("<text>");
    ASSERT_NE(p, std::string::npos);
    doc.insert(p + 6, "Ciao <b> & \"amici\" ");
    scriviFile(percorso("scena01.txt"), doc);
  }
};

// The page is written beside the check's own output, which stays what it
// is without the option; the option goes before or after the paths; the
// next run replaces the page it wrote.
TEST_F(Rapporto, ASingleCheckWritesThePageAndItsOwnPageIsReplaced) {
  preparaEsempio();
  const std::string doc = percorso("scena01.txt"), dat = percorso("scena01.dat"), html = percorso("stato.html");
  const Esecuzione senza = esegui({"-v", doc, dat});
  ASSERT_EQ(senza.stato, 1) << senza;
  const Esecuzione con = esegui({"-v", doc, dat, "--rapporto", html});
  EXPECT_EQ(con.stato, 1);
  EXPECT_EQ(con.uscita, senza.uscita + console(SCRITTO + html + ": aprilo con il browser\n")) << con;
  const std::string pagina = leggiTesto(html);
  EXPECT_EQ(pagina.rfind("<!DOCTYPE html>\r\n<html lang=\"it\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n", 0), 0u);
  EXPECT_NE(pagina.find("Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos);
  EXPECT_EQ(pagina.find("<b>"), std::string::npos);
  // Each problem line of the console is on the page, at its place.
  std::istringstream righe(senza.uscita);
  size_t problemi = 0;
  for (std::string riga; std::getline(righe, riga);) {
    if (!riga.starts_with(doc + ":")) continue;
    const size_t fine = riga.find(": ", doc.size());
    EXPECT_NE(pagina.find(riga.substr(doc.size() + 1, fine - doc.size() - 1) + "</td>"), std::string::npos) << riga;
    ++problemi;
  }
  EXPECT_GE(problemi, 2u);
  EXPECT_NE(pagina.find("&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.dat.log", "scena01.txt", "stato.html"}));

  scriviFile(percorso("scena01.txt"), ConCartella::dumpa(leggiFile(VL2DUMP_ESEMPIO)).doc);
  const Esecuzione dopo = esegui({"-v", "--RAPPORTO", html, doc, dat});
  EXPECT_EQ(dopo.stato, 0) << dopo;
  EXPECT_NE(leggiTesto(html), pagina);
  EXPECT_NE(leggiTesto(html).find("Nessun problema e nessun avviso."), std::string::npos);
}

// A file in the page's place that no run wrote is left as it is, and the
// check does not even run; a folder there is said as soon; an empty file
// holds nothing to lose.
TEST_F(Rapporto, AFileThatIsNoPageOfOursIsNeverReplaced) {
  preparaEsempio();
  const std::string doc = percorso("scena01.txt"), dat = percorso("scena01.dat");
  const std::string testoDoc = leggiTesto(doc);
  struct Caso {
    std::string nome, contenuto;
  };
  for (const Caso& c : std::vector<Caso>{
           {"appunti.html", "<!DOCTYPE html>\r\n<html><body>Le mie note</body></html>\r\n"},
           {"note.txt", "da fare: scena 3\n"},
           {"scena01.txt", testoDoc},  // the document itself
       }) {
    const std::string html = percorso(c.nome);
    scriviFile(html, c.contenuto);
    const Esecuzione e = esegui({"-v", doc, dat, "--rapporto", html});
    EXPECT_EQ(e.stato, 2) << c.nome;
    EXPECT_EQ(e.uscita,
              console("Il file " + html + ", dove va il rapporto del controllo di " + doc +
                      ", esiste gi\xC3\xA0 e non \xC3\xA8 un rapporto di VL2dump, quindi resta com'\xC3\xA8 "
                      "(il suo contenuto andrebbe perso): scegli un altro nome per il rapporto (per esempio "
                      "stato.html), o prima sposta, rinomina o cancella quel file - Operazione non riuscita\n"))
        << e;
    EXPECT_EQ(leggiTesto(html), c.contenuto) << c.nome;
  }
  // A folder in its place: the page cannot be written, said before the check.
  fs::create_directory(percorso("stato.html"));
  const Esecuzione cartella = esegui({"-v", doc, dat, "--rapporto", percorso("stato.html")});
  EXPECT_EQ(cartella.stato, 2);
  EXPECT_EQ(cartella.uscita, console("Impossibile scrivere il rapporto " + percorso("stato.html") +
                                     ": \xC3\xA8 una cartella, non un file - Operazione non riuscita\n"))
      << cartella;
  scriviFile(percorso("vuoto.html"), std::string());
  EXPECT_EQ(esegui({"-v", doc, dat, "--rapporto", percorso("vuoto.html")}).stato, 1);
  EXPECT_NE(leggiTesto(percorso("vuoto.html")).find("<!DOCTYPE html>"), std::string::npos);
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"appunti.html", "note.txt", "scena01.dat", "scena01.dat.log",
                                                   "scena01.txt", "stato.html", "vuoto.html"}));
}

// A PO file's row counts its entries as the console's summary does, and its
// problems are at their places in the PO file.
TEST_F(Rapporto, APoFilesRowCountsItsEntries) {
  scriviFile(percorso("scena01.dat"), leggiFile(VL2DUMP_ESEMPIO));
  const std::string po = percorso("scena01.po"), dat = percorso("scena01.dat"), html = percorso("stato.html");
  ASSERT_EQ(esegui({"-e", "--po", dat, po}).stato, 0);
  std::string testo = leggiTesto(po);
  for (const auto& [da, a] : std::vector<std::pair<std::string, std::string>>{
           {"msgid \"Buy a ticket\"\nmsgstr \"\"", "msgid \"Buy a ticket\"\nmsgstr \"Compra <un> biglietto<new/>\""},
           {"#, no-wrap\nmsgctxt \"0002:3\"", "#, fuzzy, no-wrap\nmsgctxt \"0002:3\""},
           {"msgid \"Leave\"\nmsgstr \"\"", "msgid \"Leave\"\nmsgstr \"Vai via\""}}) {
    const size_t p = testo.find(da);
    ASSERT_NE(p, std::string::npos) << da;
    testo.replace(p, da.size(), a);
  }
  scriviFile(po, testo);
  const Esecuzione e = esegui({"-v", po, dat, "--rapporto", html});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(e.uscita, m,
                                std::regex("voci: (\\d+) tradott[ae], (\\d+) da rivedere \\(fuzzy\\), "
                                           "(\\d+) da tradurre")))
      << e;
  const std::string pagina = leggiTesto(html);
  EXPECT_NE(pagina.find("<td class=\"n\">" + m[1].str() + "</td><td class=\"n\">" + m[2].str() +
                        "</td><td class=\"n\">" + m[3].str() + "</td>"),
            std::string::npos)
      << pagina;
  EXPECT_EQ(m[1].str() + m[2].str(), "11");
  EXPECT_NE(pagina.find(">in voci<"), std::string::npos);
  const size_t riga = e.uscita.find(po + ":");
  ASSERT_NE(riga, std::string::npos) << e;
  const std::string luogo =
      e.uscita.substr(riga + po.size() + 1, e.uscita.find(": ", riga + po.size()) - riga - po.size() - 1);
  EXPECT_NE(pagina.find(po + ":" + luogo + "</td>"), std::string::npos) << luogo;
}

// The option's mistakes are the usage text, and nothing is written.
TEST_F(Rapporto, TheOptionsMistakesGetTheUsageText) {
  preparaEsempio();
  const std::string doc = percorso("scena01.txt"), dat = percorso("scena01.dat"), html = percorso("stato.html");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-e", dat, percorso("x.txt"), "--rapporto", html},
           {"-c", doc, dat, "--rapporto", html},
           {"-c", "--rapporto", html, doc, dat},
           {"-v", doc, dat, "--rapporto"},
           {"-v", "--rapporto", doc, dat},
           {"-v", "--rapporto", html, "--rapporto", html, doc, dat},
           {"-v", "--rapporto", html, doc, dat, "--rapporto", percorso("b.html")},
           {"-v", doc, dat, "--rapporto", "--po"},
           {"-v", doc, dat, "--rapporto", ""},
           {"-v", doc, "--rapporto", html},
       }) {
    const Esecuzione e = esegui(args);
    EXPECT_EQ(e.stato, 1) << e;
    EXPECT_EQ(e.uscita.rfind(console(BANNER + " - USO:\n"), 0), 0u) << e;
  }
  EXPECT_EQ(contenuto(), (std::vector<std::string>{"scena01.dat", "scena01.dat.log", "scena01.txt"}));
}

// One stanza: a text run and a wait.
StanzaProva stanza(uint8_t etichetta, const std::string& testo) {
  Byte script = {0x17, 0x01};
  for (const char c : testo) script.push_back(static_cast<uint8_t>(c));
  for (const uint8_t b : {0x1B, 0x17, 0x00}) script.push_back(b);
  return {{0x00, etichetta}, script};
}

// A folder of data files and their documents: one translated in part, one
// with an error, a data file without a document.
class RapportoCartella : public ConCartella {
 protected:
  void SetUp() override {
    ConCartella::SetUp();
    fs::create_directory(percorso("dati"));
    fs::create_directory(percorso("documenti"));
    scriviFile(percorso("dati/scena01.dat"),
               fileDati(bloccoCanonico({stanza(1, "Hi"), stanza(2, "Yo"), stanza(3, "Go")})));
    scriviFile(percorso("dati/scena02.dat"), fileDati(bloccoCanonico({stanza(1, "One")})));
    scriviFile(percorso("dati/scena03.dat"), fileDati(bloccoCanonico({stanza(1, "Left")})));
    const Esecuzione e = esegui({"-e", percorso("dati"), percorso("documenti")});
    EXPECT_EQ(e.stato, 0) << e;
    fs::remove(percorso("documenti/scena03.txt"));
    cambia("documenti/scena01.txt", "Hi", "Ciao");
    cambia("documenti/scena02.txt", "One", "Uno <b>");
  }
  void cambia(const std::string& nome, const std::string& da, const std::string& a) {
    std::string t = leggiTesto(percorso(nome));
    const size_t p = t.find(">" + da);
    ASSERT_NE(p, std::string::npos);
    scriviFile(percorso(nome), t.replace(p + 1, da.size(), a));
  }
  // The figures the console's last line gives.
  struct Cifre {
    unsigned long modificate = 0, stanze = 0, errori = 0, avvisi = 0;
  };
  static Cifre cifreConsole(const std::string& uscita) {
    Cifre c;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(uscita, m, std::regex("(\\d+) stanz[ae] su (\\d+) con testo modificato")));
    c.modificate = std::stoul(m[1]);
    c.stanze = std::stoul(m[2]);
    if (std::regex_search(uscita, m, std::regex(", (\\d+) error[ei]"))) c.errori = std::stoul(m[1]);
    if (std::regex_search(uscita, m, std::regex(", (\\d+) avvis[oi]"))) c.avvisi = std::stoul(m[1]);
    return c;
  }
  // The totals row of a page (as written, or as a browser serialises it).
  static std::map<std::string, unsigned long> totaliPagina(const std::string& pagina) {
    std::map<std::string, unsigned long> t;
    const std::regex cifra("data-cifra=\"(\\w+)\">(\\d+)<");
    for (auto it = std::sregex_iterator(pagina.begin(), pagina.end(), cifra); it != std::sregex_iterator(); ++it)
      t[(*it)[1]] = std::stoul((*it)[2]);
    return t;
  }
};

TEST_F(RapportoCartella, AFolderCheckHasARowPerFileAndTheConsolesTotals) {
  const Esecuzione e = esegui({"-v", percorso("documenti"), percorso("dati"), "--rapporto", percorso("stato.html")});
  EXPECT_EQ(e.stato, 1) << e;
  const std::string pagina = leggiTesto(percorso("stato.html"));
  for (const std::string& nome : {percorso("documenti/scena01.txt"), percorso("documenti/scena02.txt")})
    EXPECT_NE(pagina.find("<td class=\"nome\">" + nome + "</td>"), std::string::npos) << nome;
  EXPECT_NE(pagina.find("<td class=\"nome\">scena03.dat</td>"), std::string::npos);
  EXPECT_NE(pagina.find("manca il documento"), std::string::npos);
  const Cifre c = cifreConsole(e.uscita);
  const auto t = totaliPagina(pagina);
  EXPECT_EQ(t.at("tradotti"), c.modificate);
  EXPECT_EQ(t.at("tradotti") + t.at("fuzzy") + t.at("originali"), c.stanze);
  EXPECT_EQ(t.at("errori"), c.errori);
  EXPECT_EQ(t.at("avvisi"), c.avvisi);
  EXPECT_GE(c.errori, 1u);
  EXPECT_TRUE(e.uscita.ends_with(console(SCRITTO + percorso("stato.html") + ": aprilo con il browser\n"))) << e;
}

// ---- In a real browser: Debian's chromium, on the page the program under
// test wrote (the Linux one, or the Windows exe under wine).

// Runs chromium headless on a page with its own profile in `dir`, every
// host name unresolvable (so nothing leaves the machine, and chromium's own
// background requests fail at once), keeping its console messages and a
// log of every request. Returns the page as the browser serialised it.
struct Caricata {
  int stato = -1;
  std::string dom, messaggi, rete;
};

Caricata carica(const std::string& dir, const std::string& pagina, const std::string& nome) {
  const std::string base = dir + "/" + nome;
  const std::string comando =
      "chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --host-resolver-rules='MAP * ~NOTFOUND' --enable-logging=stderr "
      "--v=0 --user-data-dir='" +
      base + ".profilo' --log-net-log='" + base + ".rete.json' --dump-dom 'file://" + pagina + "' >'" + base +
      ".dom' 2>'" + base + ".err' </dev/null";
  Caricata c;
  c.stato = std::system(comando.c_str());
  c.dom = leggiTesto(base + ".dom");
  c.messaggi = leggiTesto(base + ".err");
  c.rete = esiste(base + ".rete.json") ? leggiTesto(base + ".rete.json") : std::string();
  return c;
}

// The console messages of the page (chromium logs each as ":CONSOLE").
bool conMessaggi(const Caricata& c) { return c.messaggi.find(":CONSOLE") != std::string::npos; }
// A request the page made: the net log gives every request of a page opened
// from a file the network isolation key of file://; chromium's own have
// none of that.
bool conRichieste(const Caricata& c) { return c.rete.find("\"network_isolation_key\":\"file://") != std::string::npos; }

bool senzaChromium() {
  if (presente("chromium")) return false;
  // CI installs it (scripts/test.sh) and says so: there its absence fails.
  const char* richiesto = std::getenv("VL2DUMP_NEED_CHROMIUM");
  EXPECT_FALSE(richiesto && *richiesto == '1') << "chromium is required here but not installed";
  return true;
}

TEST_F(RapportoCartella, TheBrowserLoadsThePageQuietlyAndShowsTheConsolesFigures) {
  if (senzaChromium()) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  // The two checks catch what they look for: a page that loads an image
  // from the network, and one whose policy blocks it (a console message).
  scriviFile(percorso("rete.html"), std::string("<!DOCTYPE html><html><body><img src=\"http://esempio.invalid/x.png\">"
                                                "</body></html>"));
  scriviFile(percorso("bloccata.html"),
             std::string("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Security-Policy\" "
                         "content=\"default-src 'none'\"></head><body><img src=\"http://esempio.invalid/x.png\">"
                         "</body></html>"));
  const Caricata rete = carica(dir_, percorso("rete.html"), "rete");
  EXPECT_TRUE(conRichieste(rete)) << rete.messaggi;
  const Caricata bloccata = carica(dir_, percorso("bloccata.html"), "bloccata");
  EXPECT_TRUE(conMessaggi(bloccata)) << bloccata.messaggi;
  EXPECT_FALSE(conRichieste(bloccata));

  const std::string html = percorso("stato.html");
  const Esecuzione e = esegui({"-v", percorso("documenti"), percorso("dati"), "--rapporto", html});
  ASSERT_EQ(e.stato, 1) << e;
  const Caricata c = carica(dir_, html, "stato");
  EXPECT_EQ(c.stato, 0) << c.messaggi;
  EXPECT_FALSE(conMessaggi(c)) << c.messaggi;
  EXPECT_FALSE(conRichieste(c));
  EXPECT_NE(c.dom.find("<h1>Stato della traduzione</h1>"), std::string::npos) << c.dom;
  // The figures as the browser shows them, against the console's.
  const Cifre cifre = cifreConsole(e.uscita);
  const auto t = totaliPagina(c.dom);
  ASSERT_EQ(t.size(), 5u) << c.dom;
  EXPECT_EQ(t.at("tradotti"), cifre.modificate);
  EXPECT_EQ(t.at("tradotti") + t.at("fuzzy") + t.at("originali"), cifre.stanze);
  EXPECT_EQ(t.at("errori"), cifre.errori);
  EXPECT_EQ(t.at("avvisi"), cifre.avvisi);
  // The escaped text of a document is text in the browser, not an element.
  EXPECT_NE(c.dom.find("comando non riconosciuto: &lt;b&gt;"), std::string::npos);

  // Every document without errors, one line too long for the box given:
  // the page counts the texts as the console's line of the checks does, and
  // draws the text in a box of that width with the spill marked.
  cambia("documenti/scena02.txt", "Uno <b>", "Uno");
  cambia("documenti/scena01.txt", "Yo", "Una riga troppo lunga");
  const Esecuzione f = esegui({"-v", "--larghezza", "12", percorso("documenti"), percorso("dati"), "--rapporto", html});
  ASSERT_EQ(f.stato, 0) << f;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(f.uscita, m,
                                std::regex("Testi nella cartella [^:]*: (\\d+) test[oi] tradott[oi], (\\d+) come "
                                           "nell'originale; avvisi: 1 riga troppo lunga")))
      << f;
  const Caricata d = carica(dir_, html, "riquadro");
  EXPECT_FALSE(conMessaggi(d)) << d.messaggi;
  EXPECT_FALSE(conRichieste(d));
  const auto u = totaliPagina(d.dom);
  ASSERT_EQ(u.size(), 5u) << d.dom;
  EXPECT_EQ(u.at("tradotti"), std::stoul(m[1]));
  EXPECT_EQ(u.at("fuzzy"), 0u);
  EXPECT_EQ(u.at("originali"), std::stoul(m[2]));
  EXPECT_EQ(u.at("avvisi"), cifreConsole(f.uscita).avvisi);
  EXPECT_NE(d.dom.find("testo, riquadro di 12 caratteri"), std::string::npos) << d.dom;
  EXPECT_NE(d.dom.find("Una riga tro"), std::string::npos) << d.dom;
  EXPECT_NE(d.dom.find("<span class=\"conto\">+9</span>"), std::string::npos) << d.dom;
}

}  // namespace
