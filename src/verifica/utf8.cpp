/*
 * The lead byte fixes the length and the second byte's range; later bytes need only be 80 to BF.
 */
#include "verifica/utf8.h"

namespace utf8 {

size_t sequenza(std::string_view t, size_t p) {
  // Past the end reads as 0, outside every accepted range, so a truncated sequence gives 0.
  auto c = [&](size_t i) -> unsigned { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
  const unsigned b = c(p);
  size_t n;
  unsigned min2 = 0x80, max2 = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) min2 = 0xA0;  // no overlong forms
    if (b == 0xED) max2 = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) min2 = 0x90;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (b == 0xF4) max2 = 0x8F;
  } else {
    return 0;
  }
  if (c(p + 1) < min2 || c(p + 1) > max2) return 0;
  for (size_t i = 2; i < n; ++i)
    if (c(p + i) < 0x80 || c(p + i) > 0xBF) return 0;
  return n;
}

}  // namespace utf8
