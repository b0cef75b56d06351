#pragma once
// Telling letters written in UTF-8 in a document read as Windows-1252.

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at p, or 0.
size_t sequenza(std::string_view t, size_t p);

}  // namespace utf8
