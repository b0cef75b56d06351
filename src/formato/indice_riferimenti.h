#pragma once
// The pointers of a text block and, for every position, the pointers that aim
// at it: what the walk of a stanza needs to meet each ref element before its
// item (the dump writes it there, the checks note it there).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "piattaforma/memoria.h"

namespace vl2dump {

// The memory of a list of ListaPuntatori: room the caller gave, when the
// list's one request fits there, else the heap.
template <class T>
struct AllocatoreInSpazio {
  using value_type = T;
  AllocatoreInSpazio() = default;
  AllocatoreInSpazio(T* spazio, size_t n) : spazio_(spazio), n_(n) {}
  template <class U>
  AllocatoreInSpazio(const AllocatoreInSpazio<U>&) {}
  T* allocate(size_t n) { return spazio_ && n <= n_ ? spazio_ : std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) {
    if (p != spazio_) std::allocator<T>().deallocate(p, n);
  }
  bool operator==(const AllocatoreInSpazio& a) const { return spazio_ == a.spazio_; }
  // An entry a list grows by (resize) is left as it is: the analysis makes
  // room for every pointer there can be and writes each one it meets.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  // A copy of a list takes memory of its own, never the room of the first.
  AllocatoreInSpazio select_on_container_copy_construction() const { return AllocatoreInSpazio(); }

 private:
  T* spazio_ = nullptr;
  size_t n_ = 0;
};

// The pointer commands of a text block, in walking order: entry k is the
// pointer numbered k in the document.
struct ListaPuntatori {
  // Data-area offset each pointer aims at.
  std::vector<uint16_t, AllocatoreInSpazio<uint16_t>> bersagli;
  std::vector<uint8_t, AllocatoreInSpazio<uint8_t>> tipi;  // 10 or 20
  // The commands met, pointers included: for a walk after the analysis to
  // make room for its lists at once.
  size_t comandi = 0;
};

struct BloccoTesto;

// The analysis pass over one stanza, from `inizio` to `fine` (data-area
// offsets): appends its pointers to `lista` (and counts its commands there),
// and the opcodes the game does not know (12, 13, 19) to `sconosciuti`, in
// the order met, when it is given.
// It walks with the same items as the dump, so the k-th pointer met by the
// dump is entry k of the list.
void VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista,
                       std::vector<uint8_t>* sconosciuti = nullptr);

// The pointers of every stanza of a text block, in table order.
ListaPuntatori puntatoriDi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti = nullptr);
// The same with the lists in room of the caller's, `dimSpazio` bytes at
// `spazio` (64-byte aligned), when they fit there (see spazioLista): they
// take it from its front, and `spazio` and `dimSpazio` are left at the room
// after what the lists hold, 64-byte aligned (the list of targets is the
// last: what it does not use, the index can take).
ListaPuntatori puntatoriDi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti, uint8_t*& spazio,
                           size_t& dimSpazio);
// The room the lists of a data area of at most `dimArea` bytes can take
// (every four bytes a pointer).
size_t spazioLista(uint32_t dimArea);

// Finds, for a data-area offset, the pointers that aim at it (ascending
// numbers), without scanning the whole list.
class IndiceRiferimenti {
 public:
  // Targets are 16-bit offsets, so only positions below 65,536 (and below
  // the data area's size) can be aimed at. The tables go into `spazio` (4-byte
  // aligned, `dimSpazio` bytes) when they fit there, else into memory of
  // their own.
  IndiceRiferimenti(const ListaPuntatori& lista, uint32_t dimArea, uint8_t* spazio = nullptr, size_t dimSpazio = 0);
  // The most the tables take for a data area of at most `dimArea` bytes
  // (every four bytes a pointer): room enough for any index of it.
  static size_t spazioMassimo(uint32_t dimArea);
  // Pointer numbers aiming at `pos`, as a [begin, end) range.
  std::pair<const uint32_t*, const uint32_t*> a(uint32_t pos) const;
  // The same for the position at `bersaglio`, a place between bersagliDa()
  // and fineBersagli(), without searching.
  std::pair<const uint32_t*, const uint32_t*> a(const uint32_t* bersaglio) const {
    const size_t k = static_cast<size_t>(bersaglio - distinti_);
    return {numeri_ + primo_[k], numeri_ + primo_[k + 1]};
  }
  // The positions that pointers aim at, ascending, each once: from the
  // first one at or after `pos` up to fineBersagli().
  const uint32_t* bersagliDa(uint32_t pos) const;
  const uint32_t* fineBersagli() const { return distinti_ + nDistinti_; }
  // Once it is made: where the tables it keeps end in the caller's room;
  // the sort's scratch after them, and the rest of the room, are free
  // again. Null when the tables took memory of their own.
  uint8_t* dopoLeTabelle() const { return dopo_; }

 private:
  uint32_t limite_;                 // positions from here on are never aimed at
  // The tables below, each as long as the pointers, and the sort's scratch,
  // in one block: with many pointers it is a large buffer (see memoria.h),
  // touched in one large page rather than page by page.
  Memoria blocco_;
  const uint32_t* distinti_ = nullptr;  // aimed-at positions, ascending
  size_t nDistinti_ = 0;
  const uint32_t* primo_ = nullptr;   // per aimed-at position: index of its first number in numeri_, then the end
  const uint32_t* numeri_ = nullptr;  // pointer numbers sorted by target, then number
  uint8_t* dopo_ = nullptr;           // see dopoLeTabelle
};

}  // namespace vl2dump
