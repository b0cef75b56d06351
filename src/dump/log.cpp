#include "dump/log.h"

#include "dump/scrittura.h"
#include "formato/versione.h"

namespace log_dump {

using scrittura::hex2;
using scrittura::testo;

void intestazione(std::string& log) { testo(log, "VL2dump " VL2DUMP_VERSIONE_DUMP " - Opcode sospetti:\n"); }

void op03(std::string& log, const uint8_t* operandi) {
  testo(log, "<op03 value=\"");
  for (int i = 0; i < 3; ++i) hex2(log, operandi[i]);
  testo(log, "\"/>\n");
}

void resoconto(std::string& log, const uint8_t* op_usati) {
  // Opcodes the table stood in for (1A and 1B are text, never listed), then
  // the codes of the upper half that the game's font has no letter for.
  testo(log, "Operatori sconosciuti:");
  for (int b = 0x03; b <= 0x1E; ++b) {
    if (b == 0x1A || b == 0x1B || !op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testo(log, "\nCodici non visualizabili usati:");
  for (int b = 0x8C; b <= 0xFF; ++b) {
    if (!op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testo(log, "\n");
}

}  // namespace log_dump
