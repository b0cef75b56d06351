#include <sys/mman.h>

#include "piattaforma/memoria.h"

namespace vl2dump {

namespace {

constexpr size_t PAGINA_GRANDE = size_t{2} << 20;
constexpr size_t SOGLIA_PAGINE_GRANDI = size_t{256} << 10;
size_t dimMappata(size_t n) { return (n + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1); }

}  // namespace

Memoria memoria(size_t n) {
  if (n < SOGLIA_PAGINE_GRANDI) return Memoria(new uint8_t[n]);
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
  if (n < SOGLIA_PAGINE_GRANDI) return static_cast<uint8_t*>(::operator new(n));
  return memoria(n).release();
}

void rendi(uint8_t* p, size_t n) {
  if (n < SOGLIA_PAGINE_GRANDI) {
    ::operator delete(p);
    return;
  }
  LiberaMemoria(dimMappata(n))(p);
}

}  // namespace vl2dump
