// The large buffers of a run (piattaforma/memoria.h): on Linux they are laid
// one after the other in shared regions and used again once given back, so
// every buffer alive must keep its own bytes whatever is taken and given
// back around it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "piattaforma/memoria.h"

#if defined(__SANITIZE_ADDRESS__)
#define VL2DUMP_PROVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL2DUMP_PROVA_ASAN 1
#endif
#endif
#ifdef VL2DUMP_PROVA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vl2dump {
namespace {

// A buffer filled with a pattern of its own, checked whole.
struct Riempito {
  size_t n;
  uint8_t segno;
  Memoria m;
  Riempito(size_t dim, uint8_t s) : n(dim), segno(s), m(memoria(dim)) {
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(segno + i * 7);
  }
  bool intatto() const {
    for (size_t i = 0; i < n; ++i)
      if (m[i] != static_cast<uint8_t>(segno + i * 7)) return false;
    return true;
  }
};

TEST(Memoria, BuffersKeepTheirBytesWhileOthersComeAndGo) {
  // Below the regions' threshold, just above it, a few hundred KiB, a few
  // MiB (across large pages), one as large as a region's half and one
  // larger (a mapping of its own); odd sizes, not multiples of anything.
  const size_t dimensioni[] = {1, 4095, 32 << 10, (32 << 10) + 1, 300001, (5 << 20) + 3, 32 << 20, (40 << 20) + 5};
  std::vector<Riempito> vivi;
  vivi.reserve(3 * std::size(dimensioni));
  uint8_t segno = 1;
  for (size_t d : dimensioni) vivi.emplace_back(d, segno++);
  // Every other one given back and taken again, in another size: what
  // comes back is used again, next to the buffers still alive.
  for (size_t i = 0; i < vivi.size(); i += 2) vivi[i] = Riempito(dimensioni[(i + 3) % std::size(dimensioni)], segno++);
  for (size_t d : dimensioni) vivi.emplace_back(d / 2 + 1, segno++);
  for (const Riempito& r : vivi) EXPECT_TRUE(r.intatto()) << "buffer of " << r.n << " bytes";
}

TEST(Memoria, ListsGrowPastTheirRoomAndKeepTheirElements) {
  // A list of the checks that needs more than the room it was given moves
  // to a larger buffer, its elements with it.
  Lista<uint64_t> a, b;
  a.reserve(5000);
  b.reserve(5000);
  for (uint64_t i = 0; i < 300000; ++i) {
    a.push_back(i * 3);
    b.push_back(~i);
  }
  for (uint64_t i = 0; i < 300000; ++i) {
    ASSERT_EQ(a[i], i * 3);
    ASSERT_EQ(b[i], ~i);
  }
}

#ifdef VL2DUMP_PROVA_ASAN
TEST(Memoria, WithAddressSanitizerOnlyTheBytesAskedForAreUsable) {
  // A buffer of a region: its bytes usable, the byte after them not; once
  // given back, none.
  uint8_t* const p = prendi(100001);
  EXPECT_EQ(__asan_region_is_poisoned(p, 100001), nullptr);
  EXPECT_TRUE(__asan_address_is_poisoned(p + 100001));
  rendi(p, 100001);
  EXPECT_TRUE(__asan_address_is_poisoned(p));
}
#endif

}  // namespace
}  // namespace vl2dump
