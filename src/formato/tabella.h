#pragma once
// The character table: the document text of every byte value. The dumper
// writes a text byte as its entry; the encoder reads the table backwards. No
// two entries are equal and none is empty, which is what lets the encoder try
// them in byte order and always find the byte they came from.

#include <array>
#include <cstdint>
#include <string_view>

namespace vl2dump {

extern const std::array<std::string_view, 256> tbl;

// The bytes of the game's text whose entries start with a line feed: a line
// break, and the two marks that end a line, <new/> (a new box) and <wait/>
// (wait for a key).
constexpr uint8_t BYTE_NEW = 0x1A;
constexpr uint8_t BYTE_WAIT = 0x1B;
constexpr uint8_t BYTE_A_CAPO = 0x1F;

}  // namespace vl2dump
