#pragma once
// The only platform-specific pieces of the program: how text files store line
// ends, the console's e-grave, the case-insensitive compare of the switch and
// the atomic replacement of a file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace piattaforma {

// The console's "è": byte 0x8A on the Windows console (code page 850),
// UTF-8 elsewhere.
extern const char* const eGrave;

// On the home platform the document and the log are text streams: every line
// feed is stored as CR LF. A text buffer handed to scriviTesto holds its line
// ends as fineRiga: "\n" where the C library translates text streams, "\r\n"
// where it does not, so the bytes on disk are the same everywhere.
extern const char* const fineRiga;

// Opens a text stream for writing ("wt") or reading ("rt").
FILE* apriTesto(const char* percorso, bool scrittura);
// Opens a byte stream for reading ("rb").
FILE* apriBinario(const char* percorso);

// Writes a text buffer (line ends already as fineRiga) and flushes it.
// False when any byte could not be written.
bool scriviTesto(FILE* f, const std::string& testo);

// Compares two strings ignoring letter case (ASCII).
bool ugualeSenzaMaiuscole(const char* a, const char* b);

// Replaces the file at percorso with the given bytes without ever leaving a
// half-written file: the bytes go to a temporary file in the same folder,
// which is flushed, closed and then renamed over the original, keeping its
// permissions. On failure the original is untouched and the temporary file is
// removed.
bool sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n);

}  // namespace piattaforma

// Console messages: formatted output to standard output. A program embedding
// the library (a fuzzer, a benchmark) can silence it.
namespace piattaforma {
extern bool consoleMuta;
void console(const char* formato, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
}  // namespace piattaforma
