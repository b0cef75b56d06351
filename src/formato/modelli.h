#pragma once
// Matching one element template against the document text.

#include <cstdint>
#include <string_view>

namespace vl2dump {

// Compares the template `modello` with the text from `pos` on. Every template
// byte must equal the text, except the placeholder 0xA3, which takes the next
// two text characters as one hexadecimal byte (as "%x" reads them: leading
// white space, an optional sign, digits of either case) and stores it in
// `operandi` (in template order). Text past its end reads as zero bytes.
// Returns the number of characters consumed, or -1 when the text does not
// match; on a mismatch the operands already stored stay stored.
int VLM2_strCompare(const char* modello, std::string_view testo, size_t pos, uint8_t* operandi);

}  // namespace vl2dump
