#include "formato/tabella.h"

#include <cstdint>

namespace vl2dump {

namespace {

struct Testi {
  char dati[256][8];
  uint8_t lunghezza[256];

  constexpr void poni(int b, const char* t) {
    uint8_t n = 0;
    for (; t[n]; ++n) dati[b][n] = t[n];
    lunghezza[b] = n;
  }
  constexpr void poniByte(int b, int valore) {
    dati[b][0] = static_cast<char>(valore);
    lunghezza[b] = 1;
  }
};

constexpr Testi costruisci() {
  Testi t{};
  constexpr char cifre[] = "0123456789ABCDEF";
  // By default a byte is shown as "{XX}".
  for (int b = 0; b < 256; ++b) {
    const char escape[] = {'{', cifre[b >> 4], cifre[b & 15], '}', 0};
    t.poni(b, escape);
  }
  for (int b = 0x20; b <= 0x7E; ++b) t.poniByte(b, b);
  t.poni(BYTE_NEW, "\n<new/>");
  t.poni(BYTE_WAIT, "\n<wait/>");
  t.poni(BYTE_A_CAPO, "\n");  // a line break in the game's text
  t.poniByte(0x22, 0x94);    // the Windows-1252 right double quotation mark
  t.poni(0x3C, "<;");
  t.poni(0x7B, "{{");
  t.poni(0x7D, "}}");
  // Letters the game stores in single bytes, shown as Windows-1252 letters.
  t.poniByte(0x94, 0xF4);  // ô
  t.poniByte(0x99, 0xF9);  // ù
  t.poniByte(0x9B, 0xFB);  // û
  for (int b : {0xC0, 0xC2, 0xC7, 0xC8, 0xC9, 0xCA, 0xD4, 0xE0, 0xE2, 0xE4, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEE,
                0xEF})
    t.poniByte(b, b);  // À Â Ç È É Ê Ô à â ä ç è é ê ë î ï
  return t;
}

constexpr Testi TESTI = costruisci();

constexpr std::array<std::string_view, 256> viste() {
  std::array<std::string_view, 256> v{};
  for (int b = 0; b < 256; ++b) v[b] = std::string_view(TESTI.dati[b], TESTI.lunghezza[b]);
  return v;
}

}  // namespace

constinit const std::array<std::string_view, 256> tbl = viste();

}  // namespace vl2dump
