// The dump run through the real program: document, log, console and exit
// status, byte for byte.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "comune/versione.h"
#include "support/fixture.h"

using namespace prova;

namespace {

class DumpRun : public ConCartella {};

// op03 holds whole lines, each with its own line feed, while the two code lists bring a leading
// space per code. Empty arguments therefore leave just the headings, which is the log of a script
// with nothing to report.
std::string logAtteso(const std::string& op03, const std::string& sconosciuti, const std::string& codici) {
  return crlf("VL2dump " VL2DUMP_VERSIONE_DUMP " - Opcode sospetti:\n" + op03 + "Operatori sconosciuti:" + sconosciuti +
              "\nCodici non visualizabili usati:" + codici + "\n");
}

TEST_F(DumpRun, WritesTheDocumentLogAndSuccessLine) {
  // 17 01 opens the text, 48 69 is "Hi", 1F a line break, 1B the wait and 17 00 the text end. The
  // blank line expected after "Hi" comes from the break's own line feed followed by the one that
  // precedes <wait/>.
  const Byte script = {0x17, 0x01, 0x48, 0x69, 0x1F, 0x1B, 0x17, 0x00};
  const Dump d = dumpa(fileDati(bloccoCanonico({{{0x00, 0x05}, script}})));
  EXPECT_EQ(d.run.stato, 0);
  EXPECT_EQ(d.run.uscita, console(RIUSCITA));
  EXPECT_EQ(d.run.errori, "");
  EXPECT_EQ(d.doc, crlf(documento("0001",
                                  "\n<stanza label=\"0005\">\n<text>Hi\n\n<wait/>\n</text>\n</stanza>")));
  EXPECT_EQ(d.log, logAtteso("", "", ""));
}

// One stanza per case, exactly 8 bytes long so that no padding follows.
TEST_F(DumpRun, EveryCommandBecomesItsElement) {
  struct Caso {
    Byte script;
    std::string testo;
  };
  // In the first case 17 05 is no known pair, so 17 alone becomes text and reading resumes at 05,
  // which takes 0A 0B as its operands. The last three cases are text bytes: 22 comes out as 94, 3C
  // as "<;", braces are doubled, 94, 99 and 9B move up by 60 hexadecimal, and bytes such as 80 or
  // 7F are written as codes in braces.
  const std::vector<Caso> casi = {
      {{0x17, 0x05, 0x0A, 0x0B}, "{17}\n<op05 value=\"0A0B\"/>"},
      {{0x1D, 0xFF, 0x0F}, "\n<pause/>"},
      {{0x1D, 0xFF, 0x10}, "\n<op1D value=\"FF10\"/>"},
      {{0x1D, 0x01, 0x02, 0x03}, "\n<op1D value=\"010203\"/>"},
      {{0x03, 0x30, 0x01, 0x02}, "\n<op03 value=\"300102\"/>"},
      {{0x04, 0xAB}, "\n<op04 value=\"AB\"/>"},
      {{0x06, 1, 2, 3}, "\n<op06 value=\"010203\"/>"},
      {{0x07, 1, 2, 3, 4, 5}, "\n<op07 value=\"0102030405\"/>"},
      {{0x08, 1, 2, 3}, "\n<op08 value=\"010203\"/>"},
      {{0x09, 1, 2, 3, 4}, "\n<op09 value=\"01020304\"/>"},
      {{0x0A, 1, 2, 3, 4, 5, 6}, "\n<op0A value=\"010203040506\"/>"},
      {{0x0B, 1, 2}, "\n<op0B value=\"0102\"/>"},
      {{0x0C, 0xC0}, "\n<op0C value=\"C0\"/>"},
      {{0x0D, 0x0D}, "\n<op0D value=\"0D\"/>"},
      {{0x0E, 1, 2, 3}, "\n<op0E value=\"010203\"/>"},
      {{0x0F, 0xF0}, "\n<op0F value=\"F0\"/>"},
      {{0x10, 1, 2, 3, 4, 5, 6, 7}, "\n<op10 value=\"01020304050607\"/>"},
      {{0x11, 1, 2, 3}, "\n<op11 value=\"010203\"/>"},
      {{0x14, 1, 2, 3, 4, 5}, "\n<op14 value=\"0102030405\"/>"},
      {{0x15, 1, 2, 3, 4}, "\n<op15 value=\"01020304\"/>"},
      {{0x16, 1, 2}, "\n<op16 value=\"0102\"/>"},
      {{0x17, 0x20, 0xAA, 0xBB}, "\n<unk value=\"AABB\"/>"},
      {{0x17, 0x40, 0x01, 0x02}, "\n<selection value=\"0102\"/>"},
      {{0x17, 0x80, 0x12, 0x34}, "\n<item num=\"1234\"/>"},
      {{0x18, 0x00, 0x07}, "\n<portrait num=\"0007\"/>"},
      {{0x1C, 0x99}, "\n<op1C value=\"99\"/>"},
      {{0x1E, 0x01}, "\n<op1E value=\"01\"/>"},
      {{0x22, 0x3C, 0x7B, 0x7D, 0x1A}, "\x94<;{{}}\n<new/>"},
      {{0x94, 0x99, 0x9B, 0xC0, 0xE8, 0xEF, 0x80}, "\xF4\xF9\xFB\xC0\xE8\xEF{80}"},
      {{0x00, 0x01, 0x02, 0x7F}, "{00}{01}{02}{7F}"},
  };
  for (const Caso& c : casi) {
    Byte script = c.script;
    // A script must not exceed 8 bytes, or the unsigned subtraction would wrap. The x bytes also
    // check command lengths: a two-byte command leaves six of them, and one that read too far
    // would swallow an x into its value.
    const std::string riempimento(8 - script.size(), 'x');
    script.insert(script.end(), riempimento.begin(), riempimento.end());
    const Dump d = dumpa(fileDati(bloccoCanonico({{{0x12, 0x34}, script}})));
    EXPECT_EQ(d.run.stato, 0);
    // The expected text is added to the message because all the cases share this one assertion.
    EXPECT_EQ(d.doc, crlf(documento("0001", "\n<stanza label=\"1234\">" + c.testo + riempimento + "\n</stanza>")))
        << c.testo;
  }
}

TEST_F(DumpRun, LogListsOp03AndFlaggedCodes) {
  // Reads as op03, a lone 17, op05, the unknown 12, 13 and 19, then 1A, 1B, the codes 80, 8C and
  // FF, a second op03 and four letters. That makes 24 bytes, so no zero padding joins the text.
  const Byte script = {0x03, 0x30, 0x01, 0x02, 0x17, 0x05, 0x0A, 0x0B, 0x12, 0x13, 0x19, 0x1A,
                       0x1B, 0x80, 0x8C, 0xFF, 0x03, 0x00, 0xAA, 0xBB, 0x41, 0x41, 0x41, 0x41};
  const Dump d = dumpa(fileDati(bloccoCanonico({{{0, 1}, script}})));
  EXPECT_EQ(d.run.stato, 0);
  // Unknown opcodes are reported once per occurrence, by the analysis, first.
  EXPECT_EQ(d.run.uscita,
            console("Opcode sconoscito: 12\nOpcode sconoscito: 13\nOpcode sconoscito: 19\n" + RIUSCITA));
  // The codes are listed in ascending order, not in script order: 17 comes first in the script but
  // stands after 13 here. It is missing from the console lines above, and 80 is not listed among
  // the codes.
  EXPECT_EQ(d.log, logAtteso("<op03 value=\"300102\"/>\n<op03 value=\"00AABB\"/>\n", " 12 13 17 19", " 8C FF"));
}

TEST_F(DumpRun, PointersAreNumberedAndTheirTargetsMarked) {
  // Stanza 0 (offset 0): text bytes "AB", then a pointer to offset 1 (the B)
  // and one to offset 3 (inside the first pointer: no item starts there).
  // Stanza 1 (offset 16): two pointers to its own first item, the 04.
  Byte area = {'A', 'B', 0x03, 0x10, 0x01, 0x00, 0x03, 0x20, 0x03, 0x00};
  // Ten bytes are used, so six zeros fill up to the second stanza and show as six {00}.
  area.resize(16, 0);
  // The operands 10 00 are little-endian for 16, the offset of this stanza's first byte. Targets
  // count from the start of the data area, not from the stanza.
  const Byte s1 = {0x04, 0x01, 0x03, 0x20, 0x10, 0x00, 0x03, 0x10, 0x10, 0x00};
  area.insert(area.end(), s1.begin(), s1.end());
  area.resize(32, 0);
  // The start 2 means 2 * 8 = 16, in line with the padding above.
  const Dump d = dumpa(fileDati(bloccoLibero({{0x0001, 0}, {0x0002, 2}}, area)));
  EXPECT_EQ(d.run.stato, 0);
  // Pointer numbers run on across stanzas, so the second stanza begins at 0002. Pointer 0001 aims
  // inside another item and gets no ref, while the two that share a target give two refs there, in
  // number order.
  EXPECT_EQ(d.doc, crlf(documento("0002",
                                  "\n<stanza label=\"0001\">A\n<ref type=\"10\" num=\"0000\"/>B"
                                  "\n<ptr type=\"10\" num=\"0000\"/>\n<ptr type=\"20\" num=\"0001\"/>"
                                  "{00}{00}{00}{00}{00}{00}\n</stanza>"
                                  "\n<stanza label=\"0002\">\n<ref type=\"20\" num=\"0002\"/>"
                                  "\n<ref type=\"10\" num=\"0003\"/>\n<op04 value=\"01\"/>"
                                  "\n<ptr type=\"20\" num=\"0002\"/>\n<ptr type=\"10\" num=\"0003\"/>"
                                  "{00}{00}{00}{00}{00}{00}\n</stanza>")));
}

TEST_F(DumpRun, ManyPointersKeepTheirNumbers) {
  // 1500 pointers, each aiming at the next one; the last aims at the first.
  const int n = 1500;
  Byte area;
  for (int i = 0; i < n; ++i) {
    // Each pointer is four bytes long, so item i starts at 4 * i. The largest target is 4 * 1499 =
    // 5996, which fits the 16-bit operand.
    const uint16_t t = static_cast<uint16_t>(4 * ((i + 1) % n));
    area.insert(area.end(), {0x03, 0x10, static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)});
  }
  const Dump d = dumpa(fileDati(bloccoLibero({{0x0000, 0}}, area)));
  ASSERT_EQ(d.run.stato, 0);
  std::string atteso = "\n<stanza label=\"0000\">";
  char buf[96];
  for (int i = 0; i < n; ++i) {
    // Item i is the target of pointer i - 1, so its ref comes just before its own ptr. Adding n
    // keeps the remainder from going negative: item 0 gets 1499, written 05DB.
    std::snprintf(buf, sizeof buf, "\n<ref type=\"10\" num=\"%.4X\"/>\n<ptr type=\"10\" num=\"%.4X\"/>",
                  (i + n - 1) % n, i);
    atteso += buf;
  }
  EXPECT_EQ(d.doc, crlf(documento("0001", atteso + "\n</stanza>")));
}

TEST_F(DumpRun, RefsOfOnePositionInAnyNumberAndPastFourDigits) {
  // More pointers than four digits number, in groups of 1, 2, 3, 4 and 15
  // aiming at one position each (group g at the g-th pointer): the ref
  // elements of a position are written one, two or more at once, and those
  // numbered from 10000 on take five digits, also in a group that starts
  // below it.
  const uint32_t n = 0x10000 + 40;
  const uint32_t taglie[] = {1, 2, 3, 4, 15};
  std::vector<std::vector<uint32_t>> perPosizione(n);
  Byte area;
  for (uint32_t i = 0, g = 0; i < n; ++g)
    for (uint32_t k = 0; k < taglie[g % 5] && i < n; ++k, ++i) {
      perPosizione[g].push_back(i);
      const uint16_t t = static_cast<uint16_t>(4 * g);
      area.insert(area.end(), {0x03, static_cast<uint8_t>(i % 3 ? 0x10 : 0x20), static_cast<uint8_t>(t),
                               static_cast<uint8_t>(t >> 8)});
    }
  const Dump d = dumpa(fileDati(bloccoLibero({{0x0000, 0}}, area)));
  ASSERT_EQ(d.run.stato, 0);
  std::string atteso = "\n<stanza label=\"0000\">";
  char buf[64];
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t r : perPosizione[i]) {
      std::snprintf(buf, sizeof buf, "\n<ref type=\"%d\" num=\"%.4X\"/>", r % 3 ? 10 : 20, r);
      atteso += buf;
    }
    std::snprintf(buf, sizeof buf, "\n<ptr type=\"%d\" num=\"%.4X\"/>", i % 3 ? 10 : 20, i);
    atteso += buf;
  }
  // Four megabytes: a failure shows where the two part, not the whole.
  const std::string voluto = crlf(documento("0001", atteso + "\n</stanza>"));
  const size_t da = static_cast<size_t>(std::mismatch(d.doc.begin(), d.doc.end(), voluto.begin(), voluto.end()).first -
                                        d.doc.begin());
  EXPECT_TRUE(d.doc == voluto) << "from byte " << da << ": \"" << d.doc.substr(da, 90) << "\" instead of \""
                               << voluto.substr(da, 90) << "\"";
}

TEST_F(DumpRun, OverlappingStanzasNumberEveryPointerTheyWalk) {
  // The table's first and third stanzas both take the whole data area (the
  // second one is empty): its pointers are met, and numbered, twice, more
  // than the area alone could hold, on a small block and on one whose lists
  // lie in room after the block. Pointer k of each walk aims at the next
  // block of eight bytes, the last at the first.
  for (const size_t dimArea : {size_t{8000}, size_t{300000}}) {
    SCOPED_TRACE(dimArea);
    const uint32_t n = 1000;
    Byte area;
    for (uint32_t k = 0; k < n; ++k) {
      const uint16_t t = static_cast<uint16_t>(8 * ((k + 1) % n));
      area.insert(area.end(), {0x03, 0x10, static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8), 'a', 'b', 'c', 'd'});
    }
    area.resize(dimArea, 'x');
    const Dump d = dumpa(fileDati(bloccoLibero({{1, 0}, {2, 0xFFFF}, {3, 0}}, area)));
    ASSERT_EQ(d.run.stato, 0);
    char buf[96];
    const auto walk = [&](uint32_t primo) {
      std::string t;
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t prima = (k + n - 1) % n;
        std::snprintf(buf, sizeof buf, "\n<ref type=\"10\" num=\"%.4X\"/>\n<ref type=\"10\" num=\"%.4X\"/>", prima,
                      n + prima);
        t += buf;
        std::snprintf(buf, sizeof buf, "\n<ptr type=\"10\" num=\"%.4X\"/>abcd", primo + k);
        t += buf;
      }
      return t + std::string(dimArea - 8 * n, 'x');
    };
    const std::string voluto =
        crlf(documento("0003", "\n<stanza label=\"0001\">" + walk(0) + "\n</stanza>\n<stanza label=\"0002\">\n</stanza>" +
                                   "\n<stanza label=\"0003\">" + walk(n) + "\n</stanza>"));
    EXPECT_TRUE(d.doc == voluto);
  }
}

TEST_F(DumpRun, TargetsCompareWithOffsetsInFull) {
  // A stanza far into the data area, at 65536 + 8: a pointer aiming at 8
  // marks the item at 8, never the one at 65544.
  Byte area(0x10000 + 16, 'z');
  area[0] = 0x03;
  area[1] = 0x10;
  area[2] = 0x08;
  area[3] = 0x00;
  area.resize(0x10000 + 16);
  // 65544 / 8 is 8193, which fits the 16-bit start even though the offset itself does not fit a
  // pointer. Cut to 16 bits, 65544 would be 8 and would wrongly match the target.
  const Dump d = dumpa(fileDati(bloccoLibero({{0x0A0A, 0}, {0x0B0B, (0x10000 + 8) / 8}}, area)));
  ASSERT_EQ(d.run.stato, 0);
  // The root and the two stanzas have an opening and a closing tag each, which makes six, plus one
  // ptr and one ref. A second ref at 65544 would make nine.
  EXPECT_EQ(std::count(d.doc.begin(), d.doc.end(), '<'), 8);  // root, 2 stanzas, ptr, ref: no other
  // The pointer fills bytes 0 to 3 and four z follow, so the ref has to stand right before the
  // byte at 8.
  EXPECT_NE(d.doc.find("\n<ptr type=\"10\" num=\"0000\"/>zzzz\r\n<ref type=\"10\" num=\"0000\"/>z"),
            std::string::npos);
  // Eight z with nothing between them show that the far stanza received no ref.
  EXPECT_NE(d.doc.find("<stanza label=\"0B0B\">zzzzzzzz\r\n</stanza>"), std::string::npos);
}

TEST_F(DumpRun, StanzaExtentsStayInsideTheDataArea) {
  const Byte area = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
  struct Caso {
    std::vector<std::pair<uint16_t, uint16_t>> voci;
    std::string corpo;
  };
  // The area is 12 bytes long. A start of 0x100 means 2048, so the stanza before it ends at 12
  // instead. In the third case the first stanza would run from 8 to 0 and is empty, the second
  // runs from 0 to 640 and is held to 12, and the third starts at 640 and is empty.
  const std::vector<Caso> casi = {
      // No stanzas at all.
      {{}, ""},
      // The next entry's start lies beyond the block: the data area's end.
      {{{1, 0}, {2, 0x100}}, "\n<stanza label=\"0001\">abcdefghijkl\n</stanza>\n<stanza label=\"0002\">\n</stanza>"},
      // A start at or past its end is an empty stanza; a start past the area too.
      {{{1, 1}, {2, 0}, {3, 0x50}},
       "\n<stanza label=\"0001\">\n</stanza>\n<stanza label=\"0002\">abcdefghijkl\n</stanza>"
       "\n<stanza label=\"0003\">\n</stanza>"},
  };
  for (const Caso& c : casi) {
    char n[8];
    // The root element carries the number of table entries, empty stanzas included, as four
    // hexadecimal digits.
    std::snprintf(n, sizeof n, "%.4X", static_cast<unsigned>(c.voci.size()));
    const Dump d = dumpa(fileDati(bloccoLibero(c.voci, area)));
    EXPECT_EQ(d.run.stato, 0);
    EXPECT_EQ(d.doc, crlf(documento(n, c.corpo)));
  }
  // 18 stanzas: the count is hexadecimal.
  std::vector<std::pair<uint16_t, uint16_t>> voci(18, {0, 0});
  const Dump d = dumpa(fileDati(bloccoLibero(voci, area)));
  // rfind with position 0 can match at the very start alone, so this tests the prefix. 18 entries
  // must appear as 0012.
  EXPECT_EQ(d.doc.rfind("<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"0012\">\r\n<stanza", 0), 0u);
}

TEST_F(DumpRun, CommandCutShortByTheBlockEndIsText) {
  // 0A needs 7 bytes, 1D FF needs a third: what is left is text, byte by byte,
  // and no opcode is reported on the console for it.
  for (const auto& [coda, testo, flag] : std::vector<std::tuple<Byte, std::string, std::string>>{
           {{0x0A, 0x05, 0x0A, 0x0B}, "{0A}{05}{0A}{0B}", " 05 0A 0B"},
           {{0x1D, 0xFF}, "{1D}{FF}", " 1D"},
           {{0x03, 0x10, 0x00}, "{03}{10}{00}", " 03 10"},
           {{0x17}, "{17}", " 17"}}) {
    Byte area = {'x', 'x', 'x', 'x'};
    area.insert(area.end(), coda.begin(), coda.end());
    // bloccoCanonico would pad the shorter areas with zeros and so complete some of the cut
    // commands; bloccoLibero lets the block end right after the last byte.
    const Dump d = dumpa(fileDati(bloccoLibero({{7, 0}}, area)));
    EXPECT_EQ(d.run.uscita, console(RIUSCITA));
    EXPECT_EQ(d.doc, crlf(documento("0001", "\n<stanza label=\"0007\">xxxx" + testo + "\n</stanza>")));
    // FF belongs to the other list of the log. The size is tested first because the last case has
    // no second byte.
    const std::string codici = coda.size() > 1 && coda[1] == 0xFF ? " FF" : "";
    EXPECT_EQ(d.log, logAtteso("", flag, codici));
  }
}

TEST_F(DumpRun, BrokenDataFilesAreReadFailures) {
  // One entry makes a 12-byte header, and the single letter is padded to 8, which gives the 20
  // bytes quoted in the messages.
  const Byte buono = bloccoCanonico({{{0, 1}, {'a'}}});
  Byte hMinore = buono;
  // A header size of 4 is below 8, the size of a table with no entries.
  hMinore[0] = 4;
  Byte hOltre = buono;
  hMinore[1] = 0;
  // A header size of 64 reaches past the end of the 20-byte block.
  hOltre[0] = 0x40;
  Byte fuori = fileDati(buono);
  // Changes the low byte of the size from 20 to 255. The file has 256 + 20 + 7 = 283 bytes, and
  // 256 + 255 is 511.
  fuori[120] = 0xFF;  // block size runs past the end of the file
  const std::string rotto = "non sembra un file dati del gioco (o \xC3\xA8 rovinato): ";
  // 127 is one byte short of the end of the word at 124, the last one needed to find the block.
  const std::vector<std::pair<Byte, std::string>> casi = {
      {Byte(127, 0), "ha solo 127 byte, meno dei 128 della sua intestazione"},
      {fileDati(hMinore), "la tabella delle stanze del suo blocco di testo non va (dice di avere 4 byte, in un "
                          "blocco di 20)"},
      {fileDati(hOltre), "la tabella delle stanze del suo blocco di testo non va (dice di avere 64 byte, in un "
                         "blocco di 20)"},
      {fuori, "il suo blocco di testo (255 byte dal byte 256) uscirebbe dal file, che ha 283 byte"},
      {Byte{}, "ha solo 0 byte, meno dei 128 della sua intestazione"},
  };
  for (const auto& [f, motivo] : casi) {
    const Dump d = dumpa(f);
    EXPECT_EQ(d.run.stato, 2);
    // The message names the path, then the shared opening and the case's own reason, so a file
    // refused for the wrong reason fails here too.
    EXPECT_EQ(d.run.uscita, console("Impossibile leggere il file " + percorso("scena01.dat") + ": " + rotto + motivo +
                                    " - Operazione non riuscita\n"));
    // Nothing is put in place: no document, no log, no temporary file.
    EXPECT_EQ(contenuto(), std::vector<std::string>{"scena01.dat"}) << d.run.uscita;
  }
}

TEST_F(DumpRun, FilesThatCannotBeOpenedAreNamed) {
  const std::string dat = percorso("a.dat");
  // Missing data file: nothing is created.
  Esecuzione e = esegui({"-e", dat, percorso("a.txt")});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + dat + ": il file non esiste\n"));
  EXPECT_EQ(contenuto(), std::vector<std::string>{});

  // The data file now exists and is valid, with no stanzas, so the missing folder is the only
  // thing that can stop the run.
  scriviFile(dat, fileDati(bloccoCanonico({})));
  const std::string doc = percorso("manca/a.txt");
  e = esegui({"-e", dat, doc});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + doc + ": la cartella non esiste\n"));
  // A document that cannot be created must not leave a log behind.
  EXPECT_FALSE(esiste(dat + ".log"));

  std::filesystem::create_directory(dat + ".log");  // the log name is taken by a folder
  e = esegui({"-e", dat, percorso("a.txt")});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire " + dat + ".log: \xC3\xA8 una cartella, non un file\n"));
  // The other way round, a log that cannot be created must not leave a document behind.
  EXPECT_FALSE(esiste(percorso("a.txt")));
}

// A device is not a file a document can replace.
TEST_F(DumpRun, DeviceAsDocumentIsRefused) {
  // Both the device and a program that can see it under this path are needed.
  if (!esiste("/dev/full") || programmaWindows()) GTEST_SKIP() << "no /dev/full here";
  const std::string dat = percorso("a.dat");
  scriviFile(dat, fileDati(bloccoCanonico({{{0, 1}, {'a'}}})));
  // On Linux /dev/full opens normally and fails on each write, so the message expected here shows
  // that the kind of file is checked, not the result of writing.
  const Esecuzione e = esegui({"-e", dat, "/dev/full"});
  EXPECT_EQ(e.stato, 2);
  EXPECT_EQ(e.uscita, console("Impossibile aprire /dev/full: non \xC3\xA8 un file normale\n"));
  // Neither a log nor a temporary file may remain beside the data file.
  EXPECT_EQ(contenuto(), std::vector<std::string>{"a.dat"});
}

// The usage text whole: the three commands with the guide's names (-c into
// a copy of the original), the encodings -v and -c read, what a dropped file
// does and where the guide is; every line fits a console 80 wide.
TEST_F(DumpRun, UsageAndSwitches) {
  const std::string uso =
      BANNER +
      " - USO:\n"
      "VL2dump -e originale.dat documento.txt\n"
      "VL2dump -v documento.txt originale.dat\n"
      "VL2dump -c documento.txt copia-dell-originale.dat\n"
      "\n"
      "-e estrae il testo del file .dat originale in un documento da tradurre;\n"
      "-v controlla il documento tradotto senza scrivere nulla: ogni problema con\n"
      "riga e colonna, poi un riepilogo;\n"
      "-c reinserisce il documento tradotto in una COPIA del file .dat originale (non\n"
      "tradotto), solo se non ha errori (prima fa gli stessi controlli di -v).\n"
      "Con --utf8 (VL2dump -e --utf8 originale.dat documento.txt) il documento\n"
      "\xC3\xA8 scritto in UTF-8 invece che in Windows-1252.\n"
      "Con --po (VL2dump -e --po originale.dat traduzione.po) scrive invece un file PO\n"
      "per i programmi di traduzione (Poedit, Weblate...); -v e -c leggono il file PO\n"
      "tradotto al posto del documento.\n"
      "Con --rapporto (VL2dump -v documento.txt originale.dat --rapporto stato.html)\n"
      "-v scrive anche una pagina HTML con lo stato della traduzione e i problemi.\n"
      "-v e -c leggono il documento in Windows-1252 (ANSI), UTF-8 o UTF-16 con BOM.\n"
      "Con --larghezza N e --righe M (VL2dump -v --larghezza 36 --righe 3 ...) -v e -c\n"
      "avvisano delle righe di oltre N caratteri e dei riquadri di oltre M righe,\n"
      "invece di ricavare i limiti dal testo originale.\n"
      "Con due cartelle (VL2dump -e originali documenti, VL2dump -v documenti\n"
      "originali, VL2dump -c documenti tradotti, dove tradotti ha una copia degli\n"
      "originali) lavora su tutti i file .dat; -c non scrive nulla se anche un solo\n"
      "documento ha errori.\n"
      "Se trascini su VL2dump.exe un file .dat, VL2dump ne estrae il testo nel .txt\n"
      "accanto; se trascini un .txt o un .po, lo controlla con il .dat accanto; se\n"
      "trascini una cartella, controlla i documenti che contiene.\n"
      "Tutte le istruzioni sono nella guida LEGGIMI.txt.\n"
      "Strumento libero per i traduttori di Velmora 2.\n"
      "\n";
  // Takes one line per turn, up to its line feed, and ends when no further line feed is found.
  // Text after the last one would go unmeasured, so the usage text has to end with a line feed.
  for (size_t inizio = 0, fine; (fine = uso.find('\n', inizio)) != std::string::npos; inizio = fine + 1) {
    size_t colonne = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so C3 A8 takes
    // one column.
    for (size_t i = inizio; i < fine; ++i) colonne += (static_cast<unsigned char>(uso[i]) & 0xC0) != 0x80;
    // One column under 80, because some consoles wrap as soon as the last column is filled.
    EXPECT_LE(colonne, 79u) << uso.substr(inizio, fine - inizio);
  }
  const std::string dat = percorso("a.dat");
  // Covers no arguments, one too few, one too many, and an unknown switch with and without its
  // paths. The data file does not exist yet, so status 1 with the usage text, rather than 2, shows
  // that the arguments are judged before any file is opened.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"-e", dat}, {"-e", dat, percorso("a.txt"), "x"}, {"-x", dat, percorso("a.txt")}, {"-x"}}) {
    const Esecuzione e = esegui(args);
    EXPECT_EQ(e.stato, 1);
    EXPECT_EQ(e.uscita, console(uso)) << e;
  }
  EXPECT_EQ(contenuto(), std::vector<std::string>{});

  // Capitals select the same run.
  scriviFile(dat, fileDati(bloccoCanonico({{{0, 1}, {'a'}}})));
  const Esecuzione e = esegui({"-E", dat, percorso("a.txt")});
  EXPECT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  // The one-letter script is padded to 8 bytes by bloccoCanonico, and the seven zeros belong to
  // the stanza, so they appear in its text.
  EXPECT_EQ(leggiTesto(percorso("a.txt")),
            crlf(documento("0001", "\n<stanza label=\"0001\">a{00}{00}{00}{00}{00}{00}{00}\n</stanza>")));
}

}  // namespace
