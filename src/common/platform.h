#pragma once
// The only platform-specific pieces of the program: how text files store line
// ends, the console's e-grave and code page, how the command line and file
// names reach the program, the case-insensitive compare of the switch and the
// atomic replacement of a file.
//
// Inside the program every path is a UTF-8 string. On Linux that is what the
// command line already holds (the bytes are passed through untouched). On
// Windows the command line arrives as UTF-16 and is turned into UTF-8 once, by
// ArgomentiUtf8; the functions below that open or replace a file turn the path
// back into UTF-16 for the system, so accented names (città.dat) work whatever
// the ANSI code page is.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/esito.h"

namespace piattaforma {

// Opens a text stream for writing ("wt") or reading ("rt").
FILE* apriTesto(const char* percorso, bool scrittura);
// Opens a byte stream for reading ("rb").
FILE* apriBinario(const char* percorso);

// Opens a file named on the command line for reading, as a text stream or a
// byte stream; null with the reason when it cannot be: it does not exist, it
// is a folder (which Linux would open and then fail to read), it may not be
// read, ...
FILE* apriLettura(const char* percorso, bool testo, Causa& causa);

// The reason for a failed C library call, from its errno.
Causa causaErrno(int numero);

// Writes a text buffer (its line ends already as stored) and flushes it.
// False when any byte could not be written.
bool scriviTesto(FILE* f, const std::string& testo);

// Compares two strings ignoring letter case (ASCII).
bool ugualeSenzaMaiuscole(const char* a, const char* b);

// What tells a file from another one put in its place, and its content from
// a later change: the file's device and number, its size, and the times of
// its last changes.
struct IdentitaFile {
  uint64_t volume = 0, numero = 0, dimensione = 0, modifica = 0, cambio = 0;
  bool operator==(const IdentitaFile&) const = default;
};

// The identity of the file an open stream reads. False when it cannot be
// taken.
bool identita(FILE* f, IdentitaFile& id);

// True when the two paths name one file: the same device and file number on
// Linux, the same volume and file index on Windows, whatever the names. Two
// paths that do not exist yet are the same file when they would be made as
// one: the same name in the same folder. A path that exists and one that does
// not are never the same file.
bool stessoFile(const std::string& a, const std::string& b);

// Whether the existing file at `percorso` may be replaced: a regular file its
// permissions let be written (on Linux a file nobody may write is refused
// even for the superuser, whom rename() would let through; on Windows a file
// with the read-only attribute). No reason when it may, or when nothing is
// there yet.
Causa sostituibile(const std::string& percorso);

// A temporary file is named after the file it will replace, with these
// around a few random characters: scena01.dat.VL2dump-3F9A1C.tmp. A run that
// is killed can leave one behind; a user recognises it and may delete it.
inline constexpr const char* SUFFISSO_TEMPORANEO = ".VL2dump-";
inline constexpr const char* ESTENSIONE_TEMPORANEO = ".tmp";

// The file a path finally names: the target of a symbolic link (followed
// link after link, even to a file that does not exist yet), the path itself
// otherwise. A replacement goes to the target and keeps the link; a hard
// link is one more name of the file, and keeps the old content when another
// name of it is replaced.
std::string fileFinale(const std::string& percorso);

// The new content of a file, written in full before it takes the file's
// place: a temporary file with a unique name in the destination's own folder
// (so that the final rename stays on one disk and is one step), flushed to
// disk and closed by chiudi(), renamed over the destination by metti(). The
// new file keeps an existing destination's permission bits (Linux) or its
// attributes (Windows); a new destination gets what a plain fopen would give
// it. Whatever fails, and whenever the object goes before metti() succeeded,
// the temporary file is removed and the destination is as it was.
class FileNuovo {
 public:
  explicit FileNuovo(std::string destinazione) : destinazione_(std::move(destinazione)), finale_(destinazione_) {}
  ~FileNuovo();
  FileNuovo(const FileNuovo&) = delete;
  FileNuovo& operator=(const FileNuovo&) = delete;

  // Checks the destination (a file that may be replaced, or nothing) and
  // makes the temporary file, as a text stream or a byte stream.
  Causa crea(bool testo);
  // The temporary file's stream, between crea() and chiudi().
  FILE* flusso() const { return f_; }
  // Flushes the stream, syncs the file to disk and closes it.
  Causa chiudi();
  // Renames the closed temporary file over the destination, in one step.
  Causa metti();
  const std::string& destinazione() const { return destinazione_; }
  // The file the destination finally names (see fileFinale), once crea()
  // was called: the one that is replaced.
  const std::string& finale() const { return finale_; }
  // The temporary file, between crea() and metti().
  const std::string& temporaneo() const { return temporaneo_; }

 private:
  std::string destinazione_, finale_, temporaneo_;
  FILE* f_ = nullptr;
  bool messo_ = false;
};

// Which of the two files of mettiInsieme failed, and why.
struct EsitoCoppia {
  Causa causa;
  bool principale = false;  // the failure concerns the main file (else the secondary one)
};

// Puts two closed new files in place as one: the secondary one first, then
// the main one. An existing secondary file is first moved aside under a
// unique name and, when the main file then cannot take its place, moved back
// (a secondary file that did not exist is removed again), so that a failure
// leaves both destinations as they were. Only a crash between the renames, or
// a failure of that moving back, can leave the new secondary file (or the
// old one under its temporary name) beside an unchanged main file: the main
// file, the one that matters, is always either the old one or the new one.
EsitoCoppia mettiInsieme(FileNuovo& secondario, FileNuovo& principale);

// Replaces the file at percorso with the given bytes without ever leaving a
// half-written file (through a FileNuovo). The original must be a file
// sostituibile() accepts, and must still be the file, with the content, that
// `letto` identified when it was read: content made from a file that another
// program has replaced, changed or removed in the meantime never takes its
// place (Motivo::Cambiato). On failure the original is untouched, the
// temporary file is removed, and the reason is returned.
Causa sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n, const IdentitaFile& letto);

// Writes UTF-8 text to standard output as the console shows it. Unchanged on
// Linux, whose terminals are UTF-8. On Windows, to a console window through
// its wide interface (every character shows, whatever its code page); to a
// pipe or a file in code page 850, the Italian command prompt's own ("è" is
// the byte 0x8A), with "?" for a character code page 850 lacks.
void scriviConsole(std::string_view testo);

// Memory for a large buffer of a run (the document, the text block, the
// data file image), uninitialised: the first write to it is the one that
// fills it. On Linux, where a virtual machine pays dearly for every 4 KiB
// page a process touches for the first time, a buffer of 256 KiB or more is
// laid out on 2 MiB pages where the kernel can give them (one fault, instead
// of one per 4 KiB), else on ordinary pages as before.
class LiberaMemoria {
 public:
  LiberaMemoria() = default;
  explicit LiberaMemoria(size_t mappati) : mappati_(mappati) {}
  void operator()(uint8_t* p) const;

 private:
  size_t mappati_ = 0;  // bytes mapped for it; 0 for memory from new[]
};
using Memoria = std::unique_ptr<uint8_t[], LiberaMemoria>;
// n bytes; throws std::bad_alloc when there is no memory.
Memoria memoria(size_t n);

// The memory of AllocatoreGrande: n bytes, and giving them back.
uint8_t* prendi(size_t n);
void rendi(uint8_t* p, size_t n);

// The allocator of the lists of a run that grow with the document (one entry
// per element or pointer): a list of 256 KiB or more goes to memoria(), the
// smaller ones to operator new.
template <class T>
struct AllocatoreGrande {
  using value_type = T;
  AllocatoreGrande() = default;
  template <class U>
  AllocatoreGrande(const AllocatoreGrande<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return reinterpret_cast<T*>(prendi(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { rendi(reinterpret_cast<uint8_t*>(p), n * sizeof(T)); }
  template <class U>
  bool operator==(const AllocatoreGrande<U>&) const { return true; }
};
template <class T>
using Lista = std::vector<T, AllocatoreGrande<T>>;

#ifdef _WIN32
// The wide command line handed to wmain, as UTF-8 strings with a char* vector
// over them for the code that takes (argc, argv).
class ArgomentiUtf8 {
 public:
  ArgomentiUtf8(int argc, wchar_t** argv);
  int argc() const { return static_cast<int>(testi_.size()); }
  char** argv() { return puntatori_.data(); }

 private:
  std::vector<std::string> testi_;
  std::vector<char*> puntatori_;
};
#endif

}  // namespace piattaforma
