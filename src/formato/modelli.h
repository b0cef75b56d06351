#pragma once
// Matching one element template against the document text.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vl2dump {

// Compares the template `modello` with the text from `pos` on. Every template
// byte must equal the text, except the placeholder 0xA3, which takes the next
// two text characters as one hexadecimal byte (as "%x" reads them: leading
// white space, an optional sign, digits of either case) and stores it in
// `operandi` (in template order). Text past its end reads as zero bytes.
// Returns the number of characters consumed, or -1 when the text does not
// match; on a mismatch the operands already stored stay stored.
int VLM2_strCompare(const char* modello, std::string_view testo, size_t pos, uint8_t* operandi);

// Two characters read as "%x" reads a two-character string: two digits of
// either case, or else leading white space, an optional sign and the digits
// up to the first other character. Characters with no digit give 0.
uint8_t esadecimaleLento(unsigned char c0, unsigned char c1);

// The value of every hexadecimal digit, -1 for any other byte.
inline constexpr std::array<int8_t, 256> CIFRE_ESADECIMALI = [] {
  std::array<int8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c)
    t[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1);
  return t;
}();

inline uint8_t esadecimale(unsigned char c0, unsigned char c1) {
  const int h = CIFRE_ESADECIMALI[c0], l = CIFRE_ESADECIMALI[c1];
  if ((h | l) >= 0) return static_cast<uint8_t>(h << 4 | l);
  return esadecimaleLento(c0, c1);
}

// A template cut once into its literal pieces, each but the last followed by
// a placeholder, so that a match compares whole pieces at once. It gives what
// VLM2_strCompare gives for the same template, text and position.
class Modello {
 public:
  explicit Modello(const char* modello);
  // The whole match there to read: its literal bytes compared a word at a
  // time (inline: the encoder asks this for every element of a document).
  // A mismatch, or the end of the text near, goes on to the comparison
  // piece by piece, which stores the operands before the first piece that
  // differs, as VLM2_strCompare does.
  int confronta(std::string_view testo, size_t pos, uint8_t* operandi) const {
    if (nParole_ > 0 && pos <= testo.size() && testo.size() - pos >= lunghezza_) {
      const unsigned char* const t = reinterpret_cast<const unsigned char*>(testo.data()) + pos;
      if (paroleUguali(t, nParole_)) return conOperandi(t, nOperandi_, operandi);
    }
    return aPezzi(testo, pos, operandi);
  }
  // The same for a template of P words and O operands (the ptr and ref
  // elements: 4 and 3), the words' loop laid out by the compiler; any other
  // template goes through confronta.
  template <size_t P, size_t O>
  int confrontaCorto(std::string_view testo, size_t pos, uint8_t* operandi) const {
    static_assert(P <= MAX_PAROLE && O <= MAX_OPERANDI);
    if (nParole_ != P || nOperandi_ != O || pos > testo.size() || testo.size() - pos < lunghezza_)
      return confronta(testo, pos, operandi);
    const unsigned char* const t = reinterpret_cast<const unsigned char*>(testo.data()) + pos;
    if (!paroleUguali(t, P)) return aPezzi(testo, pos, operandi);
    return conOperandi(t, O, operandi);
  }

 private:
  int aPezzi(std::string_view testo, size_t pos, uint8_t* operandi) const;
  // The template's first `n` words against the text at `t`, under their
  // masks (inline: with `n` known at the call, the loop is laid out).
  bool paroleUguali(const unsigned char* t, size_t n) const {
    uint64_t diverse = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t x;
      std::memcpy(&x, t + posParole_[i], 8);
      diverse |= (x & maschere_[i]) ^ parole_[i];
    }
    return diverse == 0;
  }
  // A match: its first `n` operands read from the text at `t`, and the
  // characters it takes.
  int conOperandi(const unsigned char* t, size_t n, uint8_t* operandi) const {
    for (size_t i = 0; i < n; ++i) operandi[i] = esadecimale(t[posOperandi_[i]], t[posOperandi_[i] + 1]);
    return static_cast<int>(lunghezza_);
  }

  const char* modello_;
  std::string letterali_;      // the literal pieces, one after the other
  std::vector<uint16_t> fine_;  // where each piece ends in letterali_
  size_t lunghezza_ = 0;        // the characters a match takes
  // The whole template as eight-byte words of text, each with the mask of
  // its literal bytes (a placeholder's two characters masked out), the last
  // one ending where the template ends; empty for a template shorter than
  // eight or longer than 64 characters. With the places of the operands'
  // first characters.
  static constexpr size_t MAX_PAROLE = 8, MAX_OPERANDI = 8;
  uint64_t parole_[MAX_PAROLE] = {}, maschere_[MAX_PAROLE] = {};
  uint8_t posParole_[MAX_PAROLE] = {}, posOperandi_[MAX_OPERANDI] = {};
  uint8_t nParole_ = 0, nOperandi_ = 0;
};

}  // namespace vl2dump
