#pragma once
// The character table: the document text of every byte value. The dumper
// writes a text byte as its entry; the encoder reads the table backwards. No
// two entries are equal and none is empty, which is what lets the encoder try
// them in byte order and always find the byte they came from.

#include <array>
#include <string_view>

namespace vl2dump {

extern const std::array<std::string_view, 256> tbl;

}  // namespace vl2dump
