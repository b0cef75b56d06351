#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "piattaforma/memoria.h"

#include <cstdlib>

namespace vl2dump {

namespace {

constexpr size_t PAGINA_GRANDE = size_t{2} << 20;
size_t dimMappata(size_t n) { return (n + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1); }

}  // namespace

void preparaMemoriaDelProcesso() {
  // The heap grows 256 MiB at a time (address space: only the pages touched
  // cost memory) and gives nothing back until the end,
  // and every block below 32 MiB comes from it (not from a mapping of its
  // own, whose pages would each fault on their first touch).
  constexpr int MIB = 1 << 20;
  if (mallopt(M_MMAP_THRESHOLD, 32 * MIB) != 1 || mallopt(M_TRIM_THRESHOLD, 512 * MIB) != 1 ||
      mallopt(M_TOP_PAD, 256 * MIB) != 1)
    return;
  // Grow it now, and ask for large pages over what it grew by: the heap's
  // pages are then touched 2 MiB at a time.
  char* const prima = static_cast<char*>(sbrk(0));
  // (A block the compiler cannot leave out: it is written.)
  volatile char* const spinta = static_cast<volatile char*>(std::malloc(SOGLIA_BUFFER_GRANDE));
  if (spinta) spinta[0] = 0;
  char* const dopo = static_cast<char*>(sbrk(0));
  std::free(const_cast<char*>(spinta));
  if (prima == reinterpret_cast<char*>(-1) || dopo == reinterpret_cast<char*>(-1) || dopo <= prima) return;
  const uintptr_t da = (reinterpret_cast<uintptr_t>(prima) + PAGINA_GRANDE - 1) & ~(uintptr_t{PAGINA_GRANDE} - 1);
  const uintptr_t a = reinterpret_cast<uintptr_t>(dopo) & ~(uintptr_t{PAGINA_GRANDE} - 1);
#ifdef MADV_HUGEPAGE
  if (a > da) (void)madvise(reinterpret_cast<void*>(da), a - da, MADV_HUGEPAGE);
#endif
}

void rendiMemoriaLibera() {
  // The heap keeps what is freed (see above); this gives back every free
  // page of it at once.
  (void)malloc_trim(0);
}

Memoria memoria(size_t n) {
  if (n < SOGLIA_BUFFER_GRANDE) return Memoria(new uint8_t[n]);
  // Whole 2 MiB pages, on a 2 MiB boundary: the kernel uses a large page
  // only for an aligned 2 MiB stretch of one mapping. Pages never touched
  // cost nothing.
  const size_t dim = dimMappata(n);
  void* m = mmap(nullptr, dim + PAGINA_GRANDE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t inizio = reinterpret_cast<uintptr_t>(m);
  const uintptr_t allineato = (inizio + PAGINA_GRANDE - 1) & ~(uintptr_t{PAGINA_GRANDE} - 1);
  if (allineato > inizio) munmap(m, allineato - inizio);
  const uintptr_t fine = inizio + dim + PAGINA_GRANDE;
  if (fine > allineato + dim) munmap(reinterpret_cast<void*>(allineato + dim), fine - (allineato + dim));
  uint8_t* p = reinterpret_cast<uint8_t*>(allineato);
#ifdef MADV_HUGEPAGE
  (void)madvise(p, dim, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
#endif
  return Memoria(p, LiberaMemoria(dim));
}

void LiberaMemoria::operator()(uint8_t* p) const {
  if (mappati_ == 0) delete[] p;
  else munmap(p, mappati_);
}

uint8_t* prendi(size_t n) {
  if (n < SOGLIA_BUFFER_GRANDE) return static_cast<uint8_t*>(::operator new(n));
  return memoria(n).release();
}

void rendi(uint8_t* p, size_t n) {
  if (n < SOGLIA_BUFFER_GRANDE) {
    ::operator delete(p);
    return;
  }
  LiberaMemoria(dimMappata(n))(p);
}

}  // namespace vl2dump
