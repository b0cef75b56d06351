#pragma once
// Lines and columns of places in a document text.

#include <cstddef>
#include <string_view>
#include <vector>

namespace vl2dump {

// Line and column of a place, both from 1. Columns count bytes, which in a
// Windows-1252 document are characters.
struct Posizione {
  size_t riga;
  size_t colonna;
};

// Turns places in a document text into lines and columns. The text is the one
// the encoder saw (line ends as single line feeds): a CR LF of the saved file
// became its line feed, and a CR is only ever dropped right before a line
// feed, so the column inside a line is the same in the saved file. A CR on
// its own is not a line end.
//
// The line starts are found on the first question: a document with no
// problem is never walked for them.
class MappaRighe {
 public:
  explicit MappaRighe(std::string_view testo) : testo_(testo) {}
  Posizione operator()(size_t pos) const;

 private:
  std::string_view testo_;
  mutable std::vector<size_t> inizi_;  // offset of the first character of every line, once asked
  mutable size_t ultima_ = 0;          // the line of the last answer: the next question is mostly there or just after
};

}  // namespace vl2dump
