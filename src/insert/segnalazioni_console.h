#pragma once
// The insert run's own messages: what the encoder meets goes straight to the
// console, and anything that would put a stanza or a ref where the format
// cannot hold it stops the insert.

#include "insert/osservatore.h"

class Console;

class SegnalazioniConsole final : public Osservatore {
 public:
  explicit SegnalazioniConsole(Console& console) : console_(console) {}

  void carattereNonValido(size_t pos, uint8_t c) override;
  void inizioStanzaNonValido(size_t pos) override;
  void stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) override;
  bool stanzaOltreLimite(size_t pos, const uint8_t* etichetta, uint32_t inizio) override;
  bool riferimentoOltreLimite(size_t pos, uint16_t num, uint32_t bersaglio) override;
  bool chiudeStanzeInterrotte() const override { return false; }

 private:
  Console& console_;
};
