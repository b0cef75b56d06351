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

// The same lines and columns for places asked mostly in order, each a little
// after the last (the checks of a translation ask for every text they
// keep): the line feeds between the last place and this one are counted,
// and no table of the line starts is made. A place before the last is
// counted back from it.
class ContaRighe {
 public:
  explicit ContaRighe(std::string_view testo) : testo_(testo) {}
  Posizione operator()(size_t pos);

 private:
  std::string_view testo_;
  size_t pos_ = 0, riga_ = 1, inizio_ = 0;  // the last place asked, its line and where that line starts
};

}  // namespace vl2dump
