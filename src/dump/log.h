#pragma once
// The log of a dump: a heading, a line for every 03 command that is not a
// pointer (worth a look), and the lists of the unknown opcodes and of the
// codes the game's font has no letter for that the dump wrote.

#include <cstdint>
#include <string>

namespace vl2dump {

// The heading, "VL2dump 0.1b9 - Opcode sospetti:".
void intestazioneLog(std::string& log);
// One "<op03 value="XXXXXX"/>" line with the three operand bytes.
void op03Log(std::string& log, const uint8_t* operandi);
// The two lists and the final line feed, from the flags of the bytes the
// dump wrote through the character table.
void resocontoLog(std::string& log, const uint8_t* op_usati);

}  // namespace vl2dump
