#include "insert/inserter.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

#include "common/globals.h"
#include "common/platform.h"
#include "common/result.h"
#include "datafile/bytes.h"
#include "datafile/layout.h"
#include "datafile/textblock.h"
#include "dump/elements.h"
#include "insert/encoder.h"
#include "insert/matcher.h"

int VLM2_aggiornaPtr(std::vector<uint8_t>& area) {
  if (numRef != numPtr) piattaforma::console("Riferimenti e puntatori in numero diverso O___O\n");
  // Each ptr element's own slot, and no other byte: a document where a ptr
  // was deleted or renumbered still gets every remaining pointer right.
  int riempiti = 0;
  for (const Puntatore& p : ptr) {
    const uint32_t r = ref[p.num];
    scrivi16(area.data() + p.slot, static_cast<uint16_t>(r == NESSUN_REF ? 0 : r));
    ++riempiti;
  }
  return riempiti;
}

namespace {

// Folds the CR LF pairs of n characters at t in place; returns how many are
// left.
size_t normalizza(char* const t, const size_t n) {
  size_t scritti = 0;
  size_t i = 0;
  // Eight characters at a time while they hold no CR (a word has a zero
  // byte after the xor exactly when this is set); the word is loaded before
  // it is stored, and never stored past where it was read.
  constexpr uint64_t UNI = 0x0101010101010101u;
  while (i + 8 <= n) {
    uint64_t x;
    std::memcpy(&x, t + i, 8);
    const uint64_t y = x ^ (UNI * '\r');
    if (((y - UNI) & ~y & (UNI * 0x80)) == 0) {
      std::memcpy(t + scritti, &x, 8);
      scritti += 8;
      i += 8;
      continue;
    }
    // Up to and including the first CR of the word.
    for (;; ++i) {
      if (t[i] == '\r') {
        if (!(i + 1 < n && t[i + 1] == '\n')) t[scritti++] = '\r';
        ++i;
        break;
      }
      t[scritti++] = t[i];
    }
  }
  for (; i < n; ++i) {
    if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') continue;
    t[scritti++] = t[i];
  }
  return scritti;
}

}  // namespace

void VLM2_normalizzaFineRiga(std::string& testo) { testo.resize(normalizza(testo.data(), testo.size())); }

namespace {

// The new text block in its two pieces: the stanza table and the data area.
int costruisciParti(std::string_view testo, std::vector<uint8_t>& tabella, std::vector<uint8_t>& area) {
  uint8_t conteggio[2];
  const int r = VLM2_strCompare(RADICE_INIZIO, testo, 0, conteggio);
  if (r < 0) return ESITO_VERSIONE;
  const uint32_t N = static_cast<uint32_t>(conteggio[0] << 8 | conteggio[1]);
  const uint32_t H = layout::dimIntestazione(N);

  tabella.assign(H, 0);
  scrivi32(tabella.data(), H);
  scrivi32(tabella.data() + H - 4, layout::TERMINATORE);

  // Every byte of the data area costs at least one character of the
  // document, plus at most 7 bytes of padding per stanza: room for all of it
  // at once, so the area is never moved while it grows. Likewise a ptr
  // element takes at least its template's length plus one character per
  // placeholder.
  ptr.reserve(ptr.size() + (testo.size() - static_cast<size_t>(r)) / (std::strlen(elementi[el::PTR].modello) + 3));
  area.clear();
  area.reserve(testo.size() - static_cast<size_t>(r) + 8 * static_cast<size_t>(N));
  uint32_t dimDati = 0;
  size_t pos = static_cast<size_t>(r);
  for (uint32_t i = 0; i < N; ++i) {
    dimDati = allinea8(dimDati);
    if (dimDati >= layout::LIMITE_INIZIO) {
      // The table stores start / 8 in 16 bits: this stanza cannot be placed.
      uint8_t etichetta[2];
      if (VLM2_strCompare(STANZA_INIZIO, testo, pos, etichetta) < 0) {
        piattaforma::console("g");
      } else {
        piattaforma::console(
            "La stanza %.2X%.2X inizierebbe a %u byte dall'inizio dell'area dati, oltre il limite di 524280: "
            "impossibile inserire\n",
            etichetta[0], etichetta[1], static_cast<unsigned>(dimDati));
      }
      return ESITO_FERMATO;
    }
    uint8_t* voce = tabella.data() + layout::DIM_VOCE * (i + 1);
    scrivi16(voce + 2, static_cast<uint16_t>(dimDati / layout::UNITA_INIZIO));
    const int s = VLM2_inserisciStanza(testo, pos, area, dimDati, voce);
    if (s != ESITO_OK) return s;
  }
  area.resize(dimDati);
  VLM2_aggiornaPtr(area);
  return ESITO_OK;
}

}  // namespace

int VLM2_costruisciBlocco(const std::string& testo, std::vector<uint8_t>& blocco) {
  std::vector<uint8_t> area;
  const int r = costruisciParti(testo, blocco, area);
  if (r != ESITO_OK) return r;
  blocco.insert(blocco.end(), area.begin(), area.end());
  return ESITO_OK;
}

// The buffer is left uninitialised, so that the read is the first to touch
// its memory. A text stream can deliver fewer bytes than its size (its CR LF
// pairs become single line feeds); where it already did that, folding again
// would also eat the CR of a CR CR LF and make the same document insert
// differently on the two platforms.
bool VLM2_leggiDocumento(FILE* f, Documento& doc) {
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  const long dim = std::ftell(f);
  if (dim < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  doc.byte.reset(new char[static_cast<size_t>(dim)]);
  const size_t letti = dim == 0 ? 0 : std::fread(doc.byte.get(), 1, static_cast<size_t>(dim), f);
  if (std::ferror(f)) return false;
  doc.n = piattaforma::letturaTraduceFineRiga ? letti : normalizza(doc.byte.get(), letti);
  return true;
}

int VLM2_inserisci(FILE* documento, const char* percorsoDat) {
  try {
    Documento doc;
    if (!VLM2_leggiDocumento(documento, doc)) return ESITO_LETTURA;

    std::vector<uint8_t> tabella, area;
    const int r = costruisciParti(doc.testo(), tabella, area);
    if (r != ESITO_OK) return r;

    FILE* dat = piattaforma::apriBinario(percorsoDat);
    if (!dat) return ESITO_LETTURA;
    // Taken before the read: a change while it reads shows at the rewrite.
    piattaforma::IdentitaFile letto;
    std::vector<uint8_t> immagine;
    const int s = piattaforma::identita(dat, letto) ? leggiConNuovoBlocco(dat, {tabella, area}, immagine)
                                                    : ESITO_LETTURA;
    std::fclose(dat);
    if (s != ESITO_OK) return s;
    if (!piattaforma::sostituisciFile(percorsoDat, immagine.data(), immagine.size(), letto)) return ESITO_LETTURA;
    return ESITO_OK;
  } catch (const std::bad_alloc&) {
    return ESITO_MEMORIA;
  } catch (const std::length_error&) {
    return ESITO_MEMORIA;
  }
}
