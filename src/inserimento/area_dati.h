#pragma once
// The memory a data area is encoded into.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "piattaforma/memoria.h"

namespace vl2dump {

// A data area being encoded, in memory that is written before it is ever
// read: nothing is filled with zeros first (the encoder writes every byte,
// the padding included), so each page is touched once, by the encoder.
//
// Room before the area takes what precedes it in the data file image (the
// data file up to its text block, then the stanza table), and room after it
// the rest of the data file: the image is assembled around the area where it
// was encoded, never copied.
class AreaDati {
 public:
  AreaDati() = default;
  // `davanti` bytes of room before the area and `capacita` from its start:
  // in `posto` when it is that large (room lent by its owner, which must
  // outlive the area's use of it: room after lists on large pages already
  // touched, see riservaInsieme), else in memory of its own.
  AreaDati(size_t davanti, size_t capacita, PostoLista posto = {})
      : buf_(somma(davanti, capacita), posto), davanti_(davanti), capacita_(capacita) {}

  uint8_t* byte() { return buf_.p + davanti_; }
  const uint8_t* byte() const { return buf_.p + davanti_; }
  size_t capacita() const { return capacita_; }
  // The room before the area, then the area and the room after it.
  uint8_t* immagine() { return buf_.p; }

  // At least n bytes from the area's start. Growing moves the whole buffer,
  // the room before the area with it; a caller that sized the area for its
  // document never needs it.
  void garantisci(size_t n) {
    if (n > capacita_) cresci(n);
  }

 private:
  void cresci(size_t n) {
    const size_t doppia = somma(capacita_, capacita_);
    const size_t nuova = n > doppia ? n : doppia;
    Memoria b = memoria(somma(davanti_, nuova));
    if (buf_.p) std::memcpy(b.get(), buf_.p, davanti_ + capacita_);
    buf_.propria = std::move(b);
    buf_.p = buf_.propria.get();
    capacita_ = nuova;
  }

  MemoriaOPosto buf_;
  size_t davanti_ = 0;
  size_t capacita_ = 0;
};

}  // namespace vl2dump
