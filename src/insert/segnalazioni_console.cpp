/*
 * Formats each problem the encoder reports as one message on the console given at construction,
 * which must outlive this object. Places in the document are dropped, and the two limit handlers
 * also return true to stop the insert.
 */
#include "insert/segnalazioni_console.h"

#include "common/console.h"

void SegnalazioniConsole::carattereNonValido(size_t, uint8_t c) {
  console_.stampa("Carattere non valido, impossibile inserire: %c\n", c);
}

// A stanza start that does not match: the one-letter message the insert has
// always printed.
void SegnalazioniConsole::inizioStanzaNonValido(size_t) { console_.stampa("g"); }

void SegnalazioniConsole::stanzaSenzaFine(size_t, const uint8_t* etichetta, size_t) {
  // The two label bytes print as four hex digits, high byte first: 0x01, 0x2A gives 012A.
  console_.stampa("La stanza %.2X%.2X non ha l'elemento di chiusura </stanza>: impossibile inserire\n", etichetta[0],
                  etichetta[1]);
}

bool SegnalazioniConsole::stanzaOltreLimite(size_t, const uint8_t* etichetta, uint32_t inizio) {
  // The stanza table keeps the start divided by 8 in 16 bits, so the last one that fits is 65535 *
  // 8 = 524280.
  console_.stampa(
      "La stanza %.2X%.2X inizierebbe a %u byte dall'inizio dell'area dati, oltre il limite di 524280: "
      "impossibile inserire\n",
      etichetta[0], etichetta[1], static_cast<unsigned>(inizio));
  return true;
}

bool SegnalazioniConsole::riferimentoOltreLimite(size_t, uint16_t num, uint32_t bersaglio) {
  // Here the target counts single bytes, not units of 8, so 16 bits end at 65535.
  console_.stampa(
      "Il riferimento num=\"%.4X\" cade a %u byte dall'inizio dell'area dati, oltre il limite di 65535 per i "
      "puntatori: impossibile inserire\n",
      static_cast<unsigned>(num), static_cast<unsigned>(bersaglio));
  return true;
}
