#pragma once
// Matching one element template against the document text.

#include <cstdint>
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

// A template cut once into its literal pieces, each but the last followed by
// a placeholder, so that a match compares whole pieces at once. It gives what
// VLM2_strCompare gives for the same template, text and position.
class Modello {
 public:
  explicit Modello(const char* modello);
  int confronta(std::string_view testo, size_t pos, uint8_t* operandi) const;

 private:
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
