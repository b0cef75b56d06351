// Writes the seed corpus of the fuzz targets into the folder named on the
// command line (fuzz/corpus): small data files made by the tests' random
// script generator and by hand, their text blocks, and their dumps. It writes
// only the seme-* files: the regression inputs kept beside them stay.
//
//   build/fuzz/vl2dump_genera_corpus fuzz/corpus

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "comune/versione.h"
#include "comandi/console.h"
#include "filedati/blocco_testo.h"
#include "dump/dumpa.h"
#include "formato/sintassi_po.h"
#include "po/esporta.h"
#include "support/file.h"
#include "comune.h"

using namespace vl2dump;

using namespace prova;

namespace {

std::string dumpDi(const Byte& blocco) {
  BloccoTesto b;
  if (analizzaBloccoTesto(blocco, b) != Esito::Ok) return {};
  std::string doc, log;
  if (VLM2_dumpaBlocco(b, doc, log) != Esito::Ok) return {};
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
    return 1;
  }
  const std::filesystem::path base = argv[1];
  for (const char* d : {"dump", "insert", "roundtrip", "po"}) std::filesystem::create_directories(base / d);

  // One of every command, a pointer to each kind of item, every special text
  // byte, and a stanza cut short by the end of the data area.
  const Byte tutti = {0x17, 0x01, 'H', 'i', 0x1F, 0x1B, 0x1A, 0x22, 0x3C, 0x7B, 0x7D, 0x94, 0xE8, 0x80, 0x17, 0x00,
                      0x03, 0x10, 0x00, 0x00, 0x03, 0x20, 0x10, 0x00, 0x03, 0x30, 1, 2, 0x04, 1, 0x05, 1, 2,
                      0x06, 1, 2, 3, 0x07, 1, 2, 3, 4, 5, 0x08, 1, 2, 3, 0x09, 1, 2, 3, 4, 0x0A, 1, 2, 3, 4, 5, 6,
                      0x0B, 1, 2, 0x0C, 1, 0x0D, 1, 0x0E, 1, 2, 3, 0x0F, 1, 0x10, 1, 2, 3, 4, 5, 6, 7, 0x11, 1, 2, 3,
                      0x14, 1, 2, 3, 4, 5, 0x15, 1, 2, 3, 4, 0x16, 1, 2, 0x17, 0x20, 1, 2, 0x17, 0x40, 1, 2,
                      0x17, 0x80, 1, 2, 0x17, 0x05, 0x18, 0, 3, 0x1C, 1, 0x1D, 0xFF, 0x0F, 0x1D, 0xFF, 0x10,
                      0x1D, 1, 2, 3, 0x1E, 1, 0x12, 0x13, 0x19, 0x00, 0x01, 0x02};
  std::vector<Byte> blocchi = {
      bloccoCanonico({}),
      bloccoCanonico({{{0x00, 0x05}, {0x17, 0x01, 0x48, 0x69, 0x1F, 0x1B, 0x17, 0x00}}}),
      bloccoCanonico({{{0x12, 0x34}, tutti}, {{0x00, 0x02}, {'a', 'b', 0x03, 0x10, 0x10, 0x00}}}),
      bloccoLibero({{0x0001, 0}, {0x0002, 0}, {0x0003, 1}}, {0x17, 0x01, 'x', 0x03, 0x10, 0x00, 0x00, 0x0A, 1, 2}),
      bloccoLibero({{0x0001, 2}, {0x0002, 0}}, Byte(24, 'z')),
  };
  std::mt19937 rng(5);
  for (int i = 0; i < 8; ++i) blocchi.push_back(generaCasuale(rng, i % 2 == 0, 4, 24).blocco);

  int n = 0;
  for (const Byte& b : blocchi) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "seme-%02d", n++);
    scriviFile((base / "dump" / (std::string(nome) + ".dat")).string(), fileDati(b));
    scriviFile((base / "roundtrip" / (std::string(nome) + ".bin")).string(), b);
    scriviFile((base / "insert" / (std::string(nome) + ".txt")).string(), dumpDi(b));
  }

  // Documents a translator's editor could leave: lower-case digits, a brace
  // escape, a pointer number FFFF, a ref with no ptr, a ptr with no ref,
  // plain line feeds, a missing stanza end, a count with no stanzas.
  const std::string radice = "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"";
  const std::vector<std::string> aMano = {
      radice + "0001\">\n<stanza label=\"0a0b\">\n<text>{{x}}<;\xE8\x94\n<op04 value=\"0a\"/>{17}\n</text>\n</stanza>"
               "\n</velmoraDump>",
      radice + "0002\">\r\n<stanza label=\"0001\">\r\n<ptr type=\"20\" num=\"FFFF\"/>\r\n<ref type=\"20\" "
               "num=\"FFFF\"/>a\r\n</stanza>\r\n<stanza label=\"0002\">\r\n<ref type=\"10\" num=\"0003\"/>\r\n<ptr "
               "type=\"10\" num=\"0007\"/>\r\n</stanza>\r\n</velmoraDump>",
      radice + "0001\">\n<stanza label=\"0001\">\n<pause/>\n<op1D value=\"FF0F\"/>\n<op1D value=\"010203\"/>"
               "\n<new/>\n<wait/>\n\n{0a}\"\r",
      radice + "FFFF\">\n</velmoraDump>",
  };
  for (const std::string& d : aMano) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "seme-%02d.txt", n++);
    scriviFile((base / "insert" / nome).string(), d);
  }
  // PO files of the PO target's text block: the export, a translation with
  // letters the game has and lacks, marks moved and a command added, and the
  // same entries saved by an editor (CR LF, a BOM, no msgctxt).
  {
    BloccoTesto b;
    if (analizzaBloccoTesto(fuzz::bloccoTraduzioni(), b) != Esito::Ok) return 1;
    const std::string esportato = esportaPo(b, "x.dat", "x.txt");
    FilePo f = leggiPo(esportato);
    std::vector<std::string> po = {esportato};
    const std::vector<std::vector<std::string>> traduzioni = {
        {"Salve\nè là<wait/>", "Va<new/>bene<;", "Bene"},
        {"Salve€<wait/><wait/>", "Va bene <pause/>", "\nx"},
    };
    for (const std::vector<std::string>& t : traduzioni) {
      size_t k = 0;
      for (VocePo& v : f.voci)
        if (!v.intestazione() && k < t.size()) v.msgstr = stringaPo(t[k++]);
      po.push_back(scriviFilePo(f.voci));
    }
    std::string editore = "\xEF\xBB\xBF";
    for (VocePo& v : f.voci) v.msgctxt = StringaPo{};
    for (const char c : scriviFilePo(f.voci)) editore += c == '\n' ? std::string("\r\n") : std::string(1, c);
    po.push_back(editore);
    for (const std::string& p : po) {
      char nome[32];
      std::snprintf(nome, sizeof nome, "seme-%02d.po", n++);
      scriviFile((base / "po" / nome).string(), p);
    }
  }
  // Inputs the size of real scenes, so that the fuzzers start from them
  // (scripts/fuzz.sh lets inputs grow to 512 KiB): a synthetic text block of
  // 192 KiB with a pointer per 256 bytes for the round trip, its dump for the
  // insert, and for the PO target its export translated with long texts.
  {
    costruttore::OpzioniSintetiche o;
    o.dimArea = 192u << 10;
    o.numPuntatori = o.dimArea / 256;
    const Byte grande = costruttore::bloccoSintetico(o);
    scriviFile((base / "roundtrip" / "seme-grande.bin").string(), grande);
    scriviFile((base / "insert" / "seme-grande.txt").string(), dumpDi(grande));

    BloccoTesto b;
    if (analizzaBloccoTesto(fuzz::bloccoTraduzioni(), b) != Esito::Ok) return 1;
    FilePo f = leggiPo(esportaPo(b, "x.dat", "x.txt"));
    std::mt19937 caso(7);
    const std::vector<std::string> parole = {"la", "nave", "parte", "all'alba,", "è", "là", "città", "perché",
                                             "<new/>", "<wait/>", "\n", "{{", "}}", "<;", "”", "ventitré"};
    for (VocePo& v : f.voci) {
      if (v.intestazione()) continue;
      std::string t;
      while (t.size() < (64u << 10)) {
        t += parole[caso() % parole.size()];
        t += ' ';
      }
      t += "fine";
      v.msgstr = stringaPo(t);
    }
    scriviFile((base / "po" / "seme-grande.po").string(), scriviFilePo(f.voci));
    n += 3;
  }
  std::printf("%d seeds written to %s\n", n, argv[1]);
  return 0;
}
