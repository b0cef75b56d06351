/*
 * Turns system error numbers into the reasons a message can give, falling back on the system's own
 * text for codes no reason fits. The flag nellaCartella shifts a missing path or a refusal from
 * the file to its folder. A failed rename first gets a test of its own, then goes through the
 * general Windows mapping.
 */
#include "piattaforma/cause.h"

#include <cerrno>
#include <cstring>

namespace vl2dump {

namespace {

// The Windows error codes the reasons tell apart (winerror.h).
constexpr unsigned long FILE_NOT_FOUND = 2, PATH_NOT_FOUND = 3, ACCESS_DENIED = 5, INVALID_DRIVE = 15,
                        WRITE_PROTECT = 19, SHARING_VIOLATION = 32, LOCK_VIOLATION = 33, HANDLE_DISK_FULL = 39,
                        BAD_NETPATH = 53, DISK_FULL = 112;

}  // namespace

Causa causaPosix(int numero, bool nellaCartella) {
  switch (numero) {
    // The call failed without setting errno: no text is added, since strerror(0) would describe a
    // success.
    case 0:
      return Motivo::Altro;
    case ENOENT:
    case ENOTDIR:
      return nellaCartella ? Motivo::CartellaMancante : Motivo::NonEsiste;
    case EISDIR:
      return Motivo::Cartella;
    case EACCES:
    case EPERM:
      return nellaCartella ? Motivo::CartellaProtetta : Motivo::Permessi;
    case EROFS:
      return Motivo::DiscoSolaLettura;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return Motivo::DiscoPieno;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return Motivo::InUso;
    default:
      return {Motivo::Altro, std::strerror(numero)};
  }
}

Causa causaWindows(unsigned long codice, bool nellaCartella, std::string (*testo)(unsigned long)) {
  switch (codice) {
    case FILE_NOT_FOUND:
    case PATH_NOT_FOUND:
    case INVALID_DRIVE:
    case BAD_NETPATH:
      return nellaCartella ? Motivo::CartellaMancante : Motivo::NonEsiste;
    case ACCESS_DENIED:
      return nellaCartella ? Motivo::CartellaProtetta : Motivo::Permessi;
    case WRITE_PROTECT:
      return Motivo::DiscoSolaLettura;
    case DISK_FULL:
    case HANDLE_DISK_FULL:
      return Motivo::DiscoPieno;
    case SHARING_VIOLATION:
    case LOCK_VIOLATION:
      return Motivo::InUso;
    default:
      return {Motivo::Altro, testo(codice)};
  }
}

Causa causaRinominaWindows(unsigned long codice, bool destinazioneEsiste, std::string (*testo)(unsigned long)) {
  // Tested before the general mapping, which would blame the folder for code 5 and give plain
  // InUso for 32 or 33. With code 5, an existing destination gives InUsoOProtetto, a missing one
  // CartellaProtetta.
  if (destinazioneEsiste && (codice == ACCESS_DENIED || codice == SHARING_VIOLATION || codice == LOCK_VIOLATION))
    return Motivo::InUsoOProtetto;
  return causaWindows(codice, true, testo);
}

}  // namespace vl2dump
