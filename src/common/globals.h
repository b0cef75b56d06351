#pragma once
// Process-wide state of one run (one operation per process).

#include <cstdint>
#include <cstdio>
#include <vector>

// One flag per byte value, set by the dumper for every byte it writes through
// the character table; read by the log report.
extern unsigned char op_usati[256];

// The log stream of the dump run.
extern FILE* logs;

// Number of the next ptr element the dumper writes.
extern uint32_t localPtr;

// A ptr element met by the encoder: its number and the data-area position of
// its two-byte slot.
struct Puntatore {
  uint16_t num;
  uint32_t slot;
};

// Every ptr element of the document, in document order.
extern std::vector<Puntatore> ptr;

// For every pointer number (0000 to FFFF) the data-area position of the item
// that followed its ref element, or NESSUN_REF when the number had none.
constexpr uint32_t NESSUN_REF = 0xFFFFFFFFu;
extern std::vector<uint32_t> ref;

// ptr and ref elements met (not distinct numbers).
extern uint32_t numPtr;
extern uint32_t numRef;

// Brings every table and counter back to its state at process start.
void VLM2_azzeraStato();
