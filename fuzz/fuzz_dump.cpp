// Arbitrary bytes as a data file, read and dumped the way the dump run does.
// The dump must never read outside the file, and every dump it gives is a
// complete document: the root start with the stanza count, one stanza
// element per stanza entry, the root end.

#include <string_view>

#include "comune.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
  fuzz::nuovoInput();
  FILE* f = fuzz::flussoDi(dati, n);
  VERIFICA(f != nullptr);
  BloccoTesto blocco;
  const int r = leggiBloccoTesto(f, blocco);
  std::fclose(f);
  VERIFICA(r == ESITO_OK || r == ESITO_LETTURA || r == ESITO_MEMORIA);
  if (r != ESITO_OK) return 0;

  std::string doc, log;
  VERIFICA(VLM2_dumpaBlocco(blocco, doc, log) == ESITO_OK);
  const std::string_view d = doc;
  VERIFICA(d.starts_with("<velmoraDump version=\"0.1b9\" numStanze=\""));
  VERIFICA(d.ends_with("\r\n</stanza>\r\n</velmoraDump>") || (blocco.stanze.empty() && d.ends_with("\">\r\n</velmoraDump>")));
  size_t stanze = 0;
  for (size_t p = d.find("\r\n<stanza label=\""); p != std::string_view::npos; p = d.find("\r\n<stanza label=\"", p + 1))
    ++stanze;
  VERIFICA(stanze == blocco.stanze.size());
  VERIFICA(std::string_view(log).starts_with("VL2dump 0.1b9 - Opcode sospetti:\r\n"));
  return 0;
}
