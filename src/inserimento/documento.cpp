#include "inserimento/documento.h"

#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "comune/otto_byte.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "piattaforma/file.h"
#include "piattaforma/memoria.h"
#include "formato/codifica.h"

namespace vl2dump {

namespace {

// Copies the n characters at `da` to `a` with every line end as a single line
// feed: a CR LF pair, and a CR on its own, as an old Mac editor saves them
// (the dump never writes a lone CR: that byte is {0D}). `a` may be `da`: in
// place. Returns how many are left.
size_t normalizza(const char* const da, const size_t n, char* const a) {
  size_t scritti = 0;
  size_t i = 0;
  // Eight characters at a time: a word has a zero byte after the xor exactly
  // when `cr` is set, and its lowest flag is its first CR (a false flag only
  // ever sits above a true one). The word is loaded before it is stored, and
  // in place never stored past where it was read.
#if defined(__SSE2__)
  // Sixteen characters at a time where the vector unit is there for sure
  // (every 64-bit x86 build): one comparison and its mask find the first CR.
  // Only to another buffer: the whole sixteen are stored before the CR is
  // seen, which in place could overwrite characters still to be read.
  //
  // While 33 characters are left, every step takes sixteen, whatever they
  // hold: with lines of a few dozen characters whether a block holds a CR is
  // a coin toss, which a branch on it misses at nearly every line, and a
  // step that went to each CR would wait for its load before the next. A
  // block with one CR, its LF next, is stored whole, then the sixteen
  // characters past the CR over it from the CR on (the second store reaches
  // 32 characters on, never past what the input has: the output runs behind
  // the input). A block with two CRs or more, or a CR alone, is folded a
  // character at a time (the one past the block is there to look at).
  if (a != da) {
    const __m128i cr16 = _mm_set1_epi8('\r');
    const __m128i lf16 = _mm_set1_epi8('\n');
    // The sixteen characters at i, 33 of them left.
    const auto blocco = [&](const __m128i x) {
      const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr16)));
      // The characters one on: where each CR's LF would be.
      const __m128i dopo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(da + i + 1));
      const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(dopo, lf16)));
      if (((cr & (cr - 1)) | (cr & ~lf)) != 0) [[unlikely]] {
        const size_t fine = i + 16;
        for (; i < fine; ++i) {
          if (da[i] != '\r') a[scritti++] = da[i];
          else if (da[i + 1] != '\n') a[scritti++] = '\n';
        }
        return;
      }
      const unsigned k = static_cast<unsigned>(std::countr_zero(cr | 0x10000u));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + scritti), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + scritti + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(da + i + k + 1)));
      scritti += 16 - (cr != 0);
      i += 16;
    };
    // Sixty-four characters without a CR (a document with single line
    // feeds, or a long line) are copied as they are; else their four blocks
    // go one by one. Either way is a branch taken for stretches at a time.
    while (i + 81 <= n) {
      __m128i x[4];
      for (size_t j = 0; j < 4; ++j) x[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(da + i + 16 * j));
      const __m128i conCr = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x[0], cr16), _mm_cmpeq_epi8(x[1], cr16)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x[2], cr16), _mm_cmpeq_epi8(x[3], cr16)));
      if (_mm_movemask_epi8(conCr) == 0) {
        for (size_t j = 0; j < 4; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(a + scritti + 16 * j), x[j]);
        scritti += 64;
        i += 64;
        continue;
      }
      for (size_t j = 0; j < 4; ++j) blocco(x[j]);
    }
    while (i + 33 <= n) blocco(_mm_loadu_si128(reinterpret_cast<const __m128i*>(da + i)));
    while (i + 16 <= n) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(da + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a + scritti), x);
      const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr16)));
      if (cr == 0) {
        scritti += 16;
        i += 16;
        continue;
      }
      const size_t k = static_cast<size_t>(std::countr_zero(cr));
      scritti += k;
      i += k + 1;
      if (!(i < n && da[i] == '\n')) a[scritti++] = '\n';
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= n) {
      const uint64_t x = otto::leggi(da + i);
      const uint64_t cr = otto::con(x, '\r');
      if (cr == 0) {
        std::memcpy(a + scritti, &x, 8);
        scritti += 8;
        i += 8;
        continue;
      }
      // The characters before the first CR, then the CR: dropped before a
      // LF, which is copied as any other character, or a LF of its own.
      const size_t k = static_cast<size_t>(std::countr_zero(cr)) / 8;
      if (a != da)
        std::memcpy(a + scritti, &x, 8);
      else
        std::memmove(a + scritti, da + i, k);
      scritti += k;
      i += k + 1;
      if (!(i < n && da[i] == '\n')) a[scritti++] = '\n';
    }
  }
  for (; i < n; ++i) {
    if (da[i] == '\r') {
      if (!(i + 1 < n && da[i + 1] == '\n')) a[scritti++] = '\n';
      continue;
    }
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
// document. The file is read as bytes on every system (a C library's text
// mode would stop at a 0x1A byte on Windows). A document saved as UTF-16 is
// kept as it is: its line ends are two bytes each, folded when it is
// converted.
bool VLM2_leggiDocumento(FILE* f, Documento& doc, bool (*senzaPiega)(std::string_view inizio)) {
  uint64_t dimFile = 0;
  if (!dimensioneAperto(f, dimFile) || std::fseek(f, 0, SEEK_SET) != 0) return false;
  // A document larger than any object of this process (in a 32-bit program,
  // 2 GiB) cannot be held: out of memory, never a cut at the wrapped size.
  if (dimFile > static_cast<uint64_t>(PTRDIFF_MAX)) throw std::bad_alloc();
  const size_t dim = static_cast<size_t>(dimFile);
  doc.byte = memoria(dim);
  char* const t = reinterpret_cast<char*>(doc.byte.get());
  constexpr size_t PEZZO = size_t{64} << 10;
  const std::unique_ptr<char[]> pezzo(new char[PEZZO + 1]);
  size_t letti = 0, scritti = 0;
  // A CR that ends a piece waits for the next one, whose first character
  // may be its LF.
  size_t attesa = 0;
  // The bytes kept as they are: the rest of the file is read straight into
  // its place.
  bool comeSono = false;
  while (letti < dim) {
    if (comeSono) {
      const size_t n = std::fread(t + scritti, 1, dim - letti, f);
      if (std::ferror(f)) return false;
      if (n == 0) break;
      letti += n;
      scritti += n;
      continue;
    }
    if (attesa) pezzo[0] = '\r';
    const size_t n = std::fread(pezzo.get() + attesa, 1, std::min(PEZZO, dim - letti), f);
    if (std::ferror(f)) return false;
    if (n == 0) break;
    if (letti == 0) {
      const std::string_view inizio(pezzo.get(), n);
      comeSono = conBomUtf16(inizio) || (senzaPiega && senzaPiega(inizio));
    }
    letti += n;
    if (comeSono) {
      std::memcpy(t + scritti, pezzo.get(), n);
      scritti += n;
      continue;
    }
    size_t m = attesa + n;
    attesa = pezzo[m - 1] == '\r' ? 1 : 0;
    m -= attesa;
    scritti += normalizza(pezzo.get(), m, t + scritti);
  }
  if (attesa) t[scritti++] = '\n';
  doc.n = scritti;
  return true;
}

}  // namespace vl2dump
