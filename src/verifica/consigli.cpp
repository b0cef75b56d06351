#include "verifica/consigli.h"

#include "formato/codifica.h"

namespace vl2dump {

const char* consiglio(uint8_t c) {
  switch (c) {
    case '<':
      return "elemento non riconosciuto (controllare il nome e le cifre esadecimali); un \"<\" nel testo si "
             "scrive \"<;\"";
    case '{':
      return "codice {XX} non riconosciuto (due cifre da 0 a 9 o lettere maiuscole da A a F); una \"{\" nel testo si scrive \"{{\"";
    case '}':
      return "una \"}\" nel testo si scrive \"}}\"";
    default:
      // The characters Italian text needs that the table lacks, and the
      // straight quote, have a nearest form of their own.
      if (const FormaVicina* f = formaVicina(daWindows1252(c))) return f->consiglio;
      return c >= 0x80 ? "la tabella dei caratteri del gioco non ha questo carattere: sostituiscilo" : nullptr;
  }
}

}  // namespace vl2dump
