// Arbitrary bytes as a data file, read and dumped the way the dump run does.
// The dump must never read outside the file, and every dump it gives is a
// complete document: the root start with the stanza count, one stanza
// element per stanza entry, the root end.

#include <string_view>

#include "comune.h"
#include "comune/versione.h"

using namespace vl2dump;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
  FILE* f = fuzz::flussoDi(dati, n);
  VERIFICA(f != nullptr);
  BloccoTesto blocco;
  Causa perche;
  const Esito r = caricaBloccoTesto(f, blocco, perche);
  std::fclose(f);
  VERIFICA(r == Esito::Ok || r == Esito::Lettura || r == Esito::Memoria);
  if (r != Esito::Ok) return 0;

  std::string doc, log;
  VERIFICA(VLM2_dumpaBlocco(blocco, doc, log) == Esito::Ok);
  const std::string_view d = doc;
  VERIFICA(d.starts_with("<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\""));
  VERIFICA(d.ends_with("\r\n</stanza>\r\n</velmoraDump>") || (blocco.stanze.empty() && d.ends_with("\">\r\n</velmoraDump>")));
  size_t stanze = 0;
  for (size_t p = d.find("\r\n<stanza label=\""); p != std::string_view::npos; p = d.find("\r\n<stanza label=\"", p + 1))
    ++stanze;
  VERIFICA(stanze == blocco.stanze.size());
  VERIFICA(std::string_view(log).starts_with("VL2dump " VL2DUMP_VERSIONE_DUMP " - Opcode sospetti:\r\n"));
  return 0;
}
