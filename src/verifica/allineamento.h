#pragma once
// Pairing the command elements of a stanza of the document with those of the
// same stanza of the data file's dump, to tell which the translator added,
// removed or changed.
//
// The pairing is the one with the fewest differences, where a command added,
// a command removed and a command changed (the same kind of command with
// other operands) each count one: so a changed <portrait num> is one change,
// not a removal and an addition, even where the new number shows up again
// a few commands later. A command may count half (`leggero`): a ptr element
// out of its place is one problem, where a command removed and added again
// would be two, so the pairing leaves the ptr out rather than the command. What the two sides share at their start and
// at their end is paired first, one by one; the rest is paired exactly as long as it is no larger than
// LIMITE_ALLINEAMENTO_ESATTO pairs of commands (far beyond any scene of the game), and otherwise by looking up to a few
// commands ahead on either side for the next one the two share.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vl2dump {

enum class PassoAllineamento : uint8_t {
  Uguale,    // one command of each side, the same
  Cambiato,  // one command of each side, of one kind, with other operands
  Aggiunto,  // a command of the document that the data file does not have
  Tolto,     // a command of the data file that the document lacks
};

// Pairs of commands (document x data file) paired exactly.
inline constexpr uint64_t LIMITE_ALLINEAMENTO_ESATTO = uint64_t{1} << 22;

// The steps that turn the data file's commands (m of them) into the
// document's (n), in order. `uguale(i, j)` and `simile(i, j)` compare the
// document's i-th command with the data file's j-th; `leggeroDoc(i)` and
// `leggeroDati(j)` tell the commands that count half.
template <class Uguale, class Simile, class LeggeroDoc, class LeggeroDati>
std::vector<PassoAllineamento> allinea(uint32_t n, uint32_t m, Uguale uguale, Simile simile, LeggeroDoc leggeroDoc,
                                       LeggeroDati leggeroDati) {
  std::vector<PassoAllineamento> passi;
  passi.reserve(std::max(n, m) + 8);
  // What the two sides share at the start and at the end.
  uint32_t inizio = 0;
  while (inizio < n && inizio < m && uguale(inizio, inizio)) ++inizio;
  uint32_t fine = 0;
  while (fine < n - inizio && fine < m - inizio && uguale(n - 1 - fine, m - 1 - fine)) ++fine;
  passi.insert(passi.end(), inizio, PassoAllineamento::Uguale);
  const uint32_t a = n - inizio - fine, b = m - inizio - fine;  // the rest, on each side
  if (uint64_t{a + 1} * (b + 1) <= LIMITE_ALLINEAMENTO_ESATTO) {
    // costo[j] after row i: the fewest differences between the first i
    // commands of the document's rest and the first j of the data file's;
    // scelta: the last step of that pairing.
    std::vector<uint32_t> costo(b + 1), prima(b + 1);
    std::vector<PassoAllineamento> scelta(static_cast<size_t>(a + 1) * (b + 1));
    auto at = [&](uint32_t i, uint32_t j) -> PassoAllineamento& {
      return scelta[static_cast<size_t>(i) * (b + 1) + j];
    };
    // Costs in halves: 2 for a difference, 1 for a light command left out.
    std::vector<uint32_t> pesoDati(b + 1, 0);
    for (uint32_t j = 1; j <= b; ++j) pesoDati[j] = leggeroDati(inizio + j - 1) ? 1 : 2;
    costo[0] = 0;
    at(0, 0) = PassoAllineamento::Uguale;
    for (uint32_t j = 1; j <= b; ++j) {
      costo[j] = costo[j - 1] + pesoDati[j];
      at(0, j) = PassoAllineamento::Tolto;
    }
    for (uint32_t i = 1; i <= a; ++i) {
      std::swap(costo, prima);
      const uint32_t pesoDoc = leggeroDoc(inizio + i - 1) ? 1 : 2;
      costo[0] = prima[0] + pesoDoc;
      at(i, 0) = PassoAllineamento::Aggiunto;
      for (uint32_t j = 1; j <= b; ++j) {
        const uint32_t x = inizio + i - 1, y = inizio + j - 1;
        uint32_t migliore = prima[j] + pesoDoc;
        PassoAllineamento p = PassoAllineamento::Aggiunto;
        if (costo[j - 1] + pesoDati[j] < migliore) migliore = costo[j - 1] + pesoDati[j], p = PassoAllineamento::Tolto;
        if (uguale(x, y)) {
          if (prima[j - 1] <= migliore) migliore = prima[j - 1], p = PassoAllineamento::Uguale;
        } else if (simile(x, y) && prima[j - 1] + 2 <= migliore) {
          migliore = prima[j - 1] + 2, p = PassoAllineamento::Cambiato;
        }
        costo[j] = migliore;
        at(i, j) = p;
      }
    }
    std::vector<PassoAllineamento> centro;
    for (uint32_t i = a, j = b; i > 0 || j > 0;) {
      const PassoAllineamento p = at(i, j);
      centro.push_back(p);
      if (p != PassoAllineamento::Tolto) --i;
      if (p != PassoAllineamento::Aggiunto) --j;
    }
    passi.insert(passi.end(), centro.rbegin(), centro.rend());
  } else {
    // Too large to pair exactly: the next command the two sides share, up to
    // FINESTRA commands ahead on either side.
    constexpr uint32_t FINESTRA = 8;
    uint32_t i = inizio, j = inizio;
    const uint32_t fi = inizio + a, fj = inizio + b;
    while (i < fi && j < fj) {
      if (uguale(i, j)) {
        passi.push_back(PassoAllineamento::Uguale);
        ++i, ++j;
        continue;
      }
      uint32_t k = 1;
      for (; k <= FINESTRA; ++k) {
        if (j + k < fj && uguale(i, j + k)) {
          passi.insert(passi.end(), k, PassoAllineamento::Tolto);
          j += k;
          break;
        }
        if (i + k < fi && uguale(i + k, j)) {
          passi.insert(passi.end(), k, PassoAllineamento::Aggiunto);
          i += k;
          break;
        }
      }
      if (k <= FINESTRA) continue;
      if (simile(i, j)) {
        passi.push_back(PassoAllineamento::Cambiato);
      } else {
        passi.push_back(PassoAllineamento::Tolto);
        passi.push_back(PassoAllineamento::Aggiunto);
      }
      ++i, ++j;
    }
    passi.insert(passi.end(), fj - j, PassoAllineamento::Tolto);
    passi.insert(passi.end(), fi - i, PassoAllineamento::Aggiunto);
  }
  passi.insert(passi.end(), fine, PassoAllineamento::Uguale);
  return passi;
}

}  // namespace vl2dump
