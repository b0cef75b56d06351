// Translations through PO files: the export (-e --po) cut into units that
// never hold a command, and the import (-c and -v of a PO file) that gives
// the data file the same translation made in the document gives. The files
// go through the gettext tools, translate-toolkit and polib where they are
// installed (the test script installs them), as a team's tools would take
// them.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <tuple>
#include <variant>

#include "dump/dumpa.h"
#include "formato/sintassi_po.h"
#include "formato/tabella.h"
#include "inserimento/documento.h"
#include "po/esporta.h"
#include "po/importa.h"
#include "po/unita.h"
#include "support/fixture.h"
#include "support/strumenti.h"
#include "verifica/impronta.h"

using namespace prova;
using namespace vl2dump;
namespace fs = std::filesystem;

namespace {

// ---- The units of a document ----

BloccoTesto bloccoDa(const Byte& byte) {
  BloccoTesto b;
  EXPECT_EQ(analizzaBloccoTesto(byte, b), Esito::Ok);
  return b;
}

// Whether two Impronta hold the same stanzas, elements, pointers and runs.
testing::AssertionResult stesseImpronte(const Impronta& a, const Impronta& b) {
  const auto stanza = [](const StanzaImpronta& s) {
    return std::tuple(s.etichetta[0], s.etichetta[1], s.primoComando, s.fineComandi, s.primoTratto, s.fineTratti,
                      s.primoTaglio, s.fineTagli);
  };
  const auto puntatore = [](const PuntatoreImpronta& p) { return std::tuple(p.tipo, p.stanza, p.nRef, p.stanzaRef); };
  const auto riferimento = [](const RiferimentoImpronta& r) { return std::tuple(r.num, r.stanza); };
  const auto tratto = [](const Tratto& t) { return std::tuple(t.inizio, t.n); };
  const auto uguali = [](const auto& x, const auto& y, auto f) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [&](const auto& p, const auto& q) { return f(p) == f(q); });
  };
  if (!uguali(a.stanze, b.stanze, stanza)) return testing::AssertionFailure() << "the stanzas differ";
  if (!std::equal(a.comandi.begin(), a.comandi.end(), b.comandi.begin(), b.comandi.end()))
    return testing::AssertionFailure() << "the command elements differ";
  if (!uguali(a.puntatori, b.puntatori, puntatore)) return testing::AssertionFailure() << "the pointers differ";
  if (!uguali(a.altriRiferimenti, b.altriRiferimenti, riferimento))
    return testing::AssertionFailure() << "the further refs differ";
  if (!uguali(a.tratti, b.tratti, tratto)) return testing::AssertionFailure() << "the runs of text differ";
  if (!uguali(a.tagli, b.tagli, tratto)) return testing::AssertionFailure() << "the cuts differ";
  return testing::AssertionSuccess();
}

// Script bytes from pieces: command bytes and text.
Byte script(std::initializer_list<std::variant<Byte, std::string>> pezzi) {
  Byte s;
  for (const auto& p : pezzi)
    std::visit([&s](const auto& x) { s.insert(s.end(), x.begin(), x.end()); }, p);
  return s;
}

// The units come from the walk that writes the document: each is its own
// characters of that document, with its line, bytes and context.
TEST(UnitaPo, TaglioDelDocumento) {
  const Byte testo = {0x17, 0x01}, fineTesto = {0x17, 0x00};
  const BloccoTesto b = bloccoDa(bloccoCanonico({
      {{0x00, 0x01},
       script({Byte{0x18, 0x00, 0x03}, testo, std::string("Hi <there>\x1F" "and {x}\x1A" "more \"ok\".\x1B"),
               fineTesto})},
      // ptr 0000 aims at the stanza's start (40), ptr 0001 at "Go" (51).
      {{0x00, 0x01}, script({testo, std::string("\x1F" "Again\x01"), fineTesto, std::string("Go"),
                             Byte{0x03, 0x10, 40, 0}, Byte{0x17, 0x80, 0x00, 0x01}, std::string(" ")})},
      {{0x00, 0x02}, Byte{0x03, 0x10, 51, 0}},
  }));
  const DumpPo dump = dumpPerPo(b, true, true);
  const std::string& doc = dump.documento;
  ASSERT_EQ(doc,
            "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0003\">\n"  // 1
            "<stanza label=\"0001\">\n"                                                   // 2
            "<portrait num=\"0003\"/>\n"                                                  // 3
            "<text>Hi <;there>\n"                                                         // 4
            "and {{x}}\n<new/>more \x94ok\x94.\n"                                         // 5, 6
            "<wait/>\n"                                                                   // 7
            "</text>{00}{00}{00}\n"                                                       // 8
            "</stanza>\n"                                                                 // 9
            "<stanza label=\"0001\">\n"                                                   // 10
            "<ref type=\"10\" num=\"0000\"/>\n"                                           // 11
            "<text>\n"                                                                    // 12
            "Again{01}\n"                                                                 // 13
            "</text>\n"                                                                   // 14
            "<ref type=\"10\" num=\"0001\"/>Go\n"                                         // 15
            "<ptr type=\"10\" num=\"0000\"/>\n"                                           // 16
            "<item num=\"0001\"/> {00}{00}\n"                                             // 17
            "</stanza>\n"                                                                 // 18
            "<stanza label=\"0002\">\n"                                                   // 19
            "<ptr type=\"10\" num=\"0001\"/>{00}{00}{00}{00}\n"
            "</stanza>\n"
            "</velmoraDump>");
  const std::vector<UnitaPo>& u = dump.unita;
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0].chiave, "0001:1");
  EXPECT_EQ(u[0].testo, "Hi <;there>\nand {{x}}<new/>more \xE2\x80\x9Dok\xE2\x80\x9D.<wait/>");
  EXPECT_EQ(u[0].riga, 4u);
  EXPECT_EQ(u[0].byte, 30u);
  EXPECT_EQ(u[0].ritratto, "0003");
  EXPECT_EQ(u[0].elementoPrima, "<text>");
  EXPECT_TRUE(u[0].salti.empty());
  // A second stanza with the same label, a text that starts with a line
  // break, a ref before <text> (it lands at the command, not at the text).
  EXPECT_EQ(u[1].chiave, "0001.2:1");
  EXPECT_EQ(u[1].testo, "\nAgain{01}");
  EXPECT_EQ(u[1].riga, 12u);
  EXPECT_EQ(u[1].byte, 7u);
  EXPECT_TRUE(u[1].salti.empty());
  EXPECT_EQ(u[1].ritratto, "");
  // A ref right before the text: the jump lands there.
  EXPECT_EQ(u[2].chiave, "0001.2:2");
  EXPECT_EQ(u[2].testo, "Go");
  EXPECT_EQ(u[2].salti, std::vector<std::string>{"<ref type=\"10\" num=\"0001\"/>"});
  // Every unit is its own characters of the document, and nothing else.
  EXPECT_EQ(doc.substr(u[0].inizio, u[0].fine - u[0].inizio), "Hi <;there>\nand {{x}}\n<new/>more \x94ok\x94.\n<wait/>");
  EXPECT_EQ(doc.substr(u[2].inizio, u[2].fine - u[2].inizio), "Go");
  // The walk alone, with no document, finds the same units.
  const DumpPo soli = dumpPerPo(b, false, true);
  EXPECT_TRUE(soli.documento.empty());
  ASSERT_EQ(soli.unita.size(), u.size());
  for (size_t i = 0; i < u.size(); ++i)
    EXPECT_EQ(std::tie(soli.unita[i].chiave, soli.unita[i].riga, soli.unita[i].inizio, soli.unita[i].fine,
                       soli.unita[i].testo, soli.unita[i].elementoPrima),
              std::tie(u[i].chiave, u[i].riga, u[i].inizio, u[i].fine, u[i].testo, u[i].elementoPrima));
}

// The sample's units, from the walk alone, make the PO file checked in
// beside it, byte for byte; with the document, each unit lies where the
// document checked in beside it has its text, between two elements.
TEST(UnitaPo, QuelleDelCampioneSonoIlSuoFilePo) {
  const Byte dati = leggiFile(VL2DUMP_ESEMPIO);
  const BloccoTesto b = bloccoDa(Byte(dati.begin() + costruttore::leggi32(dati, 124),
                                      dati.begin() + costruttore::leggi32(dati, 124) + costruttore::leggi32(dati, 120)));
  std::string doc = leggiTesto(VL2DUMP_ATTESO "/scena01.txt");
  VLM2_normalizzaFineRiga(doc);
  const DumpPo soli = dumpPerPo(b, false, true), conDocumento = dumpPerPo(b, true, true);
  EXPECT_EQ(esportaPo(b, soli.unita, "scena01.dat", "scena01.txt"), leggiTesto(VL2DUMP_ATTESO "/scena01.po"));
  EXPECT_EQ(conDocumento.documento, doc);
  ASSERT_EQ(conDocumento.unita.size(), soli.unita.size());
  ASSERT_FALSE(soli.unita.empty());
  for (size_t i = 0; i < soli.unita.size(); ++i) {
    const UnitaPo& u = conDocumento.unita[i];
    EXPECT_EQ(std::tie(u.inizio, u.fine, u.riga, u.testo), std::tie(soli.unita[i].inizio, soli.unita[i].fine,
                                                                       soli.unita[i].riga, soli.unita[i].testo));
    ASSERT_LE(u.fine, doc.size());
    EXPECT_EQ(static_cast<size_t>(std::count(doc.begin(), doc.begin() + static_cast<long>(u.inizio), '\n')) + 1,
              u.riga);
    // An element ends right before it and starts right after it.
    EXPECT_EQ(doc[u.inizio - 1], '>') << u.chiave;
    EXPECT_EQ(doc.compare(u.fine, 2, "\n<"), 0) << u.chiave;
  }
}

// A stanza table may name the same bytes again and again: the texts of the
// units then outgrow any room made for them from the data area's size, and
// the import's dump still has every unit of the PO files' own.
TEST(UnitaPo, StanzeRipetuteNelDumpDellImporto) {
  const Byte testo = {0x17, 0x01}, fineTesto = {0x17, 0x00};
  Byte area = script({testo, std::string("Caf\xE8 {x} \"ok\" e poi <altro>"), fineTesto});
  area.resize((area.size() + 7) / 8 * 8, 0x20);
  // 40 entries, starting in turn at 0 and at the end of the text: 20
  // stanzas of the text, and 20 empty ones (they would end before they start).
  constexpr uint32_t VOCI = 40;
  const uint32_t H = 8 + 4 * VOCI;
  Byte blocco;
  blocco.insert(blocco.end(), {uint8_t(H), uint8_t(H >> 8), uint8_t(H >> 16), uint8_t(H >> 24)});
  for (uint32_t i = 0; i < VOCI; ++i) {
    const uint32_t inizio = i % 2 == 0 ? 0 : static_cast<uint32_t>(area.size() / 8);
    blocco.insert(blocco.end(), {0x00, uint8_t(i), uint8_t(inizio), uint8_t(inizio >> 8)});
  }
  blocco.insert(blocco.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  blocco.insert(blocco.end(), area.begin(), area.end());
  const BloccoTesto b = bloccoDa(blocco);
  const DumpPo dump = dumpPerPo(b, true, false);
  ASSERT_EQ(dump.unita.size(), 20u);
  Impronta impronta;
  for (const bool conImpronta : {false, true}) {
    const DumpImporto importo = conImpronta ? dumpPerImporto(b, impronta) : dumpPerImporto(b, dump.unita.size());
    EXPECT_GT(importo.testi.size(), 8 * size_t{b.dimArea()});
    EXPECT_EQ(importo.documento, dump.documento);
    // The tie the walk makes a piece at a time is the whole block's.
    EXPECT_EQ(importo.legame, conImpronta ? legameBlocco(b) : std::string());
    ASSERT_EQ(importo.unita.size(), dump.unita.size());
    for (size_t k = 0; k < dump.unita.size(); ++k) {
      EXPECT_EQ(importo.chiave(k), dump.unita[k].chiave);
      EXPECT_EQ(importo.testo(k), dump.unita[k].testo);
      EXPECT_EQ(importo.unita[k].inizio, dump.unita[k].inizio);
    }
  }
  EXPECT_TRUE(stesseImpronte(impronta, improntaDi(b)));
  // Its own export, untouched, gives its document back.
  const TraduzionePo t = traduzioneDaPo(esportaPo(b, dumpPerPo(b, true, true).unita, "x.dat", "x.txt"),
                                        dumpPerImporto(b), legameBlocco(b));
  EXPECT_EQ(t.documento.testo, dump.documento);
  EXPECT_TRUE(t.problemi.empty());
}

// Stanzas that share their bytes with a pointer among them: each stanza's
// walk meets the pointer again under a number of its own, and the ref of
// every one of those numbers lands in each stanza. The Impronta the
// import's dump notes is still improntaDi's, its further refs included.
TEST(UnitaPo, ImprontaDelDumpDellImportoTraStanzeCondivise) {
  const Byte testo = {0x17, 0x01}, fineTesto = {0x17, 0x00};
  // The pointer aims at the "i" of "Ciao", the area's byte 3.
  Byte area = script({testo, std::string("Ciao"), Byte{0x03, 0x10, 0x03, 0x00}, std::string(" a tutti"), fineTesto});
  area.resize((area.size() + 7) / 8 * 8, 0x20);
  // Six entries, starting in turn at 0 and at the end of the text: three
  // stanzas of the text, and three empty ones.
  constexpr uint32_t VOCI = 6;
  const uint32_t H = 8 + 4 * VOCI;
  Byte blocco = {uint8_t(H), 0, 0, 0};
  for (uint32_t i = 0; i < VOCI; ++i)
    blocco.insert(blocco.end(), {0x00, uint8_t(i), uint8_t(i % 2 == 0 ? 0 : area.size() / 8), 0});
  blocco.insert(blocco.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  blocco.insert(blocco.end(), area.begin(), area.end());
  const BloccoTesto b = bloccoDa(blocco);
  Impronta impronta;
  const DumpImporto importo = dumpPerImporto(b, impronta);
  EXPECT_EQ(importo.documento, dumpPerPo(b, true, false).documento);
  EXPECT_EQ(importo.unita.size(), 9u);  // "C", "iao" and " a tutti" in each stanza of the text
  EXPECT_EQ(importo.legame, legameBlocco(b));
  ASSERT_EQ(impronta.puntatori.size(), 3u);
  EXPECT_EQ(impronta.altriRiferimenti.size(), 6u);
  EXPECT_TRUE(stesseImpronte(impronta, improntaDi(b)));
  // The same walk given the analysis pass already made: the same dump.
  const ListaPuntatori analisi = puntatoriDi(b);
  Impronta altra;
  const DumpImporto dato = dumpPerImporto(b, altra, &analisi);
  EXPECT_EQ(dato.documento, importo.documento);
  EXPECT_EQ(dato.chiavi, importo.chiavi);
  EXPECT_EQ(dato.testi, importo.testi);
  EXPECT_EQ(dato.legame, importo.legame);
  ASSERT_EQ(dato.unita.size(), importo.unita.size());
  for (size_t k = 0; k < dato.unita.size(); ++k)
    EXPECT_TRUE(dato.unita[k].inizio == importo.unita[k].inizio && dato.unita[k].fine == importo.unita[k].fine &&
                dato.unita[k].riga == importo.unita[k].riga && dato.unita[k].fineChiave == importo.unita[k].fineChiave &&
                dato.unita[k].fineTesto == importo.unita[k].fineTesto);
  EXPECT_TRUE(stesseImpronte(altra, impronta));
}

// Entries without msgctxt (a spreadsheet's round trip) find their text by
// their reference's line, then by a msgid only one text has.
TEST(UnitaPo, VociSenzaMsgctxt) {
  const Byte testo = {0x17, 0x01}, fineTesto = {0x17, 0x00};
  const BloccoTesto b = bloccoDa(bloccoCanonico({{{0x00, 0x01},
                                                  script({testo, std::string("Ciao"), fineTesto,  // line 3
                                                          testo, std::string("Ciao"), fineTesto,  // line 5
                                                          testo, std::string("Addio"), fineTesto})}}));
  DumpPo dump = dumpPerPo(b, true, false);
  const std::string doc = dump.documento;
  const std::string po =
      "#: x.txt:5\nmsgid \"Ciao\"\nmsgstr \"Salve\"\n\n"  // by its line: the second Ciao
      "msgid \"Addio\"\nmsgstr \"Ciao ciao\"\n\n"          // by its text, the only one
      "msgid \"Ciao\"\nmsgstr \"Boh\"\n";                    // two texts are Ciao: which?
  const TraduzionePo t = traduzioneDaPo(po, std::move(dump), "");
  ASSERT_EQ(t.problemi.size(), 2u);
  EXPECT_EQ(t.problemi[0].luogo, (LuogoPo{8, 1}));
  EXPECT_EQ(t.problemi[0].messaggio,
            "voce senza msgctxt: il suo msgid \xC3\xA8 il testo di pi\xC3\xB9 voci, e senza msgctxt non si sa di "
            "quale: rimetti il msgctxt che aveva nel file estratto");
  EXPECT_EQ(t.problemi[1].gravita, Gravita::Avviso);  // the first Ciao has no entry
  EXPECT_EQ(t.documento.testo, doc.substr(0, doc.find("Ciao", 90)) + "Salve" +
                                   doc.substr(doc.find("Ciao", 90) + 4, doc.find("Addio") - doc.find("Ciao", 90) - 4) +
                                   "Ciao ciao" + doc.substr(doc.find("Addio") + 5));
}

// The PO file with every msgstr made by `f` from its msgid.
template <typename F>
std::string tradotto(const std::string& po, F f) {
  FilePo file = leggiPo(po);
  EXPECT_TRUE(file.errori.empty());
  for (VocePo& v : file.voci)
    if (!v.intestazione()) v.msgstr = stringaPo(f(v.msgid.testo));
  return scriviFilePo(file.voci);
}

// Random scripts: no unit holds an element, and a PO file untouched, or
// with every msgstr its msgid, makes the data file's own document again.
TEST(UnitaPo, AndataERitornoSuScriptCasuali) {
  std::mt19937 rng(20261215);
  for (int i = 0; i < 400; ++i) {
    const Generato g = generaCasuale(rng, i % 2 == 0, 8, 60);
    const BloccoTesto b = bloccoDa(g.blocco);
    DumpPo dump = dumpPerPo(b, true, true);
    const std::string doc = dump.documento;
    ASSERT_EQ(doc, documentoDelBlocco(b)) << "case " << i;
    const std::vector<UnitaPo> unita = dump.unita;
    for (const UnitaPo& u : unita) {
      std::string t = doc.substr(u.inizio, u.fine - u.inizio);
      for (const uint8_t m : {BYTE_NEW, BYTE_WAIT})
        for (size_t p = t.find(tbl[m]); p != std::string::npos; p = t.find(tbl[m])) t.erase(p, tbl[m].size());
      for (size_t p = t.find("\n<"); p != std::string::npos; p = t.find("\n<", p + 1))
        ASSERT_EQ(t.compare(p, 3, "\n<;"), 0) << "case " << i << ": an element in " << u.chiave;
    }
    // The import's own dump (its document written with single line feeds,
    // its units without context) has the same document and units, and the
    // Impronta its walk notes is improntaDi's.
    Impronta impronta;
    for (const bool conImpronta : {false, true}) {
      const DumpImporto importo = conImpronta ? dumpPerImporto(b, impronta) : dumpPerImporto(b, unita.size());
      ASSERT_EQ(importo.documento, doc) << "case " << i;
      ASSERT_EQ(importo.unita.size(), unita.size()) << "case " << i;
      for (size_t k = 0; k < unita.size(); ++k) {
        const UnitaImporto& u = importo.unita[k];
        ASSERT_EQ(importo.chiave(k), unita[k].chiave) << "case " << i;
        ASSERT_EQ(importo.testo(k), unita[k].testo) << "case " << i << ": " << unita[k].chiave;
        ASSERT_EQ(std::tie(u.inizio, u.fine, u.riga), std::tie(unita[k].inizio, unita[k].fine, unita[k].riga))
            << "case " << i << ": " << unita[k].chiave;
      }
    }
    ASSERT_TRUE(stesseImpronte(impronta, improntaDi(b))) << "case " << i;
    const std::string po = esportaPo(b, unita, "x.dat", "x.txt");
    // The export that writes each entry as the walk cuts its unit (what
    // -e --po runs) gives the same bytes.
    ASSERT_EQ(esportaPo(b, "x.dat", "x.txt"), po) << "case " << i;
    for (const bool uguali : {false, true}) {
      const std::string file = uguali ? tradotto(po, [](const std::string& s) { return s; }) : po;
      // From the units of dumpPerPo, and from the import's own dump.
      const TraduzionePo t = uguali ? traduzioneDaPo(file, dumpPerImporto(b), legameBlocco(b))
                                    : traduzioneDaPo(file, dump, legameBlocco(b));
      ASSERT_EQ(t.documento.testo, doc) << "case " << i;
      ASSERT_TRUE(t.problemi.empty()) << "case " << i << ": " << t.problemi[0].messaggio;
      EXPECT_EQ(uguali ? t.voci.tradotte : t.voci.daTradurre, unita.size());
      // With the dump made once the file is read (and its bytes let go), and
      // a bound on the units that is off either way: room for no entry, or
      // for three times as many.
      for (const size_t alPiu : {size_t{0}, 3 * unita.size()}) {
        bool letto = false;
        const TraduzionePo d = traduzioneDaPo(
            file, alPiu,
            [&] {
              EXPECT_TRUE(letto) << "case " << i;
              return dumpPerImporto(b, alPiu);
            },
            legameBlocco(b), [&letto] { letto = true; });
        ASSERT_EQ(d.documento.testo, doc) << "case " << i << ", room for " << alPiu;
        ASSERT_TRUE(d.problemi.empty()) << "case " << i << ": " << d.problemi[0].messaggio;
        EXPECT_EQ(uguali ? d.voci.tradotte : d.voci.daTradurre, unita.size());
      }
    }
  }
}

// The export writes an entry in place when its comments, reference and key
// hold nothing to escape and it fits the room of its buffer; a document's
// name with a line end in it, a text of more bytes than that room and a unit
// that many jumps land at go through the general writer: every one of them
// gives the bytes of the export from the list of units.
TEST(UnitaPo, VociScritteSulPostoComeLeAltre) {
  const Byte testo = {0x17, 0x01}, fineTesto = {0x17, 0x00};
  std::string lungo;
  for (int i = 0; i < 20000; ++i) lungo += static_cast<char>(i % 7 == 0 ? 0x1F : i % 5 == 0 ? '"' : 'a' + i % 26);
  Byte salti;  // 600 pointers aiming at the first stanza's text ("Hi", at 45)
  for (int i = 0; i < 600; ++i) salti.insert(salti.end(), {0x03, 0x10, 45, 0});
  const BloccoTesto b = bloccoDa(bloccoCanonico({
      {{0x00, 0x01},
       script({Byte{0x18, 0x00, 0x03}, testo,
               std::string("Hi <there>\x1F"
                           "and"),
               fineTesto})},
      {{0x00, 0x02}, script({testo, lungo, fineTesto})},
      {{0x00, 0x03}, script({salti, testo, std::string("Go on"), fineTesto})},
  }));
  const DumpPo dump = dumpPerPo(b, false, true);
  ASSERT_TRUE(
      std::any_of(dump.unita.begin(), dump.unita.end(), [](const UnitaPo& u) { return u.salti.size() == 600; }));
  ASSERT_TRUE(
      std::any_of(dump.unita.begin(), dump.unita.end(), [](const UnitaPo& u) { return u.testo.size() > 20000; }));
  for (const char* nome : {"x.txt", "riga\nnuova.txt", "riga\r\nnuova.txt", "a\rb.txt"}) {
    const std::string po = esportaPo(b, dump.unita, "x.dat", nome);
    EXPECT_EQ(esportaPo(b, "x.dat", nome), po) << nome;
  }
}

// ---- Through the program, with the real tools ----

// Script bytes: a text between <text> and </text>, Windows-1252, 1F for a
// line break.
Byte testo(const std::string& t) {
  Byte b = {0x17, 0x01};
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(0x17);
  b.push_back(0x00);
  return b;
}

// The translation the tests make: every "e" an "é" (a letter the game has),
// written in a PO file's msgstr (the marks <new/> and <wait/> kept) ...
std::string eAccentata(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 6, "<new/>") == 0) {
      r += "<new/>";
      i += 5;
    } else if (s[i] == 'e') {
      r += "\xC3\xA9";
    } else {
      r += s[i];
    }
  }
  return r;
}

// ... or in a dump document, outside its elements.
std::string eAccentataNelDocumento(const std::string& doc) {
  std::string r;
  for (size_t i = 0; i < doc.size(); ++i) {
    if (doc[i] == '<' && i + 1 < doc.size() && doc[i + 1] != ';') {
      const size_t fine = doc.find('>', i);
      r += doc.substr(i, fine + 1 - i);
      i = fine;
    } else {
      r += doc[i] == 'e' ? '\xE9' : doc[i];
    }
  }
  return r;
}

class TraduzioniPo : public ConCartella {
 protected:
  std::string q(const std::string& nome) const { return "'" + percorso(nome) + "'"; }
  int shell(const std::string& comando) {
    return std::system(("cd '" + dir_ + "' && " + comando + " >/dev/null 2>'" + percorso("stderr") + "'").c_str());
  }
  std::string errShell() { return leggiTesto(percorso("stderr")); }

  // -e --po of the data file `nome`.dat into `po`.
  std::string esporta(const Byte& dati, const std::string& nome, const std::string& po) {
    scriviFile(percorso(nome + ".dat"), dati);
    fs::remove(percorso(po));
    const Esecuzione e = esegui({"-e", "--po", percorso(nome + ".dat"), percorso(po)});
    EXPECT_EQ(e.stato, 0) << e;
    EXPECT_EQ(e.uscita, console(RIUSCITA)) << e;
    return esiste(percorso(po)) ? leggiTesto(percorso(po)) : std::string();
  }
  // -c of `file` into a fresh copy of `dati`: the data file it gives (empty
  // when nothing was written), and the run.
  Byte inserisci(const Byte& dati, const std::string& file, Esecuzione* run = nullptr) {
    scriviFile(percorso("bersaglio.dat"), dati);
    const Esecuzione e = esegui({"-c", percorso(file), percorso("bersaglio.dat")});
    if (run) *run = e;
    const Byte b = leggiFile(percorso("bersaglio.dat"));
    return e.stato == 0 ? b : (b == dati ? Byte{} : Byte{1});
  }
  // The data file the document route gives for the same translation.
  Byte inserisciDocumento(const Byte& dati, const std::string& documento) {
    scriviFile(percorso("tradotto.txt"), documento);
    Esecuzione e;
    const Byte b = inserisci(dati, "tradotto.txt", &e);
    EXPECT_EQ(e.stato, 0) << e;
    return b;
  }
};

// Data files with the game's kinds of text: the sample, and a synthetic one
// with portraits, line breaks, waits, codes and accented letters.
std::vector<std::pair<std::string, Byte>> fileDiProva() {
  return {{"scena01", leggiFile(VL2DUMP_ESEMPIO)}, {"sintetico", costruttore::fileSintetico({6144, 24, 7})}};
}

// The stanzas and the PO entries of each of them.
struct Cifre {
  unsigned long stanze, voci;
};
Cifre cifreDi(const std::string& nome) { return nome == "scena01" ? Cifre{3, 5} : Cifre{4, 89}; }

// What -c and -v of a PO file print before their last line: the stanzas its
// translation changes and its entries, and, when some are fuzzy or empty,
// that those go into the game in the original language.
std::string righeTraduzione(const std::string& po, unsigned long modificate, unsigned long stanze,
                            unsigned long tradotte, unsigned long fuzzy, unsigned long daTradurre) {
  std::string s = "Traduzione di " + po + ": " + std::to_string(modificate) +
                  (modificate == 1 ? " stanza su " : " stanze su ") + std::to_string(stanze) +
                  " con testo modificato, voci: " + std::to_string(tradotte) +
                  (tradotte == 1 ? " tradotta, " : " tradotte, ") + std::to_string(fuzzy) +
                  " da rivedere (fuzzy), " + std::to_string(daTradurre) + " da tradurre\n";
  if (const unsigned long n = fuzzy + daTradurre; n > 0)
    s += po + ": " + std::to_string(n) + (n == 1 ? " voce (" : " voci (") + std::to_string(fuzzy) +
         " da rivedere, " + std::to_string(daTradurre) + " da tradurre) " +
         (n == 1 ? "entra nel gioco nella lingua originale: traducila nel file PO (e togli il segno fuzzy se l'hai "
                   "rivista), poi rifai il reinserimento\n"
                 : "entrano nel gioco nella lingua originale: traducile nel file PO (e togli il segno fuzzy a quelle "
                   "che hai rivisto), poi rifai il reinserimento\n");
  return s;
}

TEST_F(TraduzioniPo, EsportazioneDelCampione) {
  scriviFile(percorso("scena01.dat"), leggiFile(VL2DUMP_ESEMPIO));
  const Esecuzione e = esegui({"-e", "--po", percorso("scena01.dat"), percorso("scena01.po")});
  ASSERT_EQ(e.stato, 0) << e;
  EXPECT_EQ(leggiTesto(percorso("scena01.po")), leggiTesto(VL2DUMP_ATTESO "/scena01.po"));
  // The log is the dump's.
  EXPECT_EQ(leggiTesto(percorso("scena01.dat.log")), leggiTesto(VL2DUMP_ATTESO "/scena01.dat.log"));
  // The option after the paths, and with --utf8 too: the same file.
  fs::remove(percorso("scena01.po"));
  ASSERT_EQ(esegui({"-e", percorso("scena01.dat"), percorso("scena01.po"), "--utf8", "--PO"}).stato, 0);
  EXPECT_EQ(leggiTesto(percorso("scena01.po")), leggiTesto(VL2DUMP_ATTESO "/scena01.po"));
}

// What the gettext tools and translate-toolkit say of every export: msgfmt
// -c accepts it, and pofilter finds nothing, untouched or with every msgstr
// its msgid.
TEST_F(TraduzioniPo, GliStrumentiAccettanoLEsportazione) {
  if (!presente("msgfmt") || !presente("pofilter"))
    GTEST_SKIP() << "msgfmt o pofilter non installati (pacchetti Debian gettext, translate-toolkit)";
  for (const auto& [nome, dati] : fileDiProva()) {
    const std::string po = esporta(dati, nome, nome + ".po");
    scriviFile(percorso("uguale.po"), tradotto(po, [](const std::string& s) { return s; }));
    for (const std::string& f : {nome + ".po", std::string("uguale.po")}) {
      EXPECT_EQ(shell("msgfmt -c --check-format -o /dev/null " + q(f)), 0) << f << errShell();
      EXPECT_EQ(errShell().find("error"), std::string::npos) << errShell();
      fs::remove(percorso("filtro.po"));
      EXPECT_EQ(shell("pofilter --progress=none -t xmltags -t newlines -t escapes -t printf " + q(f) + " " +
                      q("filtro.po")),
                0)
          << errShell();
      // pofilter writes the entries that fail, and no file when none does.
      EXPECT_FALSE(esiste(percorso("filtro.po")) && leggiPo(leggiTesto(percorso("filtro.po"))).voci.size() > 1)
          << nome << " " << f << "\n"
          << leggiTesto(percorso("filtro.po"));
    }
  }
}

// The translation of another data file: one line says so (its header is
// tied to another text block, and most entries match no text here), not
// one for each entry and each text missing; a translation typed into msgid
// in the right file is still told entry by entry.
TEST_F(TraduzioniPo, LaTraduzioneDiUnAltroFileDati) {
  const Byte campione = leggiFile(VL2DUMP_ESEMPIO);
  const std::string altro = tradotto(esporta(costruttore::fileSintetico({6144, 24, 7}), "altro", "altro.po"), eAccentata);
  scriviFile(percorso("altro-it.po"), altro);
  Esecuzione e;
  EXPECT_EQ(inserisci(campione, "altro-it.po", &e), Byte{});
  EXPECT_EQ(e.stato, 1) << e;
  const std::string prima = e.uscita.substr(0, e.uscita.find('\n') + 1);
  EXPECT_TRUE(prima.starts_with(console(percorso("altro-it.po") + ":1:1: il file PO non \xC3\xA8 la traduzione di "
                                        "questo file dati: ")))
      << e;
  // As many entries as the export has, all of them: the header counts for none.
  size_t voci = 0;
  for (size_t p = altro.find("\nmsgctxt "); p != std::string::npos; p = altro.find("\nmsgctxt ", p + 1)) ++voci;
  EXPECT_NE(prima.find(console(": " + std::to_string(voci) + " voci su " + std::to_string(voci) +
                               " non hanno un testo del file dati (msgctxt sconosciuto o msgid diverso); serve il "
                               "file PO estratto da questo file dati (o il file dati da cui viene il file PO)\n")),
            std::string::npos)
      << e;
  // That line and the last line (not the header's warning as well).
  EXPECT_EQ(std::count(e.uscita.begin(), e.uscita.end(), '\n'), 2) << e;

  std::string nelMsgid = esporta(campione, "scena01", "scena01.po");
  for (const std::string testo : {"Buy a ticket", "Leave"})
    nelMsgid.replace(nelMsgid.find("msgid \"" + testo), 7 + testo.size(), "msgid \"" + testo + "!");
  scriviFile(percorso("nel-msgid.po"), nelMsgid);
  EXPECT_EQ(inserisci(campione, "nel-msgid.po", &e), Byte{});
  EXPECT_EQ(e.stato, 1) << e;
  EXPECT_NE(e.uscita.find(console("voce 0002:2: il msgid \xC3\xA8 stato modificato")), std::string::npos) << e;
  EXPECT_NE(e.uscita.find(console("voce 0002:3: il msgid \xC3\xA8 stato modificato")), std::string::npos) << e;
}

// The same translation in every form the tools give it inserts to the same
// data file: untouched, every msgstr its msgid, re-wrapped or sorted by msgcat, saved
// with CR LF and a BOM; and a translation made with polib gives the data
// file the same translation made in the document gives.
TEST_F(TraduzioniPo, AndataERitorno) {
  for (const auto& [nome, dati] : fileDiProva()) {
    const std::string po = esporta(dati, nome, nome + ".po");
    const std::string it = tradotto(po, eAccentata);
    struct Forma {
      std::string nome, testo;
      bool tradotta;
    };
    std::vector<Forma> forme = {{"intatto", po, false},
                                {"uguale", tradotto(po, [](const std::string& s) { return s; }), false},
                                {"tradotto", it, true}};
    std::string crlfBom = "\xEF\xBB\xBF";
    for (const char c : it) crlfBom += c == '\n' ? std::string("\r\n") : std::string(1, c);
    forme.push_back({"crlf-bom", crlfBom, true});
    scriviFile(percorso("it.po"), it);
    if (presente("msgcat")) {
      for (const std::string opzione : {"--width=20", "--no-wrap", "--sort-output"}) {
        ASSERT_EQ(shell("msgcat " + opzione + " -o " + q("msgcat.po") + " " + q("it.po")), 0) << errShell();
        forme.push_back({"msgcat " + opzione, leggiTesto(percorso("msgcat.po")), true});
      }
    }
    // polib writes the file again, wrapped at its own width.
    if (const std::string python = pythonConPolib(); !python.empty()) {
      scriviFile(percorso("traduci.py"),
                 "import sys, polib\n"
                 "po = polib.pofile(sys.argv[1])\n"
                 "for e in po:\n"
                 "    p = e.msgid.split('<new/>')\n"
                 "    e.msgstr = '<new/>'.join(s.replace('e', '\\u00e9') for s in p)\n"
                 "po.save(sys.argv[2])\n");
      ASSERT_EQ(shell(python + " traduci.py " + q(nome + ".po") + " " + q("polib.po")), 0) << errShell();
      forme.push_back({"polib", leggiTesto(percorso("polib.po")), true});
    }
    // The same translation made in the document.
    scriviFile(percorso(nome + "-doc.dat"), dati);
    ASSERT_EQ(esegui({"-e", percorso(nome + "-doc.dat"), percorso(nome + "-doc.txt")}).stato, 0);
    const Byte daDocumento = inserisciDocumento(dati, eAccentataNelDocumento(leggiTesto(percorso(nome + "-doc.txt"))));
    ASSERT_NE(daDocumento, dati) << nome << ": the translation changes nothing";
    for (const Forma& f : forme) {
      scriviFile(percorso("forma.po"), f.testo);
      Esecuzione e;
      const Byte b = inserisci(dati, "forma.po", &e);
      ASSERT_EQ(e.stato, 0) << nome << " " << f.nome << e;
      EXPECT_EQ(b, f.tradotta ? daDocumento : dati) << nome << " " << f.nome;
    }
  }
}

// Babel reads the export (its language is set: an empty one stops Babel),
// and a translation Babel writes back, which drops the tie from the header
// fields but keeps it in the header comment, inserts as the original, with
// no warning; pybabel compile takes it too.
TEST_F(TraduzioniPo, BabelLeggeEScrive) {
  if (std::system("/usr/bin/python3 -c 'import babel' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Babel non installato (pacchetto Debian python3-babel)";
  scriviFile(percorso("riscrivi.py"),
             "import sys\n"
             "from babel.messages.pofile import read_po, write_po\n"
             "with open(sys.argv[1], 'rb') as f:\n"
             "    c = read_po(f)\n"
             "assert str(c.locale) == 'it', c.locale\n"
             "with open(sys.argv[2], 'wb') as f:\n"
             "    write_po(f, c)\n");
  for (const auto& [nome, dati] : fileDiProva()) {
    const std::string po = esporta(dati, nome, nome + ".po");
    scriviFile(percorso("it.po"), tradotto(po, eAccentata));
    Esecuzione e;
    const Byte atteso = inserisci(dati, "it.po", &e);
    ASSERT_EQ(e.stato, 0) << e;
    ASSERT_EQ(shell("/usr/bin/python3 riscrivi.py " + q(nome + ".po") + " " + q("babel.pot")), 0) << errShell();
    ASSERT_EQ(shell("/usr/bin/python3 riscrivi.py " + q("it.po") + " " + q("babel.po")), 0) << errShell();
    EXPECT_EQ(leggiTesto(percorso("babel.po")).find("\"X-VL2dump-Blocco"), std::string::npos);
    const Cifre c = cifreDi(nome);
    EXPECT_EQ(inserisci(dati, "babel.po", &e), atteso) << nome;
    EXPECT_EQ(e.uscita, console(righeTraduzione(percorso("babel.po"), c.stanze, c.stanze, c.voci, 0, 0) + RIUSCITA))
        << e;
    EXPECT_EQ(inserisci(dati, "babel.pot", &e), dati) << nome;
    EXPECT_EQ(e.uscita, console(righeTraduzione(percorso("babel.pot"), 0, c.stanze, 0, 0, c.voci) + RIUSCITA)) << e;
    if (presente("pybabel")) {
      EXPECT_EQ(shell("pybabel compile -i " + q("babel.po") + " -o " + q("babel.mo")), 0) << errShell();
    }
  }
}

// A translation saved in an 8-bit charset (msgconv -t CP1252, ISO-8859-1 or
// -15), or with its accents written as combining marks, inserts the same
// data file as the UTF-8 composed one; so does a document with such accents.
// A charset the program does not read is one error at the header.
TEST_F(TraduzioniPo, CharsetEAccentiScomposti) {
  for (const auto& [nome, dati] : fileDiProva()) {
    SCOPED_TRACE(nome);
    const std::string po = esporta(dati, nome, nome + ".po");
    const std::string it = tradotto(po, eAccentata);
    scriviFile(percorso("it.po"), it);
    Esecuzione e;
    const Byte atteso = inserisci(dati, "it.po", &e);
    ASSERT_EQ(e.stato, 0) << e;
    ASSERT_NE(atteso, dati);

    std::vector<std::pair<std::string, std::string>> forme;
    // "é" as "e" and U+0301, everywhere (the msgid too).
    std::string nfd;
    for (size_t i = 0; i < it.size(); ++i)
      if (it.compare(i, 2, "\xC3\xA9") == 0) {
        nfd += "e\xCC\x81";
        ++i;
      } else {
        nfd += it[i];
      }
    forme.push_back({"NFD", nfd});
    // The ISO charsets lack the typographic quotes some texts have: those
    // go through the charsets that hold every character of the file.
    bool oltreLatin1 = false;
    for (size_t i = 0; i < it.size(); ++i) oltreLatin1 |= static_cast<unsigned char>(it[i]) >= 0xC4;
    std::vector<std::string> charset = {"CP1252"};
    if (!oltreLatin1) charset.insert(charset.end(), {"ISO-8859-1", "ISO-8859-15"});
    if (presente("msgconv"))
      for (const std::string& charset : charset) {
        ASSERT_EQ(shell("msgconv -t " + charset + " -o " + q("otto.po") + " " + q("it.po")), 0) << errShell();
        const std::string otto = leggiTesto(percorso("otto.po"));
        ASSERT_NE(otto.find("charset=" + charset), std::string::npos);
        ASSERT_NE(otto.find('\xE9'), std::string::npos);
        forme.push_back({charset, otto});
      }
    const Cifre c = cifreDi(nome);
    for (const auto& [forma, testo] : forme) {
      scriviFile(percorso("forma.po"), testo);
      EXPECT_EQ(inserisci(dati, "forma.po", &e), atteso) << forma;
      EXPECT_EQ(e.uscita, console(righeTraduzione(percorso("forma.po"), c.stanze, c.stanze, c.voci, 0, 0) + RIUSCITA))
          << forma << e;
    }

    // The same translation in a UTF-8 document, its accents as marks.
    scriviFile(percorso(nome + "-doc.dat"), dati);
    ASSERT_EQ(esegui({"-e", "--utf8", percorso(nome + "-doc.dat"), percorso(nome + "-doc.txt")}).stato, 0);
    const std::string doc = leggiTesto(percorso(nome + "-doc.txt"));
    std::string docNfd;
    for (size_t i = 0; i < doc.size(); ++i) {
      if (doc[i] == '<' && i + 1 < doc.size() && doc[i + 1] != ';') {
        const size_t fine = doc.find('>', i);
        docNfd += doc.substr(i, fine + 1 - i);
        i = fine;
      } else {
        docNfd += doc[i] == 'e' ? std::string("e\xCC\x81") : std::string(1, doc[i]);
      }
    }
    scriviFile(percorso("nfd.txt"), docNfd);
    // (The same translation made in the document gives the same data file
    // as the PO file: see AndataERitorno.)
    EXPECT_EQ(inserisci(dati, "nfd.txt", &e), atteso);
    EXPECT_EQ(e.uscita, console(RIUSCITA)) << e;

    // KOI8-R: one error, at the charset's name; nothing written.
    std::string koi = it;
    koi.replace(koi.find("charset=UTF-8"), 13, "charset=KOI8-R");
    scriviFile(percorso("koi.po"), koi);
    EXPECT_EQ(inserisci(dati, "koi.po", &e), Byte{});
    EXPECT_EQ(e.stato, 1) << e;
    EXPECT_EQ(e.uscita.substr(0, e.uscita.find('\n') + 1),
              console(percorso("koi.po") + ":10:36: il file dichiara charset=KOI8-R, che VL2dump non legge (legge UTF-8, "
                                           "Windows-1252, ISO-8859-1 e ISO-8859-15): salvalo con la codifica UTF-8, "
                                           "con charset=UTF-8 nell'intestazione, o convertilo con msgconv -t UTF-8\n"))
        << e;
    EXPECT_EQ(std::count(e.uscita.begin(), e.uscita.end(), '\n'), 2) << e;
  }
}

// A spreadsheet: po2csv, then csv2po, which keeps the texts and the
// references but not the msgctxt.
TEST_F(TraduzioniPo, FoglioDiCalcolo) {
  if (!presente("po2csv") || !presente("csv2po"))
    GTEST_SKIP() << "po2csv e csv2po non installati (pacchetto Debian translate-toolkit)";
  for (const auto& [nome, dati] : fileDiProva()) {
    const std::string po = esporta(dati, nome, nome + ".po");
    scriviFile(percorso("it.po"), tradotto(po, eAccentata));
    Esecuzione e;
    const Byte atteso = inserisci(dati, "it.po", &e);
    ASSERT_EQ(e.stato, 0) << e;
    ASSERT_EQ(shell("po2csv " + q("it.po") + " " + q("it.csv")), 0) << errShell();
    ASSERT_EQ(shell("csv2po " + q("it.csv") + " " + q("indietro.po")), 0) << errShell();
    EXPECT_EQ(leggiTesto(percorso("indietro.po")).find("msgctxt"), std::string::npos);
    EXPECT_EQ(inserisci(dati, "indietro.po", &e), atteso) << nome << e;
    // csv2po writes a header of its own: the tie to the data file is gone,
    // and the one warning says how to put it back. Every entry came back
    // translated: the line of the entries, then the success line.
    const std::string avviso =
        console(percorso("indietro.po") + ":2:1: avviso: il file PO non dice da quale file dati "
                "\xC3\xA8 stato estratto (manca X-VL2dump-Blocco, nell'intestazione e nel suo commento: "
                "forse l'ha tolto uno strumento): controlla che sia la traduzione di questo file dati, "
                "e metti nell'intestazione la riga X-VL2dump-Blocco: " +
                campoIntestazionePo(leggiPo(po), "X-VL2dump-Blocco") +
                ", come nel file estratto ora da questo file dati\n");
    const std::string voci = ", 0 da rivedere (fuzzy), 0 da tradurre\n";
    EXPECT_TRUE(e.uscita.starts_with(avviso + console("Traduzione di " + percorso("indietro.po") + ": ")) &&
                e.uscita.ends_with(console(voci + RIUSCITA)) &&
                std::count(e.uscita.begin(), e.uscita.end(), '\n') == 3)
        << e;
  }
}

// A new version of the game: msgmerge of the old translation with the export
// of the changed data file carries every unchanged text's translation, and
// the result inserts (the header still tells the old data file: a warning).
TEST_F(TraduzioniPo, NuovaVersioneConMsgmerge) {
  if (!presente("msgmerge")) GTEST_SKIP() << "msgmerge non installato (pacchetto Debian gettext)";
  const auto file = [](const std::vector<std::pair<uint16_t, std::string>>& testi) {
    std::vector<StanzaProva> stanze;
    for (const auto& [etichetta, t] : testi) {
      Byte script = {0x18, 0x00, 0x03};
      const Byte b = testo(t);
      script.insert(script.end(), b.begin(), b.end());
      stanze.push_back({{static_cast<uint8_t>(etichetta >> 8), static_cast<uint8_t>(etichetta)}, script});
    }
    return fileDati(bloccoCanonico(stanze));
  };
  const Byte vecchio = file({{1, "Hello there"}, {2, "Good morning"}, {3, "See\x1Fyou later"}});
  const Byte nuovo = file({{1, "Hello there"}, {2, "Good evening"}, {3, "See\x1Fyou later"}, {4, "Welcome"}});
  const std::string po = esporta(vecchio, "vecchio", "vecchio.po");
  scriviFile(percorso("it.po"), tradotto(po, eAccentata));
  esporta(nuovo, "nuovo", "nuovo.pot");
  ASSERT_EQ(shell("msgmerge -q -o " + q("unito.po") + " " + q("it.po") + " " + q("nuovo.pot")), 0) << errShell();

  const FilePo unito = leggiPo(leggiTesto(percorso("unito.po")));
  ASSERT_TRUE(unito.errori.empty());
  std::map<std::string, const VocePo*> perChiave;
  for (const VocePo& v : unito.voci)
    if (v.msgctxt.presente) perChiave[v.msgctxt.testo] = &v;
  ASSERT_EQ(perChiave.size(), 4u);
  EXPECT_EQ(perChiave["0001:1"]->msgstr.testo, "H\xC3\xA9llo th\xC3\xA9r\xC3\xA9");
  EXPECT_FALSE(perChiave["0001:1"]->haFlag("fuzzy"));
  EXPECT_EQ(perChiave["0003:1"]->msgstr.testo, "S\xC3\xA9\xC3\xA9\nyou lat\xC3\xA9r");
  EXPECT_FALSE(perChiave["0003:1"]->haFlag("fuzzy"));
  EXPECT_TRUE(perChiave["0002:1"]->msgstr.testo.empty() || perChiave["0002:1"]->haFlag("fuzzy"));
  EXPECT_TRUE(perChiave["0004:1"]->msgstr.testo.empty());

  Esecuzione e;
  const Byte b = inserisci(nuovo, "unito.po", &e);
  ASSERT_EQ(e.stato, 0) << e;
  EXPECT_NE(e.uscita.find(console("avviso: il file PO \xC3\xA8 stato estratto da un altro file dati")), std::string::npos)
      << e;
  EXPECT_EQ(b, file({{1, "H\xE9llo th\xE9r\xE9"}, {2, "Good evening"}, {3, "S\xE9\xE9\x1Fyou lat\xE9r"}, {4, "Welcome"}}));
  // The warning says which line silences it; with that line in the header
  // (the field alone: the comment may keep the old tie) it is gone.
  const std::string legame = campoIntestazionePo(leggiPo(leggiTesto(percorso("nuovo.pot"))), "X-VL2dump-Blocco");
  const std::string riga = "X-VL2dump-Blocco: " + legame;
  EXPECT_NE(e.uscita.find(console("(come dopo msgmerge), metti nell'intestazione la riga " + riga +
                                  ", come nel file estratto ora, e l'avviso non torna\n")),
            std::string::npos)
      << e;
  std::string corretto = leggiTesto(percorso("unito.po"));
  const size_t campo = corretto.find("\"X-VL2dump-Blocco: ");
  corretto.replace(campo, corretto.find("\\n", campo) - campo, "\"" + riga);
  scriviFile(percorso("corretto.po"), corretto);
  EXPECT_EQ(inserisci(nuovo, "corretto.po", &e), b);
  // 0002:1 changed in the game: msgmerge leaves it fuzzy or empty; 0004:1 is new.
  const unsigned long fuzzy = perChiave["0002:1"]->haFlag("fuzzy") ? 1 : 0;
  EXPECT_EQ(e.uscita, console(righeTraduzione(percorso("corretto.po"), 2, 4, 2, fuzzy, 2 - fuzzy) + RIUSCITA)) << e;
}

// Every problem of a PO file at its line and column there, with the entry
// it concerns; with an error nothing is written and the status is 1, with
// warnings only the data file is written.
TEST_F(TraduzioniPo, ProblemiAlLoroPosto) {
  const Byte dati = leggiFile(VL2DUMP_ESEMPIO);
  const std::string po = leggiTesto(VL2DUMP_ATTESO "/scena01.po");
  // The sample's entries: 0001:1 (msgctxt at line 20), 0002:1 (30), 0002:2
  // (38), 0002:3 (46), 0100:1 (54).
  const auto sostituisci = [&](const std::string& da, const std::string& a) {
    std::string t = po;
    const size_t p = t.find(da);
    EXPECT_NE(p, std::string::npos) << da;
    return p == std::string::npos ? t : t.replace(p, da.size(), a);
  };
  // The header entry (from its msgid to the blank line), as a second file
  // joined to this one brings it.
  const size_t inizioIntestazione = po.find("msgid \"\"");
  const std::string intestazione = po.substr(inizioIntestazione, po.find("\n\n") + 1 - inizioIntestazione);
  const auto traduci = [](const std::string& t, const std::string& chiave, const std::string& msgstr) {
    std::string r = t;
    const size_t c = r.find("msgctxt \"" + chiave + "\"");
    const size_t s = r.find("msgstr \"\"", c);
    return r.replace(s, 9, "msgstr \"" + msgstr + "\"");
  };
  struct Caso {
    std::string nome, testo;
    int stato;
    std::string righe;  // the problem lines, "{po}" for the file's path
    int errori = 1;
  };
  // More than a hundred problems: the first hundred by place, the PO file's
  // own (150 "<" alone in one msgstr, one more in a later entry, whose
  // <new/> is gone: a warning) and the
  // document's (a character the game lacks, found after them but placed
  // before them), then one line that counts the rest.
  const std::string centoPiu =
      traduci(traduci(traduci(po, "0002:1", "Chiedi \xE2\x82\xAC"), "0002:2", std::string(150, '<')), "0100:1",
              "a< b");
  std::string primiCento =
      "{po}:32:16: voce 0002:1: carattere non valido '\xE2\x82\xAC' (byte 80): la tabella dei caratteri del gioco "
      "non ha il simbolo dell'euro: scrivi euro\n";
  for (int colonna = 9; colonna < 9 + 99; ++colonna)
    primiCento += "{po}:40:" + std::to_string(colonna) +
                  ": voce 0002:2: il carattere < si scrive <; (come nel documento): un < da solo apre un comando\n";
  primiCento += "{po}: altri 53 problemi non mostrati (52 errori e 1 avviso): correggi i primi e ricontrolla\n";
  const std::vector<Caso> casi = {
      {"msgctxt sconosciuto", sostituisci("msgctxt \"0002:3\"", "msgctxt \"0009:1\""), 1,
       "{po}:46:1: voce 0009:1 sconosciuta: il file dati non ha un testo con questo msgctxt (forse il file PO \xC3\xA8 "
       "di un altro file dati): togli la voce, o rimetti il msgctxt che aveva\n"
       "{po}:50:1: avviso: manca la voce 0002:3 (riga 15 del documento): resta il testo originale\n"},
      {"msgctxt ripetuto", sostituisci("msgctxt \"0002:3\"", "msgctxt \"0002:2\""), 1,
       "{po}:46:1: voce 0002:2 ripetuta (c'\xC3\xA8 gi\xC3\xA0 alla riga 34): ogni testo ha una voce sola, tieni "
       "quella giusta e togli l'altra\n"
       "{po}:50:1: avviso: manca la voce 0002:3 (riga 15 del documento): resta il testo originale\n"},
      {"msgid modificato", sostituisci("msgid \"Leave\"", "msgid \"Leave now\""), 1,
       "{po}:47:1: voce 0002:3: il msgid \xC3\xA8 stato modificato, ma \xC3\xA8 il testo originale e deve restare "
       "com'era: la traduzione va in msgstr\n"},
      {"voce mancante", sostituisci("msgctxt \"0002:2\"\nmsgid \"Buy a ticket\"\nmsgstr \"\"\n", ""), 0,
       "{po}:34:1: avviso: manca la voce 0002:2 (riga 14 del documento): resta il testo originale\n"},
      {"msgid_plural", sostituisci("msgid \"Leave\"\nmsgstr \"\"", "msgid \"Leave\"\nmsgid_plural \"Leaves\"\n"
                                                                  "msgstr[0] \"\"\nmsgstr[1] \"\""),
       1,
       "{po}:48:1: voce 0002:3: msgid_plural non serve, i testi del gioco non hanno forme plurali: togli "
       "msgid_plural e scrivi la traduzione in msgstr\n"},
      {"stringa non chiusa", traduci(po, "0002:3", "Esci\n"), 1,
       "{po}:48:8: voce 0002:3: stringa non chiusa: manca la \" finale (una \" nel testo si scrive \\\")\n"
       "{po}:49:1: voce 0002:3: stringa non chiusa: manca la \" finale (una \" nel testo si scrive \\\")\n",
       2},
      {"escape sbagliato", traduci(po, "0002:3", "Es\\qci"), 1,
       "{po}:48:11: voce 0002:3: sequenza con la barra \\ non valida \\q: una \\ nel testo si scrive \\\\ (le sequenze "
       "valide sono \\n \\t \\\" \\\\ e poche altre)\n"},
      {"a capo all'inizio", traduci(po, "0002:3", "\\nEsci"), 1,
       "{po}:48:1: voce 0002:3: il msgstr comincia con \\n e il msgid no: il testo va a capo all'inizio come "
       "l'originale\n"},
      {"a capo alla fine", traduci(po, "0001:1", "Benvenuto\\n"), 1,
       "{po}:24:1: voce 0001:1: il msgstr finisce con \\n e il msgid no: il testo va a capo alla fine come "
       "l'originale\n"
       "{po}:24:1: avviso: voce 0001:1: <wait/> \xC3\xA8 1 volta nel msgid e 0 nel msgstr: controlla che il gioco "
       "aspetti un tasto dove serve\n"},
      {"comando aggiunto", traduci(po, "0002:3", "Esci<pause/>ora"), 1,
       "{po}:48:13: voce 0002:3: <pause/> nel msgstr: toglilo (nel file PO il testo ha solo i comandi <new/> e "
       "<wait/>, gli altri stanno fuori dalle voci)\n"},
      {"minore da solo", traduci(po, "0002:3", "1 < 2"), 1,
       "{po}:48:11: voce 0002:3: il carattere < si scrive <; (come nel documento): un < da solo apre un comando\n"},
      {"carattere che il gioco non ha", traduci(po, "0002:3", "Esci \xE2\x82\xAC"), 1,
       "{po}:48:14: voce 0002:3: carattere non valido '\xE2\x82\xAC' (byte 80): la tabella dei caratteri del gioco "
       "non ha il simbolo dell'euro: scrivi euro\n"},
      {"carattere che Windows-1252 non ha", traduci(po, "0002:3", "Esci \xC4\x9F"), 1,
       "{po}:48:14: voce 0002:3: carattere '\xC4\x9F' (U+011F), che il gioco non ha: sostituiscilo con un carattere che il gioco ha (capitolo 8 della guida)\n"},
      {"seconda intestazione (due file uniti)", po + "\n" + intestazione, 1,
       "{po}:58:1: una seconda intestazione (msgid \"\" senza msgctxt): un file PO ne ha una sola, all'inizio; forse "
       "qui comincia un altro file PO unito a questo: togli questa intestazione\n"},
      {"fuzzy", traduci(sostituisci("#: scena01.txt:15\n#, no-wrap", "#: scena01.txt:15\n#, fuzzy, no-wrap"),
                        "0002:3", "Esci"),
       0, ""},
      {"pi\xC3\xB9 di cento problemi", centoPiu, 1, primiCento, 152},
  };
  for (const Caso& c : casi) {
    scriviFile(percorso("it.po"), c.testo);
    for (const std::string comando : {"-v", "-c"}) {
      scriviFile(percorso("scena01.dat"), dati);
      const Esecuzione e = esegui({comando, percorso("it.po"), percorso("scena01.dat")});
      std::string righe = c.righe;
      for (size_t p = righe.find("{po}"); p != std::string::npos; p = righe.find("{po}"))
        righe.replace(p, 4, percorso("it.po"));
      EXPECT_EQ(e.stato, c.stato) << c.nome << " " << comando << e;
      EXPECT_TRUE(e.uscita.starts_with(console(righe))) << c.nome << " " << comando << e;
      const bool scritto = comando == "-c" && c.stato == 0;
      if (!scritto) {
        EXPECT_EQ(leggiFile(percorso("scena01.dat")), dati) << c.nome << " " << comando;
      }
      if (comando == "-c" && c.stato == 1) {
        EXPECT_EQ(e.uscita.substr(console(righe).size()),
                  console("Il file dati " + percorso("scena01.dat") + " non \xC3\xA8 stato modificato: " +
                          std::to_string(c.errori) + (c.errori == 1 ? " errore" : " errori") +
                          " nel documento, da correggere prima di reinserirlo\n"))
            << c.nome;
      }
    }
  }
}

// -v tells how far the translation has come.
TEST_F(TraduzioniPo, RiepilogoDelleVoci) {
  std::string po = leggiTesto(VL2DUMP_ATTESO "/scena01.po");
  const auto traduci = [&](const std::string& chiave, const std::string& msgstr, bool fuzzy) {
    const size_t c = po.find("msgctxt \"" + chiave + "\"");
    if (fuzzy) po.replace(po.rfind("#, no-wrap", c), 10, "#, fuzzy, no-wrap");
    const size_t s = po.find("msgstr \"\"", c);
    po.replace(s, 9, "msgstr \"" + msgstr + "\"");
  };
  traduci("0002:2", "Compra un biglietto", false);
  traduci("0002:3", "Esci", false);
  traduci("0100:1", "Chiuso", true);
  scriviFile(percorso("scena01.dat"), leggiFile(VL2DUMP_ESEMPIO));
  scriviFile(percorso("it.po"), po);
  const Esecuzione e = esegui({"-v", percorso("it.po"), percorso("scena01.dat")});
  EXPECT_EQ(e.stato, 0) << e;
  EXPECT_EQ(e.uscita, console("Testi di " + percorso("it.po") +
                              ": 2 testi tradotti, 1 da rivedere (fuzzy), 2 come nell'originale\nVerifica di " +
                              percorso("it.po") +
                              ": 3 stanze, 1 puntatore, blocco di testo da 212 a 220 byte (+8), 1 stanza su 3 con "
                              "testo modificato, voci: 2 tradotte, 1 da rivedere (fuzzy), 2 da tradurre, nessun "
                              "problema\n"));
}

// The export never replaces a translation, and a PO file where the data
// file belongs is told as such.
TEST_F(TraduzioniPo, NonSostituisceUnaTraduzione) {
  const Byte dati = leggiFile(VL2DUMP_ESEMPIO);
  const std::string po = esporta(dati, "scena01", "scena01.po");
  // The same export again: the same bytes, so it may go over.
  EXPECT_EQ(esegui({"-e", "--po", percorso("scena01.dat"), percorso("scena01.po")}).stato, 0);
  const std::string it = tradotto(po, eAccentata);
  scriviFile(percorso("scena01.po"), it);
  const Esecuzione e = esegui({"-e", "--po", percorso("scena01.dat"), percorso("scena01.po")});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Il file PO " + percorso("scena01.po") + " esiste gi\xC3\xA0 e non \xC3\xA8 quello che VL2dump "
                              "estrarrebbe ora da " + percorso("scena01.dat") + " (forse contiene la tua "
                              "traduzione), quindi resta com'\xC3\xA8. Per portare una traduzione su "
                              "una nuova versione del file dati usa msgmerge (vedi il LEGGIMI); altrimenti scrivi il "
                              "file PO in un altro file, oppure prima sposta altrove o rinomina quello esistente - "
                              "Operazione non riuscita\n"));
  EXPECT_EQ(leggiTesto(percorso("scena01.po")), it);
  // Nor does a document's dump go over it, nor over an untouched export:
  // the message says --po was left out.
  for (const std::string& prima : {it, po}) {
    scriviFile(percorso("scena01.po"), prima);
    const Esecuzione d = esegui({"-e", percorso("scena01.dat"), percorso("scena01.po")});
    EXPECT_EQ(d.stato, 2);
    EXPECT_EQ(d.uscita, console("Il file " + percorso("scena01.po") + " \xC3\xA8 un file PO, e -e senza --po "
                                "scriverebbe al suo posto un documento, quindi resta com'\xC3\xA8. Per estrarre un file PO si "
                                "scrive VL2dump -e --po " + percorso("scena01.dat") + " " + percorso("scena01.po") +
                                "; per un documento scegli un altro nome (VL2dump -e originale.dat documento.txt) - "
                                "Operazione non riuscita\n"));
    EXPECT_EQ(leggiTesto(percorso("scena01.po")), prima);
  }
  scriviFile(percorso("scena01.po"), it);
  // The translation saved as UTF-16 (Notepad's "Unicode"): kept as well, and
  // -v says what it is.
  std::string utf16 = "\xFF\xFE";
  for (size_t i = 0; i < it.size();) {
    const unsigned char b = static_cast<unsigned char>(it[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;  // the file has no character beyond U+FFFF
    unsigned c = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
    for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(it[i + k]) & 0x3F);
    utf16 += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    i += n;
  }
  scriviFile(percorso("unicode.po"), utf16);
  for (const std::vector<std::string>& a : {std::vector<std::string>{"-e", percorso("scena01.dat"), percorso("unicode.po")},
                                            {"-e", "--po", percorso("scena01.dat"), percorso("unicode.po")}})
    EXPECT_EQ(esegui(a).stato, 2);
  EXPECT_EQ(leggiTesto(percorso("unicode.po")), utf16);
  const Esecuzione u = esegui({"-v", percorso("unicode.po"), percorso("scena01.dat")});
  EXPECT_EQ(u.stato, 2) << u;
  EXPECT_EQ(u.uscita, console("Impossibile leggere il file " + percorso("unicode.po") + ": \xC3\xA8 un file PO salvato "
                              "in UTF-16, che VL2dump non legge: i file PO si salvano in UTF-8 (nel Blocco note: File, "
                              "Salva con nome, Codifica UTF-8; Poedit li salva sempre cos\xC3\xAC) - Operazione non "
                              "riuscita\n"));
  // A PO file where the data file belongs.
  scriviFile(percorso("scena01.txt"), leggiTesto(VL2DUMP_ATTESO "/scena01.txt"));
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"-c", percorso("scena01.txt"), percorso("scena01.po")},
        std::vector<std::string>{"-v", percorso("scena01.txt"), percorso("scena01.po")},
        std::vector<std::string>{"-e", "--po", percorso("scena01.po"), percorso("altro.po")}}) {
    const Esecuzione r = esegui(a);
    EXPECT_EQ(r.stato, 2) << r;
    EXPECT_TRUE(r.uscita.starts_with(console("Il file " + percorso("scena01.po") + " sembra un file PO, non un file "
                                             "dati: forse hai scambiato i due nomi")))
        << r;
  }
  EXPECT_EQ(leggiFile(percorso("scena01.dat")), dati);
  EXPECT_EQ(leggiTesto(percorso("scena01.po")), it);
  EXPECT_FALSE(esiste(percorso("altro.po")));
}

}  // namespace
