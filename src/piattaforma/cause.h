#pragma once
// Why a file could not be read or written: the reason a message gives after
// the path, and how the system's error numbers map to it. The mapping is
// plain code on every system, so that the Windows decisions can be tested
// where the Windows errors cannot be caused.

#include <string>

namespace vl2dump {

// Why the system refused a file, or why it is not what it should be.
enum class Motivo {
  Nessuno,           // no reason to give (the outcome says it all)
  NonEsiste,         // the file does not exist
  CartellaMancante,  // the folder that should hold the file does not exist
  Cartella,          // the path is a folder
  NonFile,           // the path is neither a file nor a folder (a device, a FIFO)
  Permessi,          // the file may not be read (or opened at all)
  CartellaProtetta,  // no new file may be made in the file's folder
  SolaLettura,       // the file is read-only
  DiscoSolaLettura,  // the disk holding the file is read-only
  DiscoPieno,        // the disk is full (or the user's quota is used up)
  InUso,             // another program holds the file open (Windows)
  InUsoOProtetto,    // an existing file could not be replaced: in use by a program, or protected (Windows)
  Cambiato,          // another program replaced, changed or removed the file meanwhile
  Utf16SenzaBom,     // a document saved as UTF-16 without a BOM
  PoUtf16,           // a PO file saved as UTF-16 (with a BOM or without)
  DatiRotti,         // no data file of the game, or a broken one: the detail follows
  Altro,             // anything else: the system's own text follows
};

// A reason, with the system's text (Motivo::Altro) or the detail
// (Motivo::DatiRotti) when the reason alone does not say it.
struct Causa {
  Motivo motivo = Motivo::Nessuno;
  std::string sistema;  // UTF-8

  Causa() = default;
  Causa(Motivo m, std::string s = {}) : motivo(m), sistema(std::move(s)) {}  // NOLINT: a reason is a cause
  explicit operator bool() const { return motivo != Motivo::Nessuno; }
};

// The reason behind an errno. `nellaCartella`: the call made or renamed a
// file in the folder, so a missing path or a refusal concerns the folder.
Causa causaPosix(int numero, bool nellaCartella);

// The reason behind a Windows error code (GetLastError). `testo` gives the
// system's own words for a code no reason fits.
Causa causaWindows(unsigned long codice, bool nellaCartella, std::string (*testo)(unsigned long));

// The same for a rename over an existing file that failed: access denied
// there means, far more often than a protected folder, that a program holds
// the file open (the game, an editor), or that the file is protected.
Causa causaRinominaWindows(unsigned long codice, bool destinazioneEsiste, std::string (*testo)(unsigned long));

}  // namespace vl2dump
