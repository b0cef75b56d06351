#include "insert/documento.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/platform.h"

namespace {

// Copies the n characters at `da` to `a` with their CR LF pairs folded
// (`a` may be `da`: in place); returns how many are left.
size_t normalizza(const char* const da, const size_t n, char* const a) {
  size_t scritti = 0;
  size_t i = 0;
  // Eight characters at a time while they hold no CR (a word has a zero
  // byte after the xor exactly when this is set); the word is loaded before
  // it is stored, and never stored past where it was read.
  constexpr uint64_t UNI = 0x0101010101010101u;
  while (i + 8 <= n) {
    uint64_t x;
    std::memcpy(&x, da + i, 8);
    const uint64_t y = x ^ (UNI * '\r');
    if (((y - UNI) & ~y & (UNI * 0x80)) == 0) {
      std::memcpy(a + scritti, &x, 8);
      scritti += 8;
      i += 8;
      continue;
    }
    // Up to and including the first CR of the word.
    for (;; ++i) {
      if (da[i] == '\r') {
        if (!(i + 1 < n && da[i + 1] == '\n')) a[scritti++] = '\r';
        ++i;
        break;
      }
      a[scritti++] = da[i];
    }
  }
  for (; i < n; ++i) {
    if (da[i] == '\r' && i + 1 < n && da[i + 1] == '\n') continue;
    a[scritti++] = da[i];
  }
  return scritti;
}

}  // namespace

void VLM2_normalizzaFineRiga(std::string& testo) {
  testo.resize(normalizza(testo.data(), testo.size(), testo.data()));
}

// The document's memory is left uninitialised, and written once: the text is
// read through a small piece that stays in the cache, and each piece is
// folded into place as it arrives, so the fold is no pass of its own over the
// document. A text stream can deliver fewer bytes than its size (its CR LF
// pairs become single line feeds); where it already did that, folding again
// would also eat the CR of a CR CR LF and make the same document insert
// differently on the two platforms.
bool VLM2_leggiDocumento(FILE* f, Documento& doc) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long dimLong = std::ftell(f);
  if (dimLong < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  const size_t dim = static_cast<size_t>(dimLong);
  doc.byte = piattaforma::memoria(dim);
  char* const t = reinterpret_cast<char*>(doc.byte.get());
  if (piattaforma::letturaTraduceFineRiga) {
    const size_t letti = dim == 0 ? 0 : std::fread(t, 1, dim, f);
    if (std::ferror(f)) return false;
    doc.n = letti;
    return true;
  }
  constexpr size_t PEZZO = size_t{64} << 10;
  const std::unique_ptr<char[]> pezzo(new char[PEZZO + 1]);
  size_t letti = 0, scritti = 0;
  // A CR that ends a piece waits for the next one, whose first character
  // may be its LF.
  size_t attesa = 0;
  while (letti < dim) {
    if (attesa) pezzo[0] = '\r';
    const size_t n = std::fread(pezzo.get() + attesa, 1, std::min(PEZZO, dim - letti), f);
    if (std::ferror(f)) return false;
    if (n == 0) break;
    letti += n;
    size_t m = attesa + n;
    attesa = pezzo[m - 1] == '\r' ? 1 : 0;
    m -= attesa;
    scritti += normalizza(pezzo.get(), m, t + scritti);
  }
  if (attesa) t[scritti++] = '\r';
  doc.n = scritti;
  return true;
}
