// The original's side of the checks of a translation: the data file's own
// dump, made by the dump's walk with a witness that keeps only what the
// checks read. The PO files cut the same units (po/unita.cpp) and make, for
// each, its key, its PO text and its context, which the checks never read.

#include <cstdint>

#include "dump/dumpa.h"
#include "dump/opzioni.h"
#include "formato/caratteri.h"
#include "revisione/revisione.h"

namespace vl2dump {

namespace {

// Cuts the items of the walk into units as the PO files do: a unit is a run
// of characters between two elements (a ref ends a run too) with something
// to translate. The positions the walk tells are those of the document with
// single line feeds, which is what the units are placed in.
class TestimoneRevisione final : public TestimoneDump {
 public:
  explicit TestimoneRevisione(OriginaleRevisione& o) : o_(o) {}

  void stanza(const Stanza&) override {}
  void riferimenti(const uint32_t*, const uint32_t*, const ListaPuntatori&, size_t doc) override { chiudi(doc); }
  void caratteri(const uint8_t* area, uint32_t da, uint32_t a, size_t doc) override {
    if (!aperta_) {
      aperta_ = true;
      daTradurre_ = false;
      inizio_ = doc;
    }
    const auto& tab = vl2dump::caratteri();
    bool t = false;
    for (uint32_t i = da; i < a; ++i) t |= tab[area[i]].daTradurre;
    daTradurre_ |= t;
  }
  void comando(const uint8_t*, uint32_t, const Item&, uint32_t, size_t doc) override { chiudi(doc); }
  void fineStanza(size_t doc) override { chiudi(doc); }

 private:
  void chiudi(size_t doc) {
    if (!aperta_) return;
    aperta_ = false;
    if (daTradurre_) o_.unita.push_back({inizio_, doc});
  }

  OriginaleRevisione& o_;
  bool aperta_ = false, daTradurre_ = false;
  size_t inizio_ = 0;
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
