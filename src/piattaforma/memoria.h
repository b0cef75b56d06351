#pragma once
// Memory for the large buffers of a run (the document, the text block, the
// new data area with the image around it, the checks' lists), left
// uninitialised: the first write to it is the one that fills it. On Linux,
// where a virtual machine pays dearly for every 4 KiB page a process touches
// for the first time, a buffer of 256 KiB or more is laid out on 2 MiB pages
// where the kernel can give them (one fault instead of one per 4 KiB), else
// on ordinary pages as before (memoria_linux.cpp); elsewhere it is plain
// new[] (memoria_semplice.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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

// n bytes; throws std::bad_alloc when there is no memory.
Memoria memoria(size_t n);

// Called once, first thing in the program: on Linux the C library's heap,
// where every std::string and small list of a run lives, grows in one large
// step and on 2 MiB pages too (a run that reads a PO file makes tens of
// thousands of small strings). Nothing elsewhere.
void preparaMemoriaDelProcesso();

// The memory of AllocatoreGrande: n bytes, and giving them back.
uint8_t* prendi(size_t n);
void rendi(uint8_t* p, size_t n);

// The allocator of the lists of a run that grow with the document (one entry
// per element or pointer): a list of 256 KiB or more goes to memoria(), the
// smaller ones to operator new.
template <class T>
struct AllocatoreGrande {
  using value_type = T;
  AllocatoreGrande() = default;
  template <class U>
  AllocatoreGrande(const AllocatoreGrande<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return reinterpret_cast<T*>(prendi(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { rendi(reinterpret_cast<uint8_t*>(p), n * sizeof(T)); }
  template <class U>
  bool operator==(const AllocatoreGrande<U>&) const {
    return true;
  }
};
template <class T>
using Lista = std::vector<T, AllocatoreGrande<T>>;

}  // namespace vl2dump
