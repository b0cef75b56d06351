#pragma once
// How the dump writes its document.

namespace vl2dump {

struct OpzioniDump {
  // The document in UTF-8, starting with its BOM, instead of Windows-1252:
  // the same characters, elements and line ends, each character as the
  // UTF-8 bytes of the Windows-1252 character the table writes.
  bool utf8 = false;
  // A gettext PO file (UTF-8) of the text to translate instead of the
  // document: one entry for each run of text between two commands.
  bool po = false;
};

}  // namespace vl2dump
