#pragma once
// Memory for the large buffers of a run (the document, the text block, the
// new data area with the image around it, the checks' lists), left
// uninitialised: the first write to it is the one that fills it. On Linux,
// where a virtual machine pays dearly for every 4 KiB page a process touches
// for the first time, a buffer of 256 KiB or more is laid out on 2 MiB pages
// where the kernel can give them (one fault instead of one per 4 KiB), else
// on ordinary pages as before (memoria_linux.cpp); elsewhere it is plain
// new[] (memoria_semplice.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vl2dump {

// Gives back a buffer of memoria().
class LiberaMemoria {
 public:
  LiberaMemoria() = default;
  explicit LiberaMemoria(size_t mappati) : mappati_(mappati) {}
  void operator()(uint8_t* p) const;

 private:
  size_t mappati_ = 0;  // bytes mapped for it; 0 for memory from new[]
};
using Memoria = std::unique_ptr<uint8_t[], LiberaMemoria>;

// a + b bytes, for a buffer: std::bad_alloc when no object can be that large
// (PTRDIFF_MAX), rather than a sum that wraps. In a 32-bit program that is
// 2 GiB, which the sizes of a large data file or document reach.
inline size_t somma(size_t a, size_t b) {
  constexpr size_t LIMITE = PTRDIFF_MAX;
  if (a > LIMITE || b > LIMITE - a) throw std::bad_alloc();
  return a + b;
}

// From this size on a buffer of memoria() is a large one: on Linux, a
// mapping of its own on 2 MiB pages; a smaller one comes from the heap.
constexpr size_t SOGLIA_BUFFER_GRANDE = size_t{256} << 10;

// A large page of the kernel's, which a large buffer is mapped in whole.
constexpr size_t PAGINA_GRANDE = size_t{2} << 20;

// n bytes; throws std::bad_alloc when there is no memory.
Memoria memoria(size_t n);

// Called once, first thing in the program: on Linux the C library's heap,
// where every std::string and small list of a run lives, grows in one large
// step and on 2 MiB pages too (a run that reads a PO file makes tens of
// thousands of small strings). Nothing elsewhere.
void preparaMemoriaDelProcesso();

// Gives the heap's free memory back to the system (Linux; nothing
// elsewhere): for a run that has just let go of much more than what follows
// needs from the heap, whose large buffers are mappings of their own.
void rendiMemoriaLibera();

// The memory of AllocatoreGrande: n bytes, and giving them back.
uint8_t* prendi(size_t n);
void rendi(uint8_t* p, size_t n);

// The room set aside for one list in a block laid out for several
// (riservaInsieme): `dim` bytes at `p`, until the list takes them.
struct PostoLista {
  uint8_t* p = nullptr;
  size_t dim = 0;
};

// n bytes in the room `posto` when it is that large (room lent by its owner,
// which must outlive their use), else in memory of its own.
struct MemoriaOPosto {
  Memoria propria;  // empty when the room is lent
  uint8_t* p = nullptr;
  MemoriaOPosto() = default;
  MemoriaOPosto(size_t n, PostoLista posto)
      : propria(n <= posto.dim ? Memoria() : memoria(n)), p(propria ? propria.get() : posto.p) {}
};

// The allocator of the lists of a run that grow with the document (one entry
// per element or pointer): a list of 256 KiB or more goes to memoria(), the
// smaller ones to operator new. A list given a place in a block of several
// (riservaInsieme) takes it at its first allocation that fits; if it ever
// outgrows it, it moves to memory of its own, and the place stays unused
// (the block is its owner's, freed with it).
template <class T>
struct AllocatoreGrande {
  using value_type = T;
  // The place goes with the list when it moves or swaps, never to a copy.
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  PostoLista posto;

  AllocatoreGrande() = default;
  explicit AllocatoreGrande(PostoLista p) : posto(p) {}
  AllocatoreGrande(const AllocatoreGrande&) = default;
  AllocatoreGrande& operator=(const AllocatoreGrande&) = default;
  AllocatoreGrande(AllocatoreGrande&& a) noexcept : posto(std::exchange(a.posto, PostoLista{})) {}
  AllocatoreGrande& operator=(AllocatoreGrande&& a) noexcept {
    posto = std::exchange(a.posto, PostoLista{});
    return *this;
  }
  template <class U>
  AllocatoreGrande(const AllocatoreGrande<U>&) {}
  AllocatoreGrande select_on_container_copy_construction() const { return {}; }

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (n * sizeof(T) <= posto.dim) {
      posto.dim = 0;
      return reinterpret_cast<T*>(posto.p);
    }
    return reinterpret_cast<T*>(prendi(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (reinterpret_cast<uint8_t*>(p) != posto.p) rendi(reinterpret_cast<uint8_t*>(p), n * sizeof(T));
  }
  template <class U>
  bool operator==(const AllocatoreGrande<U>& a) const {
    return posto.p == a.posto.p;
  }
};
template <class T>
using Lista = std::vector<T, AllocatoreGrande<T>>;

// Room for lists whose sizes are known up front, all in one block: each of
// `liste` (empty) gets room for its count in `quanti`, one after another,
// each a multiple of 64 bytes from the block's start. With many elements
// each list would be a large buffer of its own, on 2 MiB pages of its own;
// in one block they share them. A block
// smaller than one such page comes from the heap, as lists that small each
// would (a mapping of its own would take a whole page for it). The block is
// returned: its owner keeps it for as long as the lists live.
//
// A block of large pages can go on for `dimCoda` bytes more after the lists,
// given in `*coda` (64-byte aligned) for the owner to lend: room that no
// list touches, on the page where the last list ends and on pages untouched
// after it. A block from the heap has none (`*coda` empty).
template <class... T>
Memoria riservaInsieme(std::tuple<Lista<T>&...> liste, const std::array<size_t, sizeof...(T)>& quanti,
                       size_t dimCoda = 0, PostoLista* coda = nullptr) {
  constexpr size_t ALLINEA = 64;
  std::array<size_t, sizeof...(T)> dim{};
  size_t totale = 0;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((quanti[I] > SIZE_MAX / sizeof(T) ? throw std::bad_alloc() : void(),
      dim[I] = somma(quanti[I] * sizeof(T), ALLINEA - 1) & ~(ALLINEA - 1), totale = somma(totale, dim[I])),
     ...);
  }
  (std::index_sequence_for<T...>{});
  const bool piccolo = totale < PAGINA_GRANDE;
  if (coda) *coda = piccolo || dimCoda == 0 ? PostoLista{} : PostoLista{nullptr, dimCoda};
  Memoria blocco = piccolo ? Memoria(new uint8_t[totale]) : memoria(coda && coda->dim ? somma(totale, dimCoda) : totale);
  if (coda && coda->dim) coda->p = blocco.get() + totale;
  size_t pos = 0;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((std::get<I>(liste) = Lista<T>(AllocatoreGrande<T>(PostoLista{blocco.get() + pos, dim[I]})),
      std::get<I>(liste).reserve(quanti[I]), pos += dim[I]),
     ...);
  }
  (std::index_sequence_for<T...>{});
  return blocco;
}

}  // namespace vl2dump
