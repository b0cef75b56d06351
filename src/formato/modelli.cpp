/*
 * Matches element templates against document text, reading two hexadecimal characters at each
 * placeholder. The constructor cuts a template once into literal pieces and, when its size allows,
 * into masked eight-byte words. The inline match tries the words first and falls back to the
 * pieces, which in turn hand over to the plain character loop when too little text is left. All
 * three routes must agree on result and operands.
 */
#include "formato/modelli.h"

#include <algorithm>
#include <cstring>

#include "formato/elementi.h"

namespace vl2dump {

namespace {

int cifra(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool spazio(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

uint8_t esadecimaleLento(unsigned char c0, unsigned char c1) {
  const int h = cifra(c0), l = cifra(c1);
  if (h >= 0 && l >= 0) return static_cast<uint8_t>(h << 4 | l);
  const unsigned char s[2] = {c0, c1};
  int i = 0;
  while (i < 2 && spazio(s[i])) ++i;
  bool negativo = false;
  if (i < 2 && (s[i] == '+' || s[i] == '-')) negativo = s[i++] == '-';
  unsigned v = 0;
  for (; i < 2 && cifra(s[i]) >= 0; ++i) v = v * 16 + static_cast<unsigned>(cifra(s[i]));
  // The subtraction wraps in unsigned arithmetic before the cut to a byte: "-1" gives 255.
  return static_cast<uint8_t>(negativo ? 0u - v : v);
}

int VLM2_strCompare(const char* modello, std::string_view testo, size_t pos, uint8_t* operandi) {
  const size_t n = testo.size();
  // The template loop stops at its own zero byte, so a literal can't equal the zero read past the
  // end.
  auto at = [&](size_t j) -> unsigned char { return j < n ? static_cast<unsigned char>(testo[j]) : 0; };
  size_t j = pos;
  for (const char* t = modello; *t; ++t) {
    if (*t == SEGNAPOSTO) {
      *operandi++ = esadecimale(at(j), at(j + 1));
      j += 2;
    } else if (static_cast<unsigned char>(*t) != at(j)) {
      return -1;
    } else {
      ++j;
    }
  }
  return static_cast<int>(j - pos);
}

// Only the pointer is kept, for the fallback comparison: the template string must outlive this
// object.
Modello::Modello(const char* modello) : modello_(modello) {
  for (const char* t = modello; *t; ++t) {
    if (*t == SEGNAPOSTO) {
      fine_.push_back(static_cast<uint16_t>(letterali_.size()));
      lunghezza_ += 2;
    } else {
      letterali_ += *t;
      ++lunghezza_;
    }
  }
  fine_.push_back(static_cast<uint16_t>(letterali_.size()));
  // Returning here leaves nParole_ at 0, which sends every match to aPezzi.
  if (lunghezza_ < 8 || lunghezza_ > 8 * MAX_PAROLE || fine_.size() - 1 > MAX_OPERANDI) return;
  // The template laid out as the text of a match, placeholders as zeros
  // under a zero mask.
  std::string testo, maschera;
  for (const char* t = modello; *t; ++t) {
    if (*t == SEGNAPOSTO) {
      posOperandi_[nOperandi_++] = static_cast<uint8_t>(testo.size());
      testo.append(2, '\0');
      maschera.append(2, '\0');
    } else {
      testo += *t;
      maschera += '\xFF';
    }
  }
  for (size_t da = 0; da < lunghezza_; da += 8) {
    // The last word is pulled back to end with the template: 12 characters give words at 0 and 4,
    // overlapping by four bytes.
    const size_t p = std::min(da, lunghezza_ - 8);
    uint64_t parola, m;
    std::memcpy(&parola, testo.data() + p, 8);
    std::memcpy(&m, maschera.data() + p, 8);
    parole_[nParole_] = parola;
    maschere_[nParole_] = m;
    posParole_[nParole_++] = static_cast<uint8_t>(p);
  }
}

int Modello::aPezzi(std::string_view testo, size_t pos, uint8_t* operandi) const {
  // Near the end of the text the bytes past it read as zeros: the plain
  // comparison knows how.
  if (testo.size() - pos < lunghezza_ || pos > testo.size()) return VLM2_strCompare(modello_, testo, pos, operandi);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(testo.data()) + pos;
  size_t da = 0;
  for (size_t i = 0;; ++i) {
    // A piece is empty where placeholders touch or open the template; comparing zero bytes then
    // succeeds.
    const size_t n = fine_[i] - da;
    if (std::memcmp(t, letterali_.data() + da, n) != 0) return -1;
    t += n;
    da = fine_[i];
    if (i + 1 == fine_.size()) break;
    *operandi++ = esadecimale(t[0], t[1]);
    t += 2;
  }
  return static_cast<int>(lunghezza_);
}

}  // namespace vl2dump
