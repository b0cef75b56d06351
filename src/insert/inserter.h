#pragma once
// The insert: a dump document turned into a new text block, spliced into the
// untranslated data file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes into every pointer slot the data-area position of the ref element
// with the pointer's number (0 when there is none). Returns the number of
// slots filled.
int VLM2_aggiornaPtr(std::vector<uint8_t>& area);

// Builds the complete new text block (stanza table and data area) from the
// document text, whose line ends are single line feeds. Returns 0, 3 when the
// text does not start with this version's root element, or 1 when a stanza
// cannot be encoded (the reason is on the console).
int VLM2_costruisciBlocco(const std::string& testo, std::vector<uint8_t>& blocco);

// Turns the CR LF line ends of a document saved on Windows into single line
// feeds; any other CR stays.
void VLM2_normalizzaFineRiga(std::string& testo);

// A whole dump document as the insert reads it.
struct Documento {
  std::unique_ptr<char[]> byte;
  size_t n = 0;
  std::string_view testo() const { return {byte.get(), n}; }
};

// Reads a dump document from the start of its text stream, with its CR LF
// line ends as single line feeds. False on a failed seek, size query or read.
bool VLM2_leggiDocumento(FILE* f, Documento& doc);

// The insert operation: reads the document, builds the new text block and
// rewrites the data file at `percorsoDat` with it. Returns 0, -1 (allocation),
// 1 (a stanza cannot be encoded: the reason is on the console and nothing was
// written), 2 (a read, a size query or the rewrite failed: the data file is as
// it was) or 3 (not a dump of this version).
int VLM2_inserisci(FILE* documento, const char* percorsoDat);
