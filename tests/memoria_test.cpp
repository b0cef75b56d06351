// The large buffers of a run (piattaforma/memoria.h): from the heap below
// the size that maps large pages, mapped on 2 MiB boundaries above it, and
// every buffer alive keeps its own bytes whatever is taken and given back
// around it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "inserimento/area_dati.h"
#include "piattaforma/memoria.h"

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
  // From the heap, just below and above the size that maps large pages, a
  // few MiB (across large pages) and tens of MiB; odd sizes, not multiples
  // of anything.
  const size_t dimensioni[] = {1, 4095, (256 << 10) - 1, 256 << 10, 300001, (5 << 20) + 3, 32 << 20, (40 << 20) + 5};
  std::vector<Riempito> vivi;
  vivi.reserve(3 * std::size(dimensioni));
  uint8_t segno = 1;
  for (size_t d : dimensioni) vivi.emplace_back(d, segno++);
  // Every other one given back and taken again, in another size, next to
  // the buffers still alive.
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

TEST(Memoria, ListsLaidOutInOneBlockKeepToTheirRoom) {
  // Three lists of known sizes in one block, from the heap (under a large
  // page) and mapped (over one): each starts inside the block, after the one
  // before it. The middle one then grows past its room and moves to memory
  // of its own; its neighbours, filled to their counts, keep their
  // elements, and so do a copy and the lists moved and swapped afterwards.
  for (const uint32_t k : {1u, 4u}) {
    SCOPED_TRACE(k);
    const uint32_t na = 100000 * k, nb = 70001 * k, nc = 30000 * k;
    Lista<uint32_t> a, b;
    Lista<uint64_t> c;
    const Memoria blocco = riservaInsieme(std::tie(a, b, c), {na, nb, nc});
    const uint8_t* const inizio = blocco.get();
    const auto dopo = [&](const void* p) { return static_cast<size_t>(static_cast<const uint8_t*>(p) - inizio); };
    const auto dentro = [&](const void* p) {
      return static_cast<const uint8_t*>(p) >= inizio && dopo(p) < (size_t{na} + nb + 2 * size_t{nc}) * 4 + 128;
    };
    EXPECT_EQ(dopo(a.data()), 0u);
    EXPECT_TRUE(dentro(b.data()) && dentro(c.data()));
    EXPECT_GE(dopo(b.data()), size_t{na} * 4);
    EXPECT_GE(dopo(c.data()), dopo(b.data()) + size_t{nb} * 4);
    EXPECT_EQ(dopo(c.data()) % 64, 0u);
    for (uint32_t i = 0; i < na; ++i) a.push_back(i * 5);
    for (uint64_t i = 0; i < nc; ++i) c.push_back(~i);
    for (uint32_t i = 0; i < 3 * nb; ++i) b.push_back(i ^ 0x5a5a);
    EXPECT_FALSE(dentro(b.data()));
    EXPECT_TRUE(dentro(a.data()) && dentro(c.data()));
    Lista<uint32_t> copia = a;
    EXPECT_FALSE(dentro(copia.data()));
    copia.push_back(7);
    Lista<uint64_t> spostata = std::move(c);
    Lista<uint32_t> altra;
    altra = std::move(b);
    std::swap(a, altra);
    for (uint32_t i = 0; i < na; ++i) ASSERT_EQ(altra[i], i * 5);
    for (uint32_t i = 0; i < na; ++i) ASSERT_EQ(copia[i], i * 5);
    for (uint32_t i = 0; i < 3 * nb; ++i) ASSERT_EQ(a[i], i ^ 0x5a5a);
    for (uint64_t i = 0; i < nc; ++i) ASSERT_EQ(spostata[i], ~i);
    // A list whose room is taken grows out of it like any other.
    for (uint64_t i = 0; i < 3 * nc; ++i) spostata.push_back(i);
    EXPECT_EQ(spostata[nc - 1], ~uint64_t{nc - 1});
    EXPECT_EQ(spostata.back(), 3 * nc - 1u);
  }
}

TEST(Memoria, RoomAfterTheListsIsLentAndOutgrown) {
  // A block of large pages goes on past its lists for the room asked; one
  // from the heap has none. A data area laid in the room writes there, and
  // one that grows past it moves to memory of its own with every byte, the
  // room before the area included; an area the room cannot hold takes its
  // own from the start.
  for (const uint32_t k : {1u, 40u}) {
    SCOPED_TRACE(k);
    Lista<uint32_t> a;
    Lista<uint64_t> b;
    const size_t na = 10000 * k, nb = 3000 * k, dimCoda = 300000;
    PostoLista coda{reinterpret_cast<uint8_t*>(&coda), 1};
    const Memoria blocco = riservaInsieme(std::tie(a, b), {na, nb}, dimCoda, &coda);
    const bool grande = na * 4 + nb * 8 >= (size_t{2} << 20);
    ASSERT_EQ(coda.dim, grande ? dimCoda : 0u);
    if (!grande) {
      EXPECT_EQ(coda.p, nullptr);
      continue;
    }
    EXPECT_GE(coda.p, reinterpret_cast<const uint8_t*>(b.data() + nb));
    EXPECT_EQ((coda.p - blocco.get()) % 64, 0);
    for (uint32_t i = 0; i < na; ++i) a.push_back(i);
    for (uint64_t i = 0; i < nb; ++i) b.push_back(~i);
    const size_t davanti = 1000;
    AreaDati area(davanti, dimCoda - davanti, coda);
    EXPECT_EQ(area.immagine(), coda.p);
    for (size_t i = 0; i < dimCoda; ++i) area.immagine()[i] = static_cast<uint8_t>(i * 13);
    AreaDati propria(davanti, dimCoda, coda);
    EXPECT_NE(propria.immagine(), coda.p);
    area.garantisci(3 * dimCoda);
    EXPECT_NE(area.immagine(), coda.p);
    EXPECT_GE(area.capacita(), 3 * dimCoda);
    for (size_t i = 0; i < dimCoda; ++i) ASSERT_EQ(area.immagine()[i], static_cast<uint8_t>(i * 13));
    for (uint32_t i = 0; i < na; ++i) ASSERT_EQ(a[i], i);
    for (uint64_t i = 0; i < nb; ++i) ASSERT_EQ(b[i], ~i);
  }
}

}  // namespace
}  // namespace vl2dump
