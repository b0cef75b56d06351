#include "insert/documento.h"

#include <cstdint>
#include <cstring>

#include "common/platform.h"

namespace {

// Folds the CR LF pairs of n characters at t in place; returns how many are
// left.
size_t normalizza(char* const t, const size_t n) {
  size_t scritti = 0;
  size_t i = 0;
  // Eight characters at a time while they hold no CR (a word has a zero
  // byte after the xor exactly when this is set); the word is loaded before
  // it is stored, and never stored past where it was read.
  constexpr uint64_t UNI = 0x0101010101010101u;
  while (i + 8 <= n) {
    uint64_t x;
    std::memcpy(&x, t + i, 8);
    const uint64_t y = x ^ (UNI * '\r');
    if (((y - UNI) & ~y & (UNI * 0x80)) == 0) {
      std::memcpy(t + scritti, &x, 8);
      scritti += 8;
      i += 8;
      continue;
    }
    // Up to and including the first CR of the word.
    for (;; ++i) {
      if (t[i] == '\r') {
        if (!(i + 1 < n && t[i + 1] == '\n')) t[scritti++] = '\r';
        ++i;
        break;
      }
      t[scritti++] = t[i];
    }
  }
  for (; i < n; ++i) {
    if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') continue;
    t[scritti++] = t[i];
  }
  return scritti;
}

}  // namespace

void VLM2_normalizzaFineRiga(std::string& testo) { testo.resize(normalizza(testo.data(), testo.size())); }

// The buffer is left uninitialised, so that the read is the first to touch
// its memory. A text stream can deliver fewer bytes than its size (its CR LF
// pairs become single line feeds); where it already did that, folding again
// would also eat the CR of a CR CR LF and make the same document insert
// differently on the two platforms.
bool VLM2_leggiDocumento(FILE* f, Documento& doc) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long dim = std::ftell(f);
  if (dim < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  doc.byte = piattaforma::memoria(static_cast<size_t>(dim));
  char* const t = reinterpret_cast<char*>(doc.byte.get());
  const size_t letti = dim == 0 ? 0 : std::fread(t, 1, static_cast<size_t>(dim), f);
  if (std::ferror(f)) return false;
  doc.n = piattaforma::letturaTraduceFineRiga ? letti : normalizza(t, letti);
  return true;
}
