#pragma once
// The insert: a dump document turned into a new text block, spliced into the
// untranslated data file.

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/esito.h"

class Console;
class Osservatore;

// Builds the complete new text block (stanza table and data area) from the
// document text, whose line ends are single line feeds, reporting what the
// encoder meets to `osservatore` and the pointer count warning to `console`.
// Ok, Versione when the text does not start with this version's root element,
// or Fermato when a stanza cannot be encoded.
Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, Osservatore& osservatore,
                            Console& console);
// The same, with the insert run's own console messages.
Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, Console& console);

// The insert operation: reads the document, builds the new text block and
// rewrites the data file at `percorsoDat` with it. Ok; Memoria; Fermato (a
// stanza cannot be encoded: the reason is on the console and nothing was
// written); Lettura (a read or a size query failed); Riscrittura (the data
// file could not be replaced: it is as it was, and `causaRiscrittura`, when
// given, receives why); Versione (not a dump of this version).
Esito VLM2_inserisci(FILE* documento, const char* percorsoDat, Console& console, Causa* causaRiscrittura = nullptr);
