#include "dump/log.h"

#include <algorithm>

#include "dump/scrittura.h"
#include "comune/versione.h"

namespace vl2dump {

// The texts of the log, written by the dump and recognised by logDelDump.
#define VL2DUMP_LOG_INIZIO "VL2dump "
#define VL2DUMP_LOG_TITOLO " - Opcode sospetti:"
#define VL2DUMP_LOG_OP03 "<op03 value=\""
#define VL2DUMP_LOG_FINE_OP03 "\"/>"
#define VL2DUMP_LOG_SCONOSCIUTI "Operatori sconosciuti:"
#define VL2DUMP_LOG_NON_VISUALIZZABILI "Codici non visualizabili usati:"

void intestazioneLog(std::string& log) {
  testoLog(log, VL2DUMP_LOG_INIZIO VL2DUMP_VERSIONE_DUMP VL2DUMP_LOG_TITOLO "\n");
}

void op03Log(std::string& log, const uint8_t* operandi) {
  testoLog(log, VL2DUMP_LOG_OP03);
  for (int i = 0; i < 3; ++i) hex2(log, operandi[i]);
  testoLog(log, VL2DUMP_LOG_FINE_OP03 "\n");
}

void resocontoLog(std::string& log, const uint8_t* op_usati) {
  // Opcodes the table stood in for, then the codes of the upper half that
  // the game's font has no letter for (see log.h).
  testoLog(log, VL2DUMP_LOG_SCONOSCIUTI);
  for (int b = 0; b <= 0xFF; ++b) {
    if (!opcodeNelLog(static_cast<uint8_t>(b)) || !op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testoLog(log, "\n" VL2DUMP_LOG_NON_VISUALIZZABILI);
  for (int b = 0; b <= 0xFF; ++b) {
    if (!codiceNelLog(static_cast<uint8_t>(b)) || !op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testoLog(log, "\n");
}

bool logDelDump(std::string_view t) {
  const auto esa = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
  };
  // A list: " XX" for each code.
  const auto lista = [&](std::string_view riga, std::string_view titolo) {
    if (!riga.starts_with(titolo)) return false;
    riga.remove_prefix(titolo.size());
    if (riga.size() % 3 != 0) return false;
    for (size_t i = 0; i < riga.size(); i += 3)
      if (riga[i] != ' ' || !esa(riga.substr(i + 1, 2))) return false;
    return true;
  };
  constexpr std::string_view OP03 = VL2DUMP_LOG_OP03, FINE_OP03 = VL2DUMP_LOG_FINE_OP03;
  int parte = 0;  // 0 the heading, 1 the 03 lines, 2 the second list, 3 past the end
  while (!t.empty()) {
    const size_t fine = t.find_first_of("\r\n");
    const std::string_view riga = t.substr(0, fine);
    t.remove_prefix(fine == std::string_view::npos ? t.size() : fine);
    if (t.starts_with("\r\n")) t.remove_prefix(2);
    else if (!t.empty()) t.remove_prefix(1);
    switch (parte) {
      case 0:
        if (!riga.starts_with(VL2DUMP_LOG_INIZIO) || !riga.ends_with(VL2DUMP_LOG_TITOLO)) return false;
        parte = 1;
        break;
      case 1:
        if (lista(riga, VL2DUMP_LOG_SCONOSCIUTI)) parte = 2;
        else if (!(riga.size() == OP03.size() + 6 + FINE_OP03.size() && riga.starts_with(OP03) &&
                   esa(riga.substr(OP03.size(), 6)) && riga.ends_with(FINE_OP03)))
          return false;
        break;
      case 2:
        if (!lista(riga, VL2DUMP_LOG_NON_VISUALIZZABILI)) return false;
        parte = 3;
        break;
      default:
        if (!riga.empty()) return false;
    }
  }
  return parte >= 2;
}

}  // namespace vl2dump
