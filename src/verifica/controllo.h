#pragma once
// The checks of -v: the document encoded as the insert encodes it, going on
// past every problem it can, and the data file's header as the rewrite needs
// it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RaccoltaProblemi;

struct EsitoDocumento {
  bool dump = false;  // the root element matched
  uint32_t stanze = 0;
  uint32_t dimBlocco = 0;  // the new text block, as far as it could be encoded
};

// Encodes every stanza of the document text (from `base`, past a BOM) as the
// insert does, reporting to `v`.
EsitoDocumento controllaDocumento(std::string_view testo, size_t base, RaccoltaProblemi& v);

struct EsitoDati {
  bool valido = false;
  uint32_t dimBlocco = 0;  // the old text block
  std::vector<std::string> problemi;
};

// The data file checks of the insert: the header words must lie before the
// text block, and the text block inside the file. The problems name the file
// as the console shows it.
EsitoDati controllaDati(const char* percorsoDat);
