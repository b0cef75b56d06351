#pragma once
// Reading a dump document back: the whole text in memory, with the CR LF line
// ends of a document saved on Windows as single line feeds.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform.h"

// A whole dump document as the insert reads it.
struct Documento {
  piattaforma::Memoria byte;
  size_t n = 0;
  std::string_view testo() const { return {reinterpret_cast<const char*>(byte.get()), n}; }
};

// Reads a dump document from the start of its text stream, with its CR LF
// line ends as single line feeds. False on a failed seek, size query or read.
bool VLM2_leggiDocumento(FILE* f, Documento& doc);

// Turns the CR LF line ends of a document saved on Windows into single line
// feeds; any other CR stays.
void VLM2_normalizzaFineRiga(std::string& testo);
