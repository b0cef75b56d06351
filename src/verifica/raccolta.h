#pragma once
// The check of a document (-v) watching the encoder: everything it reports
// becomes a problem with its place, and the checks across the document (ptr
// and ref elements without their partner or used twice, a document saved as
// UTF-8) are made once the encoder is done.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "insert/mappa_righe.h"
#include "insert/osservatore.h"

struct Problema {
  size_t pos;
  std::string messaggio;
};

// A ptr or ref element: its place and its number.
struct Marca {
  size_t pos;
  uint16_t num;
};

// Collects what the encoder reports, and turns it into problems with their
// places.
class RaccoltaProblemi final : public Osservatore {
 public:
  explicit RaccoltaProblemi(std::string_view testo) : testo_(testo), righe_(testo) {}

  bool stanzaOltreLimite(size_t pos, const uint8_t* etichetta, uint32_t inizio) override;
  void puntatore(size_t pos, uint16_t num, uint32_t) override { puntatori_.push_back({pos, num}); }
  void riferimento(size_t pos, uint16_t num, uint32_t) override { riferimenti_.push_back({pos, num}); }

  void carattereNonValido(size_t pos, uint8_t c) override;

  void inizioStanzaNonValido(size_t pos) override;

  void stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) override;

  bool riferimentoOltreLimite(size_t pos, uint16_t num, uint32_t bersaglio) override;
  bool chiudeStanzeInterrotte() const override { return true; }

  void aggiungi(size_t pos, std::string m) { problemi_.push_back({pos, std::move(m)}); }

  // The checks across the whole document, once the encoder is done. `bom`:
  // the document starts with a UTF-8 byte order mark.
  void chiudi(bool bom);

  size_t numPuntatori() const { return puntatori_.size(); }
  const std::vector<Problema>& problemi() const { return problemi_; }
  const MappaRighe& righe() const { return righe_; }

 private:
  std::string_view testo_;
  MappaRighe righe_;
  std::vector<Problema> problemi_;
  std::vector<Marca> puntatori_, riferimenti_;
  unsigned long sequenzeUtf8_ = 0;
  size_t primaUtf8_ = 0, fineUtf8_ = 0;
  size_t silenzioFino_ = 0;
};

// "1 stanza", "3 stanze".
std::string quanti(unsigned long n, const char* uno, const char* molti);
