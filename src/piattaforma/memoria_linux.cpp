#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

// In a build with AddressSanitizer, its interface (see nascondi).
#if defined(__SANITIZE_ADDRESS__)
#define VL2DUMP_CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL2DUMP_CON_ASAN 1
#endif
#endif
#ifdef VL2DUMP_CON_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "piattaforma/memoria.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

namespace vl2dump {

namespace {

constexpr size_t PAGINA_GRANDE = size_t{2} << 20;
constexpr size_t SOGLIA_PAGINE_GRANDI = size_t{256} << 10;
// A buffer of 32 KiB or more comes from the regions below, where it shares
// its large page with the buffers laid next to it; a smaller one from the
// heap. (A list of a few thousand elements, 50 to 250 KiB, costs dozens of
// ordinary faults in the heap, and nothing in a large page that its
// neighbours touch anyway.)
constexpr size_t SOGLIA_REGIONI = size_t{32} << 10;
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
  volatile char* const spinta = static_cast<volatile char*>(std::malloc(SOGLIA_PAGINE_GRANDI));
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

namespace {

// The large buffers come from regions of address space mapped REGIONE at a
// time on 2 MiB boundaries, with large pages asked for over them, and are
// laid one after the other in them: a list of a few hundred KiB shares its
// large page with the next buffer instead of having one of its own, which
// the kernel would zero whole (2 MiB) at its first touch. A buffer given
// back stays mapped for the next one of the run (its pages already touched:
// no fault, nothing zeroed), so the memory of a run is that of its largest
// set of buffers alive at once. A buffer larger than PROPRIO has a mapping
// of its own, given back to the system when it is.
constexpr size_t REGIONE = size_t{64} << 20;
constexpr size_t PROPRIO = REGIONE / 2;
constexpr size_t GRANA = 64;  // every buffer starts on a cache line
size_t arrotonda(size_t n) {
  if (n > SIZE_MAX - (GRANA - 1)) throw std::bad_alloc();
  return (n + GRANA - 1) & ~(GRANA - 1);
}

// `dim` bytes (a multiple of 2 MiB) on a 2 MiB boundary, large pages asked for.
uint8_t* mappa(size_t dim) {
  if (dim > SIZE_MAX - PAGINA_GRANDE) throw std::bad_alloc();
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
  return p;
}

// In a build with AddressSanitizer the free stretches of the regions are
// marked unusable, and a buffer usable only for the bytes asked for: a read
// or write past its end, or after it was given back, is reported as it is
// for the heap's blocks (the region stays mapped, and would not fault).
#ifdef VL2DUMP_CON_ASAN
void nascondi(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
void mostra(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
#else
void nascondi(const void*, size_t) {}
void mostra(const void*, size_t) {}
#endif

// The free stretches of the regions, by address, none touching another.
class Regioni {
 public:
  uint8_t* prendi(size_t dim) {
    std::lock_guard<std::mutex> chiave(m_);
    for (;;) {
      // The first that fits, lowest address first: the pages touched
      // before are used again before any new one.
      for (size_t i = 0; i < liberi_.size(); ++i) {
        Libero& l = liberi_[i];
        if (l.dim < dim) continue;
        uint8_t* const p = reinterpret_cast<uint8_t*>(l.inizio);
        l.inizio += dim;
        l.dim -= dim;
        if (l.dim == 0) liberi_.erase(liberi_.begin() + static_cast<ptrdiff_t>(i));
        return p;
      }
      uint8_t* const r = mappa(REGIONE);
      nascondi(r, REGIONE);
      aggiungi(reinterpret_cast<uintptr_t>(r), REGIONE);
    }
  }
  void rendi(uint8_t* p, size_t dim) {
    std::lock_guard<std::mutex> chiave(m_);
    nascondi(p, dim);
    aggiungi(reinterpret_cast<uintptr_t>(p), dim);
  }

 private:
  struct Libero {
    uintptr_t inizio;
    size_t dim;
  };
  void aggiungi(uintptr_t inizio, size_t dim) {
    auto dopo = std::lower_bound(liberi_.begin(), liberi_.end(), inizio,
                                 [](const Libero& l, uintptr_t a) { return l.inizio < a; });
    const bool conPrima = dopo != liberi_.begin() && std::prev(dopo)->inizio + std::prev(dopo)->dim == inizio;
    const bool conDopo = dopo != liberi_.end() && inizio + dim == dopo->inizio;
    if (conPrima && conDopo) {
      std::prev(dopo)->dim += dim + dopo->dim;
      liberi_.erase(dopo);
    } else if (conPrima) {
      std::prev(dopo)->dim += dim;
    } else if (conDopo) {
      dopo->inizio = inizio;
      dopo->dim += dim;
    } else {
      liberi_.insert(dopo, Libero{inizio, dim});
    }
  }
  std::mutex m_;
  std::vector<Libero> liberi_;
};

// Never destroyed: a buffer may be given back by the destructor of a
// static object, after every other static object is gone.
Regioni& regioni() {
  static Regioni* const r = new Regioni;
  return *r;
}

}  // namespace

Memoria memoria(size_t n) {
  if (n < SOGLIA_REGIONI) return Memoria(new uint8_t[n]);
  return Memoria(prendi(n), LiberaMemoria(n));
}

void LiberaMemoria::operator()(uint8_t* p) const {
  if (mappati_ == 0) delete[] p;
  else rendi(p, mappati_);
}

uint8_t* prendi(size_t n) {
  if (n < SOGLIA_REGIONI) return static_cast<uint8_t*>(::operator new(n));
  const size_t dim = arrotonda(n);
  if (dim > PTRDIFF_MAX) throw std::bad_alloc();
  if (dim > PROPRIO) return mappa(dimMappata(dim));
  uint8_t* const p = regioni().prendi(dim);
  mostra(p, n);
  return p;
}

void rendi(uint8_t* p, size_t n) {
  if (n < SOGLIA_REGIONI) {
    ::operator delete(p);
    return;
  }
  const size_t dim = arrotonda(n);
  if (dim > PROPRIO) munmap(p, dimMappata(dim));
  else regioni().rendi(p, dim);
}

}  // namespace vl2dump
