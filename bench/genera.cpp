// Writes a synthetic data file for timing whole runs of the program:
//   vl2dump_genera FILE.dat [data-area bytes] [pointers] [seed]
// The defaults are the largest data area the stanza table can address and
// no pointers.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "costruttore/costruttore.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "uso: %s FILE.dat [byte dell'area dati] [puntatori] [seme]\n", argv[0]);
    return 1;
  }
  costruttore::OpzioniSintetiche o;
  if (argc > 2) o.dimArea = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
  if (argc > 3) o.numPuntatori = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
  if (argc > 4) o.seme = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));
  try {
    const std::vector<uint8_t> file = costruttore::fileSintetico(o);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "impossibile scrivere %s\n", argv[1]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
