#pragma once
// How the dump writes its document.

namespace vl2dump {

// The kinds of document a dump writes, and -c and -v read: the dump document
// and the PO file. What each is, is in one table (tipi/tipi_documento.h).
enum class TipoDocumento { Documento, Po };

struct OpzioniDump {
  // The document in UTF-8, starting with its BOM, instead of Windows-1252:
  // the same characters, elements and line ends, each character as the
  // UTF-8 bytes of the Windows-1252 character the table writes.
  bool utf8 = false;
  // The kind of document written: the dump document, or a gettext PO file
  // (UTF-8) of the text to translate, one entry for each run of text
  // between two commands.
  TipoDocumento tipo = TipoDocumento::Documento;
  // Line ends as single line feeds instead of the stored CR LF (Windows-1252
  // only): the document the program keeps in memory for its own reading,
  // as a document read back is folded; never one written to a file.
  bool righeSemplici = false;
};

}  // namespace vl2dump
