#pragma once
// Reading a dump document back: the whole text in memory, with every line end
// (CR LF, LF, or a CR alone) as a single line feed.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "piattaforma/memoria.h"

namespace vl2dump {

// A whole dump document as the insert reads it.
struct Documento {
  Memoria byte;
  size_t n = 0;
  std::string_view testo() const { return {reinterpret_cast<const char*>(byte.get()), n}; }
};

// Reads a dump document from the start of its byte stream, with every line
// end as a single line feed; a document saved as UTF-16 (it starts with its
// BOM) is read as it is, its line ends folded by its conversion. False on a
// failed seek, size query or read; std::bad_alloc when it does not fit in
// memory (a 32-bit program holds at most 2 GiB in one piece).
// `senzaPiega`, when given, is asked about the first piece read (up to
// 64 KiB): true keeps every byte as it is, line ends and all (for a reader
// that takes CR LF and a CR alone as line ends of its own, as the PO
// reader does, and whose caller knows from that start that the fold would
// change nothing else it asks).
bool VLM2_leggiDocumento(FILE* f, Documento& doc, bool (*senzaPiega)(std::string_view inizio) = nullptr);

// Turns every line end of a document (CR LF, LF, a CR alone) into a single
// line feed.
void VLM2_normalizzaFineRiga(std::string& testo);

}  // namespace vl2dump
