// Writes a PO file as a team that has finished would leave it, for timing
// whole runs of -c on a PO file: every msgstr its msgid (the same texts, so
// the insert gives the data file back, with a full translation's size).
//   vl2dump_traduci_po ORIGINE.po DESTINAZIONE.po

#include <cstdio>
#include <string>

#include "formato/sintassi_po.h"

using namespace vl2dump;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: %s ORIGINE.po DESTINAZIONE.po\n", argv[0]);
    return 1;
  }
  std::string testo;
  if (FILE* f = std::fopen(argv[1], "rb")) {
    char b[65536];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) testo.append(b, n);
    std::fclose(f);
  } else {
    std::fprintf(stderr, "impossibile leggere %s\n", argv[1]);
    return 2;
  }
  FilePo po = leggiPo(testo);
  if (!po.errori.empty()) {
    std::fprintf(stderr, "%s:%zu:%zu: %s\n", argv[1], po.errori[0].luogo.riga, po.errori[0].luogo.colonna,
                 po.errori[0].messaggio.c_str());
    return 2;
  }
  for (VocePo& v : po.voci)
    if (!v.intestazione()) v.msgstr = stringaPo(v.msgid.testo);
  const std::string fatto = scriviFilePo(po.voci);
  FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(fatto.data(), 1, fatto.size(), f) != fatto.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "impossibile scrivere %s\n", argv[2]);
    return 2;
  }
  return 0;
}
