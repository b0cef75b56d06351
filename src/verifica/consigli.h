#pragma once
// Short advice for the characters translators most often type by mistake.

#include <cstdint>

namespace vl2dump {

// The advice for an invalid character, or nullptr when there is none.
const char* consiglio(uint8_t c);

}  // namespace vl2dump
