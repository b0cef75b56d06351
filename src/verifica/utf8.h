#pragma once
// Telling UTF-8 in a document that should be Windows-1252.

#include <cstddef>
#include <string_view>

namespace utf8 {

constexpr char BOM[] = "\xEF\xBB\xBF";

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at p, or 0.
size_t sequenza(std::string_view t, size_t p);

}  // namespace utf8
