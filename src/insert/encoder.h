#pragma once
// Encoding one stanza element of a dump document back into script bytes.

#include <cstdint>
#include <string_view>
#include <vector>

class Diagnostica;

// Encodes the stanza element at `pos` (its start element included) into the
// data area from `dimDati` on, stores its two label bytes at `voce`, records
// pointer slots in `ptr` and reference positions in `ref`, and leaves `pos`
// past the stanza's end element and `dimDati` raised to a multiple of 8.
// Returns 0, or 1 when the stanza cannot be encoded (its start element is
// malformed, its end element is missing or a ref element lies past 64 KiB);
// the reason is then already on the console and nothing may be written.
//
// With an observer (insert/diagnostica.h) nothing goes to the console: every
// problem and every stanza, ptr and ref element is reported to it with its
// place, and the encoder goes on where it can: a ref past 64 KiB is recorded
// and encoding continues, and a stanza that runs into the next stanza start
// or the root end stops there, so that the caller can go on with the next
// stanza. It still returns 1 for a stanza start that does not match (then
// `pos` is left where the start was expected) and for a stanza without its
// end element (then `pos` is where the stanza stopped).
int VLM2_inserisciStanza(std::string_view testo, size_t& pos, std::vector<uint8_t>& area, uint32_t& dimDati,
                         uint8_t* voce, Diagnostica* diag = nullptr);

// The smallest multiple of 8 not below n.
constexpr uint32_t allinea8(uint32_t n) { return (n + 7u) & ~7u; }
