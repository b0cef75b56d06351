#pragma once
// Opening the files of a run for reading, and telling files apart: what a
// file is (its identity), whether two paths are one file, and the file a
// link finally names. Every path is UTF-8 (see argomenti.h); the Windows
// half turns it into UTF-16 for the system.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "piattaforma/cause.h"

namespace vl2dump {

// An open file, closed when it goes.
struct ChiudiFile {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, ChiudiFile>;

// Opens a regular file for reading, as bytes (documents too: their line ends
// are the program's to fold); null with the reason when it cannot be: it
// does not exist, it is a folder, a device or a FIFO (refused before it is
// opened for reading, which would wait for a writer), it may not be read...
File apriLettura(const std::string& percorso, Causa& causa);

// Moves an open stream to byte `pos` from the start, and gives the size of
// the file it reads (which may move it: read on from a known place): in 64
// bits on every system. The C library's fseek and ftell take a long, which
// Windows keeps at 32 bits even in a 64-bit program, so past 2 GiB they
// would fail or wrap. False when the system refuses, with errno set.
bool vaiA(FILE* f, uint64_t pos);
// Reads exactly `n` bytes at byte `pos` of the file an open stream reads
// (which may move it: read on from a known place); false when the file ends
// first or the system refuses, with errno set.
bool leggiA(FILE* f, uint64_t pos, void* dest, size_t n);
bool dimensioneAperto(FILE* f, uint64_t& dim);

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
// The identity of the file at a path, following links. False when there is
// none.
bool identitaPercorso(const std::string& percorso, IdentitaFile& id);

// True when the two paths name one file: the same device and file number on
// Linux, the same volume and file index on Windows, whatever the names. Two
// paths that do not exist yet are the same file when they would be made as
// one: the same name in the same folder. A path that exists and one that does
// not are never the same file.
bool stessoFile(const std::string& a, const std::string& b);

// Something (a file, a folder, a link) is at the path itself.
bool esiste(const std::string& percorso);

// The file a path finally names: the target of a symbolic link (followed
// link after link, even to a file that does not exist yet), the path itself
// otherwise. A replacement goes to the target and keeps the link; a hard
// link is one more name of the file, and keeps the old content when another
// name of it is replaced.
std::string fileFinale(const std::string& percorso);

}  // namespace vl2dump
