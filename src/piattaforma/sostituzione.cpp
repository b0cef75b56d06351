#include "piattaforma/sostituzione.h"

#include <cerrno>

namespace vl2dump {

FileNuovo::~FileNuovo() {
  f_.reset();
  if (!messo_ && !temporaneo_.empty()) rimuoviFile(temporaneo_);
}

Causa FileNuovo::metti() {
  if (f_ || temporaneo_.empty()) return Motivo::Altro;  // not closed, or never made
  const Causa c = rinominaFile(temporaneo_, finale_);
  messo_ = !c;
  return c;
}

Causa spostaDaParte(const std::string& percorso, std::string& nome) {
  if (Causa c; spostaSenzaSostituire(percorso, nome, c)) return c;
  // A fresh temporary file, which the rename replaces in one step.
  if (Causa c = creaSegnaposto(percorso, nome)) return c;
  if (Causa c = rinominaFile(percorso, nome)) {
    rimuoviFile(nome);
    nome.clear();
    return c;
  }
  return {};
}

GuastoCoppia mettiInsieme(FileNuovo& secondario, FileNuovo& principale) {
  const std::string& dest = secondario.finale();
  // The old secondary file goes aside first, under a name of its own.
  std::string accanto;
  if (esiste(dest))
    if (Causa c = spostaDaParte(dest, accanto)) return {c, false};
  if (Causa c = secondario.metti()) {
    if (!accanto.empty()) (void)rinominaFile(accanto, dest);
    return {c, false};
  }
  if (Causa c = principale.metti()) {
    if (!accanto.empty()) (void)rinominaFile(accanto, dest);
    else rimuoviFile(dest);
    return {c, true};
  }
  if (!accanto.empty()) rimuoviFile(accanto);
  return {};
}

Causa preparaSostituzione(FileNuovo& nuovo, const uint8_t* dati, size_t n) {
  if (Causa c = nuovo.crea()) return c;
  if (n != 0 && std::fwrite(dati, 1, n, nuovo.flusso()) != n) {
    const int e = errno;
    (void)nuovo.chiudi();
    return causaPosix(e, false);
  }
  return nuovo.chiudi();
}

Causa mettiSeUguale(FileNuovo& nuovo, const IdentitaFile& letto) {
  // Still the file that was read, as it was read (the flush can take a
  // while, and another program may have been at work meanwhile).
  IdentitaFile ora;
  if (!identitaPercorso(nuovo.destinazione(), ora) || !(ora == letto)) return Motivo::Cambiato;
  return nuovo.metti();
}

Causa sostituisciFile(const std::string& percorso, const uint8_t* dati, size_t n, const IdentitaFile& letto) {
  if (Causa c = sostituibile(percorso)) return c;
  FileNuovo nuovo(percorso);
  if (Causa c = preparaSostituzione(nuovo, dati, n)) return c;
  return mettiSeUguale(nuovo, letto);
}

}  // namespace vl2dump
