#include "dump/log.h"

#include "dump/scrittura.h"
#include "formato/versione.h"

namespace vl2dump {

void intestazioneLog(std::string& log) { testoLog(log, "VL2dump " VL2DUMP_VERSIONE_DUMP " - Opcode sospetti:\n"); }

void op03Log(std::string& log, const uint8_t* operandi) {
  testoLog(log, "<op03 value=\"");
  for (int i = 0; i < 3; ++i) hex2(log, operandi[i]);
  testoLog(log, "\"/>\n");
}

void resocontoLog(std::string& log, const uint8_t* op_usati) {
  // Opcodes the table stood in for (1A and 1B are text, never listed), then
  // the codes of the upper half that the game's font has no letter for.
  testoLog(log, "Operatori sconosciuti:");
  for (int b = 0x03; b <= 0x1E; ++b) {
    if (b == 0x1A || b == 0x1B || !op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testoLog(log, "\nCodici non visualizabili usati:");
  for (int b = 0x8C; b <= 0xFF; ++b) {
    if (!op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testoLog(log, "\n");
}

}  // namespace vl2dump
