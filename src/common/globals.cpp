/*
 * Holds the run's shared tables and counters and resets them together.
 */
#include "common/globals.h"

#include <cstring>

unsigned char op_usati[256];
FILE* logs = nullptr;
uint32_t localPtr = 0;
std::vector<Puntatore> ptr;
std::vector<uint32_t> ref(0x10000, NESSUN_REF);
uint32_t numPtr = 0;
uint32_t numRef = 0;

// `logs` is neither closed nor cleared here.
void VLM2_azzeraStato() {
  std::memset(op_usati, 0, sizeof op_usati);
  localPtr = 0;
  ptr.clear();
  ref.assign(0x10000, NESSUN_REF);
  numPtr = 0;
  numRef = 0;
}
