// The original's side of the checks of a translation: the data file's own
// dump, made by the dump's walk with a witness that keeps only what the
// checks read. The PO files cut the same units (po/unita.cpp) and make, for
// each, its key, its PO text and its context, which the checks never read.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "comune/otto_byte.h"
#include "dump/dumpa.h"
#include "dump/opzioni.h"
#include "formato/caratteri.h"
#include "formato/elementi.h"
#include "formato/tabella.h"
#include "revisione/revisione.h"

namespace vl2dump {

namespace {

// What a text byte is to the measure of lines and boxes, and whether its
// character asks for a translation (formato/caratteri.h): a byte whose
// document text starts with a line feed ends a line (the line break,
// <wait/>), <new/> ends its box too, any other is one character.
enum Rottura : uint8_t { NESSUNA, RIGA, RIQUADRO };
struct Classe {
  Rottura rottura;
  bool daTradurre;
};
const std::array<Classe, 256>& classi() {
  static const std::array<Classe, 256> t = [] {
    std::array<Classe, 256> c{};
    for (int b = 0; b < 256; ++b) {
      c[b].daTradurre = vl2dump::caratteri()[b].daTradurre;
      c[b].rottura = b == BYTE_NEW ? RIQUADRO : tbl[b].starts_with('\n') ? RIGA : NESSUNA;
    }
    return c;
  }();
  return t;
}

void conta(std::vector<uint32_t>& perLunghezza, uint32_t n) {
  if (perLunghezza.size() <= n) perLunghezza.resize(n + 1);
  ++perLunghezza[n];
}

// Cuts the items of the walk into units as the PO files do: a unit is a run
// of characters between two elements (a ref ends a run too) with something
// to translate. The positions the walk tells are those of the document with
// single line feeds, which is what the units are placed in. A run in a box
// is measured as it goes; its lines and boxes count once the run turns out
// to be a unit.
class TestimoneRevisione final : public TestimoneDump {
 public:
  explicit TestimoneRevisione(OriginaleRevisione& o) : o_(o), classi_(classi()) {}

  void stanza(const Stanza&) override { prima_ = Prima::Altro; }
  void riferimenti(const uint32_t*, const uint32_t*, const ListaPuntatori&, size_t doc) override { chiudi(doc); }
  void caratteri(const uint8_t* area, uint32_t da, uint32_t a, size_t doc) override {
    if (!aperta_) apri(doc);
    uint32_t i = da;
    if (u_.fuoriDalTesto) {
      for (; !daTradurre_ && i < a; ++i) daTradurre_ = classi_[area[i]].daTradurre;
      return;
    }
    uint32_t inizio = da;  // where the line being read starts in these bytes
    // Byte by byte until the run shows something to translate (most runs
    // do at their first letter)...
    for (; !daTradurre_ && i < a; ++i) {
      const Classe c = classi_[area[i]];
      daTradurre_ = c.daTradurre;
      if (c.rottura != NESSUNA) rompi(c.rottura, i, inizio);
    }
    // ...then only the line ends count, and every byte that ends a line is
    // below 0x20: eight bytes with none such are eight characters.
    static_assert(BYTE_NEW < 0x20 && BYTE_WAIT < 0x20 && BYTE_A_CAPO < 0x20);
    while (a - i >= 8) {
      if (otto::sotto(otto::leggi(reinterpret_cast<const char*>(area + i)), 0x20) == 0) {
        i += 8;
        continue;
      }
      for (const uint32_t f = i + 8; i < f; ++i)
        if (const Rottura r = classi_[area[i]].rottura; r != NESSUNA) rompi(r, i, inizio);
    }
    for (; i < a; ++i)
      if (const Rottura r = classi_[area[i]].rottura; r != NESSUNA) rompi(r, i, inizio);
    if (a > da) {
      rottaInFondo_ = inizio == a;
      caratteri_ += a - inizio;
    }
  }
  void comando(const uint8_t*, uint32_t, const Item& item, uint32_t, size_t doc) override {
    chiudi(doc);
    prima_ = item.elemento == el::ITEM ? Prima::Scelta : item.elemento == el::TEXT_FINE ? Prima::FineTesto : Prima::Altro;
  }
  void fineStanza(size_t doc) override {
    chiudi(doc);
    prima_ = Prima::Altro;
  }

 private:
  // The last element met other than a ref.
  enum class Prima : uint8_t { Altro, Scelta, FineTesto };

  void apri(size_t doc) {
    aperta_ = true;
    daTradurre_ = false;
    u_ = UnitaOriginale{};
    u_.inizio = doc;
    u_.genere = prima_ == Prima::Scelta ? Genere::Scelta : Genere::Testo;
    u_.fuoriDalTesto = prima_ == Prima::FineTesto;
    caratteri_ = nelRiquadro_ = 0;
    rottaInFondo_ = false;
    righe_.clear();
    riquadri_.clear();
  }

  // The byte at `i` ends the line that started at `inizio`, and with
  // RIQUADRO its box.
  void rompi(Rottura r, uint32_t i, uint32_t& inizio) {
    righe_.push_back(caratteri_ + (i - inizio));
    caratteri_ = 0;
    inizio = i + 1;
    ++nelRiquadro_;
    if (r == RIQUADRO) {
      riquadri_.push_back(nelRiquadro_);
      nelRiquadro_ = 0;
    }
  }

  void chiudi(size_t doc) {
    if (!aperta_) return;
    aperta_ = false;
    if (!daTradurre_) return;
    u_.fine = doc;
    if (!u_.fuoriDalTesto) {
      // The last line, unless a mark ended the text (the empty line after a
      // closing <wait/> is no line), and the box it is in.
      if (!rottaInFondo_) {
        righe_.push_back(caratteri_);
        ++nelRiquadro_;
      }
      if (nelRiquadro_ > 0) riquadri_.push_back(nelRiquadro_);
      const size_t g = static_cast<size_t>(u_.genere);
      for (const uint32_t n : righe_) {
        conta(o_.lunghezze[g], n);
        u_.riga = std::max(u_.riga, n);
      }
      for (const uint32_t n : riquadri_) {
        conta(o_.altezze[g], n);
        u_.riquadro = std::max(u_.riquadro, n);
      }
    }
    o_.unita.push_back(u_);
  }

  OriginaleRevisione& o_;
  const std::array<Classe, 256>& classi_;
  Prima prima_ = Prima::Altro;
  // The run being read: its unit so far, and its measure.
  bool aperta_ = false, daTradurre_ = false;
  UnitaOriginale u_;
  uint32_t caratteri_ = 0, nelRiquadro_ = 0;  // of the line and the box being read, so far
  bool rottaInFondo_ = false;                // the run's last byte ended a line
  std::vector<uint32_t> righe_, riquadri_;    // the run's lines and boxes
};

}  // namespace

OriginaleRevisione originaleRevisione(const BloccoTesto& blocco, bool documento) {
  OriginaleRevisione o;
  TestimoneRevisione testimone(o);
  OpzioniDump opzioni;
  opzioni.righeSemplici = true;
  std::string log;
  // A dump into memory cannot fail.
  if (documento) (void)VLM2_dumpaBlocco(blocco, o.documento, log, opzioni, nullptr, &testimone);
  else VLM2_percorriDump(blocco, testimone, log, nullptr, opzioni);
  return o;
}

}  // namespace vl2dump
