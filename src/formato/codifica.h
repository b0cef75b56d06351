#pragma once
// The encodings a dump document may be saved in. The document's characters
// are the game's character table, whose texts are Windows-1252 bytes; a
// document saved as UTF-8 holds the same characters in another form, and is
// turned back into its Windows-1252 text before anything else reads it.
//
// Windows-1252 leaves five bytes undefined (81, 8D, 8F, 90, 9D). Here they
// stand for no character: a Windows-1252 byte gives one character or none,
// and no character (in particular none of the C1 controls U+0080 to U+009F)
// gives one of those five bytes. So a document whose UTF-8 holds a C1 control
// is no UTF-8 document of the game's characters, and 81 never comes out of a
// conversion except as its stand-in for a problem (SOSTITUTO).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comune/otto_byte.h"

namespace vl2dump {

enum class Codifica : uint8_t {
  Windows1252,   // every byte is one character (as the dump writes it by default)
  Utf8ConBom,    // starts with EF BB BF
  Utf8SenzaBom,  // no BOM, but clearly UTF-8 (see rileva)
  Utf16LE,       // starts with FF FE (Notepad's "Unicode", "UTF-16 LE")
  Utf16BE,       // starts with FE FF (Notepad's "Unicode big endian", "UTF-16 BE")
};

inline constexpr std::string_view BOM = "\xEF\xBB\xBF";
inline constexpr std::string_view BOM_UTF16LE = "\xFF\xFE";
inline constexpr std::string_view BOM_UTF16BE = "\xFE\xFF";

// The text starts with a UTF-16 BOM.
bool conBomUtf16(std::string_view t);
// A document saved as UTF-16 without a BOM, recognised by its content
// whatever its length: in its first bytes (up to INIZIO_UTF16), most pairs
// of bytes have a NUL on one side, as ASCII and Latin-1 text has in UTF-16,
// and hardly any on the other. Such a document cannot be told from other
// bytes for sure, and is refused rather than guessed.
inline constexpr size_t INIZIO_UTF16 = size_t{4} << 10;
bool utf16SenzaBom(std::string_view t);
// The same, with its byte order: true for big-endian, false for
// little-endian, nothing when the text is no UTF-16 without a BOM.
std::optional<bool> utf16SenzaBomBigEndian(std::string_view t);

// No character: an undefined Windows-1252 byte, or a malformed UTF-8 sequence.
inline constexpr char32_t NESSUNO = 0xFFFFFFFF;

// The character a Windows-1252 byte stands for, or NESSUNO for the five
// undefined bytes.
char32_t daWindows1252(uint8_t b);
// The Windows-1252 byte of a character, or -1 when Windows-1252 lacks it.
int inWindows1252(char32_t c);
// The UTF-8 bytes of a character (at most 4) written to `out`; returns how
// many. The character must be a Unicode scalar value.
size_t inUtf8(char32_t c, char* out);

// The encoding a document was saved in:
//  - Utf16LE, Utf16BE when it starts with a UTF-16 BOM;
//  - Utf8ConBom when it starts with the UTF-8 BOM;
//  - Utf8SenzaBom when, without BOM, it decodes entirely as UTF-8, holds at
//    least one sequence of two or more bytes, and every character it
//    decodes to is one Windows-1252 has (no C1 control). Windows-1252 text
//    can be well-formed UTF-8 by chance ("È”" is C8 94, which is U+0214),
//    but then it decodes to characters Windows-1252 lacks;
//  - Windows1252 otherwise (pure ASCII included: it reads the same).
Codifica rilevaCodifica(std::string_view documento);

// One character of UTF-8 at `p` of `t` (an ASCII byte or a well-formed
// sequence) and the bytes it takes; with `componendo`, the combining marks
// after it that compose with it are taken into it (see composizione.h).
// `n` is 0 where no well-formed character starts.
struct CarattereUtf8 {
  char32_t c;
  size_t n;
};
CarattereUtf8 carattereUtf8(std::string_view t, size_t p, bool componendo);

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at `p` of `t`, or 0 (an ASCII byte, a malformed sequence, or `p`
// past the end).
size_t sequenzaUtf8(std::string_view t, size_t p);

// The end of the run from `p` of ASCII (crossed eight bytes at a time) and of
// two-byte UTF-8 characters whose first byte is below `limite` (0xE0: every
// two-byte character; 0xCC: those below U+0300, the accented Latin letters):
// the common text a scan can cross without decoding it.
inline size_t fineTestoComune(std::string_view t, size_t p, unsigned char limite) {
  while (p < t.size()) {
    if (p + 8 <= t.size() && !otto::alti(otto::leggi(t.data() + p))) {
      p += 8;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(t[p]);
    if (b < 0x80) {
      ++p;
      continue;
    }
    if (b < 0xC2 || b >= limite || p + 1 >= t.size() || (static_cast<unsigned char>(t[p + 1]) & 0xC0) != 0x80) break;
    p += 2;
  }
  return p;
}

// The encoding's name as messages show it: "Windows-1252", "UTF-8 con BOM",
// "UTF-8 senza BOM", "UTF-16 LE con BOM", "UTF-16 BE con BOM".
const char* nomeCodifica(Codifica c);

// The byte a character that cannot be converted leaves in the converted
// text: undefined in Windows-1252 and in no text of the character table, so
// the encoder also stops at it, at the same place.
inline constexpr char SOSTITUTO = '\x81';

// A character of a UTF-8 or UTF-16 document that has no Windows-1252 byte,
// or a malformed sequence.
struct ProblemaConversione {
  size_t posizione;    // offset of its SOSTITUTO in the converted text
  size_t origine;      // offset of its first byte in the document as saved
  char32_t carattere;  // the character, or NESSUNO for a malformed sequence
  uint8_t nByte;       // bytes it takes in the document (1 to 4)
  uint8_t byte[4];     // those bytes
  bool malformata() const { return carattere == NESSUNO; }
};

// A UTF-8 or UTF-16 document as its Windows-1252 text: every character one
// byte, so that a line and column counted on `testo` count characters of the
// document. A UTF-8 document's line ends are left as they are (its reader
// folded them); a UTF-16 document's are folded here, as the reader folds
// those of the others.
struct Conversione {
  std::string testo;
  bool utf16 = false;              // the document was UTF-16 (for the messages)
  std::vector<ProblemaConversione> problemi;  // in document order
  // The problem whose SOSTITUTO is at `posizione` of `testo`, or nullptr.
  const ProblemaConversione* a(size_t posizione) const;
};

// Converts a UTF-8 document, dropping the BOM when it starts with one. Each
// character Windows-1252 lacks, and each malformed sequence (the longest
// start of a well-formed sequence, or else one byte, as Unicode counts
// them), becomes one SOSTITUTO and one Problema.
Conversione daUtf8(std::string_view documento);

// Converts a UTF-16 document (little-endian, or big-endian), dropping its BOM
// and turning every line end (CR LF, LF, a CR alone) into one line feed. A
// character Windows-1252 lacks, a surrogate without its partner, and an odd
// last byte each become one SOSTITUTO and one Problema.
Conversione daUtf16(std::string_view documento, bool bigEndian);

// The conversion a document in `c` needs (none for Windows-1252).
Conversione convertiDocumento(Codifica c, std::string_view documento);

// What to write instead of a character Italian text needs and the game's
// character table lacks.
struct FormaVicina {
  std::string_view testo;  // as the document holds it (Windows-1252 bytes)
  const char* consiglio;   // advice for the console (UTF-8)
};
// The nearest form of `c`, or nullptr when there is none: "..." for "…",
// "-" for "—" and "–", "'" for "’" and "‘", "”" for "“", "«", "»" and the
// straight quotation mark, "o'" "i'" "O'" "I'" "U'" for "ò" "ì" "Ò" "Ì" "Ù",
// "à" "i'" "o'" "ù" for "á" "í" "ó" "ú" and "À" "I'" "O'" "U'" for "Á" "Í"
// "Ó" "Ú", "euro" for "€", spaces for a tab, a space for a no-break space.
const FormaVicina* formaVicina(char32_t c);

}  // namespace vl2dump
