// The encoder's shortcuts (characters taken straight from the table, the
// literal prefix that turns candidates down) must give exactly the bytes of
// the plain ordered search: the first element, then the first table entry,
// that matches.

#include <random>

#include "support/fixture.h"
#include "verifica/esame.h"

using namespace prova;
using namespace vl2dump;

namespace {

// The data area the insert builds for one stanza element, padding included.
Byte area(const std::string& stanza) {
  Byte blocco;
  const Esito r = VLM2_costruisciBlocco(documento("0001", "\n<stanza label=\"0102\">" + stanza), blocco);
  if (r != Esito::Ok) return {0xEE, static_cast<uint8_t>(r)};
  return Byte(blocco.begin() + 12, blocco.end());
}

TEST(EncoderPaths, EveryShortcutGivesTheBytesOfTheOrderedSearch) {
  struct Caso {
    std::string stanza;
    Byte byte;
  };
  const std::vector<Caso> casi = {
      {"\n<text>Hi\n\n<wait/>\n</text>\n</stanza>", {0x17, 0x01, 'H', 'i', 0x1F, 0x1B, 0x17, 0x00}},
      // Line feed then "<new/>" is 1A; a line feed before anything else is 1F,
      // and a "<" that starts no element is dropped.
      {"\n<new/>a\n<ne\n</stanza>", {0x1A, 'a', 0x1F, 'n', 'e', 0, 0, 0}},
      {"{17}{{}}<;\x94\xE8\xF4\n</stanza>", {0x17, 0x7B, 0x7D, 0x3C, 0x22, 0xE8, 0x94, 0}},
      // Lower-case escape: not an entry; "{", "}" and the lone "<" are dropped.
      {"{0a}x<y\n</stanza>", {'0', 'a', 'x', 'y', 0, 0, 0, 0}},
      // Lower-case operand digits are read; a short operand is no element.
      {"\n<op04 value=\"0a\"/>\n<op04 value=\"a\"/>\n</stanza>",
       {0x04, 0x0A, 0x1F, 'o', 'p', '0', '4', ' ', 'v', 'a', 'l', 'u', 'e', '=', 'a', '/', '>', 0, 0, 0, 0, 0, 0, 0}},
      {"\n<op1D value=\"FF0F\"/>\n<pause/>\n<op1D value=\"010203\"/>\n</stanza>",
       {0x1D, 0xFF, 0x0F, 0x1D, 0xFF, 0x0F, 0x1D, 0x01, 0x02, 0x03, 0, 0, 0, 0, 0, 0}},
      // A CR that is not part of a CR LF is no table entry.
      {"a\rb\r\n</stanza>", {'a', 'b', 0, 0, 0, 0, 0, 0}},
      // Eight bytes exactly: no padding.
      {"abcdefgh\n</stanza>", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
      // ptr and ref elements: digits of either case; an operand "%x" reads
      // with a space before its digit; a character changed, which makes it
      // no element.
      {"\n<ref type=\"10\" num=\"0001\"/>a\n<ptr type=\"1f\" num=\"0001\"/>\n</stanza>",
       {'a', 0x03, 0x1F, 0x00, 0x00, 0, 0, 0}},
      {"a\n<ref type=\"10\" num=\"00aB\"/>b\n<ptr type=\" 1\" num=\"00Ab\"/>\n</stanza>",
       {'a', 'b', 0x03, 0x01, 0x01, 0x00, 0, 0}},
  };
  for (const Caso& c : casi) EXPECT_EQ(area(c.stanza), c.byte) << c.stanza;
  // A ptr or ref element with a character changed is no element: its "<"
  // is dropped, and the rest is text.
  for (const char* cambiato : {"\n<ptr type=\"10\" num=\"0001\"/ >", "\n<ref type=\"10\" nun=\"0001\"/>",
                               "\n<ref type=\"10\" num=\"0001\"/}", "\n<ptr type=\"10\"  num=\"0001\"/>"}) {
    std::string senza = cambiato;
    senza.erase(1, 1);
    EXPECT_EQ(area(std::string(cambiato) + "\n</stanza>"), area(senza + "\n</stanza>")) << cambiato;
    EXPECT_NE(area(std::string(cambiato) + "\n</stanza>").size(), 2u) << cambiato;
  }
  // A stanza that runs to the end of the text, even inside an element.
  for (const char* troncata : {"abc", "abc\n<op04 value=\"0", "abc\n</stan", "abc{1", "abc\n<ref type=\"10\" num=\"0001\"/",
                               "abc\n<ref type=\"10\" num=\"0001\"/>", "abc\n<ptr type=\"10\" num=\"0001\"/>"})
    EXPECT_EQ(area(troncata), (Byte{0xEE, 1})) << troncata;
}

class RoundTripGrande : public ConCartella {};

TEST_F(RoundTripGrande, ManyStanzasComeBackByteForByte) {
  std::mt19937 rng(606);
  const Generato g = generaCasuale(rng, true, 300, 200);
  const Byte file = fileDati(g.blocco);
  const Dump d = dumpa(file);
  ASSERT_EQ(d.run.stato, 0);
  const Esecuzione e = esegui({"-c", percorso("scena01.txt"), percorso("scena01.dat")});
  EXPECT_EQ(e.stato, 0);
  EXPECT_EQ(e.uscita, console(RIUSCITA));
  EXPECT_EQ(leggiFile(percorso("scena01.dat")), file);
}

}  // namespace
