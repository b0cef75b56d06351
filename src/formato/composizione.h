#pragma once
// Unicode canonical composition (the composing half of NFC). Some editors and
// input methods (macOS among them) write an accented letter as the letter
// followed by a combining mark: "e" then U+0301 for "é". The game's texts,
// the dump and the PO export hold the one composed character, so a document
// or a PO file is composed when it is read, before any comparison or
// encoding: "e" U+0301 is then "é" everywhere, as the translator saw it.
//
// A character followed by combining marks takes each mark, in order, into
// the character they compose to, as long as one does; the first mark that
// composes with nothing stays, and so do the marks after it (a mark alone is
// then told as a character the game lacks, as it always was). Marks are not
// reordered by combining class first: what a keyboard or an editor writes
// after a Latin letter is one mark, or two that compose in their order.

#include <cstddef>
#include <string>
#include <string_view>

namespace vl2dump {

// The one character that `c` followed by `segno` composes to, or 0 when
// they compose to none.
char32_t componi(char32_t c, char32_t segno);

// Whether `c` is a mark that composes with some character before it.
bool segnoCheCompone(char32_t c);

// UTF-8 text with every composing sequence composed (malformed bytes are
// left as they are). Returns false, leaving `out` untouched, when the text
// has nothing to compose: the usual case costs one pass and no copy.
bool componiUtf8(std::string_view t, std::string& out);

}  // namespace vl2dump
