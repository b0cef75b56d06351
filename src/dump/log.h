#pragma once
// The log of a dump: a heading, a line for every 03 command that is not a
// pointer (worth a look), and the lists of the unknown opcodes and of the
// codes the game's font has no letter for that the dump wrote.

#include <cstdint>
#include <string>
#include <string_view>

namespace vl2dump {

// The heading, "VL2dump 0.1b9 - Opcode sospetti:".
void intestazioneLog(std::string& log);
// One "<op03 value="XXXXXX"/>" line with the three operand bytes.
void op03Log(std::string& log, const uint8_t* operandi);
// The two lists and the final line feed, from the flags of the bytes the
// dump wrote through the character table.
void resocontoLog(std::string& log, const uint8_t* op_usati);
// The bytes those lists can name: the opcodes the table stood in for (1A
// and 1B are text, never listed), and the codes of the upper half the
// game's font has no letter for. The flags of the other bytes are never read.
constexpr bool opcodeNelLog(uint8_t b) { return b >= 0x03 && b <= 0x1E && b != 0x1A && b != 0x1B; }
constexpr bool codiceNelLog(uint8_t b) { return b >= 0x8C; }

// Whether `testo` is a log these functions wrote, of any version, with any
// line ends: its heading, a line for each 03 command, the two lists (the
// second may be missing: a log cut short is still the program's).
bool logDelDump(std::string_view testo);

}  // namespace vl2dump
