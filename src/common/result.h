#pragma once

// Result codes of the two operations, turned into a console line and an exit
// status by main.
enum Esito : int {
  ESITO_OK = 0,
  ESITO_MEMORIA = -1,       // "Errore nell'allocazione della memoria"
  ESITO_FERMATO = 1,        // the document cannot be inserted; the reason is
                            // already on the console, the process ends with 1
  ESITO_LETTURA = 2,        // "Impossibile leggere il file %s"
  ESITO_VERSIONE = 3,       // "Il file %s non è un dump di questa versione"
  ESITO_SCRITTURA_DOC = 4,  // the dump document could not be written
  ESITO_SCRITTURA_LOG = 5,  // the log could not be written
};
