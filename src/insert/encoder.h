#pragma once
// Encoding one stanza element of a dump document back into script bytes.

#include <cstdint>
#include <string_view>
#include <vector>

// Encodes the stanza element at `pos` (its start element included) into the
// data area from `dimDati` on, stores its two label bytes at `voce`, records
// pointer slots in `ptr` and reference positions in `ref`, and leaves `pos`
// past the stanza's end element and `dimDati` raised to a multiple of 8.
// Returns 0, or 1 when the stanza cannot be encoded (its start element is
// malformed, its end element is missing or a ref element lies past 64 KiB);
// the reason is then already on the console and nothing may be written.
int VLM2_inserisciStanza(std::string_view testo, size_t& pos, std::vector<uint8_t>& area, uint32_t& dimDati,
                         uint8_t* voce);

// The smallest multiple of 8 not below n.
constexpr uint32_t allinea8(uint32_t n) { return (n + 7u) & ~7u; }
