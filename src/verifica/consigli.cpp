#include "verifica/consigli.h"

const char* consiglio(uint8_t c) {
  switch (c) {
    case '"':
      return "le virgolette nel testo si scrivono con le virgolette alte chiuse (byte 94 in Windows-1252)";
    case '<':
      return "elemento non riconosciuto (controllare il nome e le cifre esadecimali); un \"<\" nel testo si "
             "scrive \"<;\"";
    case '{':
      return "codice {XX} non riconosciuto (due cifre esadecimali maiuscole); una \"{\" nel testo si scrive \"{{\"";
    case '}':
      return "una \"}\" nel testo si scrive \"}}\"";
    case 0x91:
    case 0x92:
      return "apostrofo tipografico: usare l'apostrofo semplice '";
    case 0x93:
      return "virgolette alte aperte: nel testo si usano solo quelle chiuse (byte 94)";
    case '\t':
      return "tabulazione";
    case '\r':
      return "ritorno a capo (CR) senza a capo (LF)";
    default:
      return c >= 0x80 ? "la tabella dei caratteri del gioco non ha questo carattere" : nullptr;
  }
}
