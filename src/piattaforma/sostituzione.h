#pragma once
// Replacing a file without ever leaving a half-written one: the new content
// goes to a temporary file in the destination's own folder (so that the last
// step is a rename on one disk), is flushed to disk, and only then takes the
// destination's place, in one step. What the two systems share is in
// sostituzione.cpp; the temporary file, the rename and the checks of the
// destination are each system's own (sostituzione_posix.cpp,
// sostituzione_windows.cpp).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "piattaforma/cause.h"
#include "piattaforma/file.h"

namespace vl2dump {

// A temporary file is named after the file it will replace, with these
// around a few random characters: scena01.dat.VL2dump-3F9A1C.tmp. A run that
// is killed can leave one behind; a user recognises it and may delete it.
inline constexpr const char* SUFFISSO_TEMPORANEO = ".VL2dump-";
inline constexpr const char* ESTENSIONE_TEMPORANEO = ".tmp";

// Whether the existing file at `percorso` may be replaced: a regular file its
// permissions let be written (on Linux a file nobody may write is refused
// even for the superuser, whom rename() would let through; on Windows a file
// with the read-only attribute). No reason when it may, or when nothing is
// there yet.
Causa sostituibile(const std::string& percorso);

// The new content of a file, written in full before it takes the file's
// place: a temporary file with a unique name beside the file the
// destination finally names (see fileFinale), flushed to disk and closed by
// chiudi(), renamed over that file by metti(). The new file keeps an
// existing destination's permission bits (Linux) or its attributes
// (Windows); a new destination gets what a plain fopen would give it.
// Whatever fails, and whenever the object goes before metti() succeeded, the
// temporary file is removed and the destination is as it was.
class FileNuovo {
 public:
  explicit FileNuovo(std::string destinazione) : destinazione_(std::move(destinazione)), finale_(destinazione_) {}
  ~FileNuovo();
  FileNuovo(const FileNuovo&) = delete;
  FileNuovo& operator=(const FileNuovo&) = delete;

  // Checks the destination (a file that may be replaced, or nothing) and
  // makes the temporary file, open for writing bytes.
  Causa crea();
  // The temporary file's stream, between crea() and chiudi().
  FILE* flusso() const { return f_.get(); }
  // Flushes the stream, syncs the file to disk and closes it.
  Causa chiudi();
  // Renames the closed temporary file over the destination, in one step.
  Causa metti();
  const std::string& destinazione() const { return destinazione_; }
  // The file the destination finally names, once crea() was called: the one
  // that is replaced.
  const std::string& finale() const { return finale_; }
  // The temporary file, between crea() and metti().
  const std::string& temporaneo() const { return temporaneo_; }

 private:
  std::string destinazione_, finale_, temporaneo_;
  File f_;
  bool messo_ = false;
};

// Which of the two files of mettiInsieme failed, and why.
struct GuastoCoppia {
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
GuastoCoppia mettiInsieme(FileNuovo& secondario, FileNuovo& principale);

// Replaces the file at percorso with the given bytes without ever leaving a
// half-written file (through a FileNuovo). The original must be a file
// sostituibile() accepts, and must still be the file, with the content, that
// `letto` identified when it was read: content made from a file that another
// program has replaced, changed or removed in the meantime never takes its
// place (Motivo::Cambiato). On failure the original is untouched, the
// temporary file is removed, and the reason is returned.
Causa sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n, const IdentitaFile& letto);

// sostituisciFile in two halves, for a run that replaces several files as
// one (a folder insert): every new file is written and synced first, and
// only when all are is any put in place. preparaSostituzione writes the
// bytes to the temporary file of `nuovo` (made for the original's path),
// syncs and closes it; on failure nothing is left once `nuovo` goes. Then
// mettiSeUguale puts it in place when the original is still the file that
// `letto` identified; otherwise (Motivo::Cambiato) the temporary file goes
// when `nuovo` does.
Causa preparaSostituzione(FileNuovo& nuovo, const uint8_t* dati, size_t n);
Causa mettiSeUguale(FileNuovo& nuovo, const IdentitaFile& letto);

// Each system's own steps, for sostituzione.cpp.
// An empty new file with a name of its own beside `destinazione`.
Causa creaSegnaposto(const std::string& destinazione, std::string& nome);
// Renames a file over another, in one step.
Causa rinominaFile(const std::string& da, const std::string& a);
// Moves the file at `percorso` aside, in one step, by a rename that never
// replaces another file, to a name of its own beside it (`nome`, a temporary
// file's name), where the system has such a rename: true when it is done, or
// failed with `causa`; false, with nothing done, where it has none.
bool spostaSenzaSostituire(const std::string& percorso, std::string& nome, Causa& causa);
void rimuoviFile(const std::string& percorso);

// Moves the file at `percorso` aside, in one step, to a name of its own
// beside it (`nome`, a temporary file's name), never over another file.
// Nothing is left behind when it fails.
Causa spostaDaParte(const std::string& percorso, std::string& nome);

}  // namespace vl2dump
