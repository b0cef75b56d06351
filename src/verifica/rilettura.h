#pragma once
// The new text block read back as the game (and the dump) will read it: the
// data area the encoder wrote is walked with the dump's own recognition, and
// every stanza's commands must be those the document asked for, at the same
// places. Text bytes can make a command with what follows them ({17}{00} is
// </text>, {03}{10}{00}{00} a pointer), and an element can write bytes that
// read as another command (<op03 value="100000"/> is a pointer): no check of
// the document alone sees that, the walk of what was written does.

namespace vl2dump {

class RaccoltaProblemi;
struct DocumentoCodificato;
struct DatiControllati;

// Walks every stanza of the document that was encoded up to its end element
// and adds an error to `v` at the place in the document that made each
// command the walk reads where the document has none, or reads otherwise.
// With the data file read (`dati`), a stanza whose bytes are those of the
// data file's stanza at the same place, far enough from the end of both
// data areas, reads back as that stanza did in the data file's own dump:
// when the document's elements are the ones that walk met, it is not walked
// again.
void rileggiBlocco(RaccoltaProblemi& v, const DocumentoCodificato& d, const DatiControllati* dati = nullptr);

}  // namespace vl2dump
