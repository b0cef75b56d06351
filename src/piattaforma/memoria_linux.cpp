#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "piattaforma/memoria.h"

#include <cstdlib>

namespace vl2dump {

namespace {

size_t dimMappata(size_t n) { return (n + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1); }

}  // namespace

void preparaMemoriaDelProcesso() {
  // The heap grows 256 MiB at a time (address space: only the pages touched
  // cost memory) and gives nothing back until the end,
  // and every block below 32 MiB comes from it (not from a mapping of its
  // own, whose pages would each fault on their first touch).
  constexpr int MIB = 1 << 20;
  constexpr size_t CRESCITA = size_t{256} << 20;
  if (mallopt(M_MMAP_THRESHOLD, 32 * MIB) != 1 || mallopt(M_TRIM_THRESHOLD, 512 * MIB) != 1) return;
  // Grow it now, in one block of the whole growth taken from the heap (no
  // mapping for it, no padding after it) and given back: the only bytes
  // the C library writes for it are the block's header, below the block,
  // and the header of what is left after it, at the growth's far end. The
  // kernel gives a large page only to a 2 MiB stretch whose page table is
  // still empty when it is first touched: a header written over a 2 MiB
  // boundary before the advice below would leave that whole stretch on
  // 4 KiB pages (one fault each).
  char* const prima = static_cast<char*>(sbrk(0));
  char* spinta = nullptr;
  if (mallopt(M_TOP_PAD, 0) == 1 && mallopt(M_MMAP_MAX, 0) == 1) {
    spinta = static_cast<char*>(std::malloc(CRESCITA));
    // (Handed to the C library through a volatile pointer, so that the
    // compiler keeps the pair.)
    char* volatile tenuta = spinta;
    std::free(tenuta);
  }
  constexpr int MMAP_MAX_DI_PARTENZA = 65536;  // the C library's own default
  if (mallopt(M_MMAP_MAX, MMAP_MAX_DI_PARTENZA) != 1 || mallopt(M_TOP_PAD, 256 * MIB) != 1) return;
  char* const dopo = static_cast<char*>(sbrk(0));
  if (!spinta || prima == reinterpret_cast<char*>(-1) || dopo == reinterpret_cast<char*>(-1) || dopo <= prima ||
      dopo - spinta < static_cast<ptrdiff_t>(CRESCITA))
    return;
  // Large pages from the first 2 MiB boundary past the block's header.
  const uintptr_t da = (reinterpret_cast<uintptr_t>(spinta) + PAGINA_GRANDE - 1) & ~(uintptr_t{PAGINA_GRANDE} - 1);
  const uintptr_t a = reinterpret_cast<uintptr_t>(dopo) & ~(uintptr_t{PAGINA_GRANDE} - 1);
  if (a <= da) return;
#ifdef MADV_HUGEPAGE
  if (madvise(reinterpret_cast<void*>(da), a - da, MADV_HUGEPAGE) != 0) return;
#endif
  // The heap's blocks are laid from where the freed block began. A block
  // kept from there (never given back; address space only, its bytes never
  // touched) leaves the run's own blocks 64 KiB of 4 KiB pages before that
  // boundary, then the large pages: a run with only a few lists and strings
  // (a dump) touches no large page of the heap, whose zeroing costs more
  // than the faults of those pages, while a run with many goes on to them
  // after 16 faults, not after a stretch as long as where the heap began
  // made it (up to 2 MiB). (A block that does not start there came from
  // elsewhere and goes back.)
  constexpr size_t SU_PAGINE_PICCOLE = size_t{64} << 10;
  // A block asked for n bytes takes n plus its size word, rounded up to 16.
  const size_t primaDelConfine = da - reinterpret_cast<uintptr_t>(spinta);
  if (primaDelConfine >= SU_PAGINE_PICCOLE + (size_t{64} << 10)) {
    const size_t riempitivo = primaDelConfine - SU_PAGINE_PICCOLE;
    char* const r = static_cast<char*>(std::malloc(riempitivo - sizeof(size_t)));
    if (r != spinta) std::free(r);
  }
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
