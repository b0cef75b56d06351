#pragma once
// Letter case as Windows compares command-line options and file names, and
// as the PO header's field and charset names are compared: ASCII letters
// only, whatever the locale.

#include <string_view>

namespace vl2dump {

constexpr char minuscolaAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool ugualeSenzaMaiuscole(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (minuscolaAscii(a[i]) != minuscolaAscii(b[i])) return false;
  return true;
}

}  // namespace vl2dump
