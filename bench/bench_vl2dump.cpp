// Times the dump of a text block and the insert of its document, in process,
// on synthetic data files (see tests/costruttore/costruttore.h). Not a test:
// run it by hand (see the README) and read the figures.
//
// Arguments of every case: data-area bytes, pointer count.
//   Dump:   bytes/s counts the data area; doc/s the document text written.
//   Insert: bytes/s counts the document text read (as stored, CR LF line
//           ends); area/s the data area rebuilt from it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/console.h"
#include "costruttore/costruttore.h"
#include "datafile/textblock.h"
#include "dump/dumper.h"
#include "insert/documento.h"
#include "insert/inserter.h"

namespace {

struct Caso {
  BloccoTesto blocco;
  std::string documento;  // the dump of the block, as the dump run stores it
  bool andataRitorno = false;  // inserting the document gives the block back
};

const Caso& caso(uint32_t dimArea, uint32_t numPuntatori) {
  static std::map<std::pair<uint32_t, uint32_t>, Caso> casi;
  auto [it, nuovo] = casi.try_emplace({dimArea, numPuntatori});
  Caso& c = it->second;
  if (!nuovo) return c;

  costruttore::OpzioniSintetiche o;
  o.dimArea = dimArea;
  o.numPuntatori = numPuntatori;
  std::vector<uint8_t> byte = costruttore::bloccoSintetico(o);
  const std::vector<uint8_t> originale = byte;
  if (analizzaBloccoTesto(std::move(byte), c.blocco) != Esito::Ok) return c;

  ConsoleMuta muta;
  std::string log;
  if (VLM2_dumpaBlocco(c.blocco, c.documento, log) != Esito::Ok) return c;

  std::string testo = c.documento;
  VLM2_normalizzaFineRiga(testo);
  std::vector<uint8_t> ricostruito;
  c.andataRitorno = VLM2_costruisciBlocco(testo, ricostruito, muta) == Esito::Ok && ricostruito == originale;
  return c;
}

void Dump(benchmark::State& st) {
  const Caso& c = caso(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  if (!c.andataRitorno) {
    st.SkipWithError("the generated block does not come back from its own document");
    return;
  }
  std::string doc, log;
  doc.reserve(c.documento.size());
  ConsoleMuta muta;
  for (auto _ : st) {
    doc.clear();
    log.clear();
    benchmark::DoNotOptimize(VLM2_dumpaBlocco(c.blocco, doc, log));
    benchmark::DoNotOptimize(doc.data());
  }
  const auto n = static_cast<int64_t>(st.iterations());
  st.SetBytesProcessed(n * c.blocco.dimArea());
  st.counters["doc/s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(doc.size()),
                                            benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

void Insert(benchmark::State& st) {
  const Caso& c = caso(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  if (!c.andataRitorno) {
    st.SkipWithError("the generated block does not come back from its own document");
    return;
  }
  std::string testo;
  std::vector<uint8_t> blocco;
  ConsoleMuta muta;
  for (auto _ : st) {
    st.PauseTiming();
    testo.assign(c.documento);  // the document as read from its file
    st.ResumeTiming();
    VLM2_normalizzaFineRiga(testo);
    benchmark::DoNotOptimize(VLM2_costruisciBlocco(testo, blocco, muta));
    benchmark::DoNotOptimize(blocco.data());
  }
  const auto n = static_cast<int64_t>(st.iterations());
  st.SetBytesProcessed(n * static_cast<int64_t>(c.documento.size()));
  st.counters["area/s"] = benchmark::Counter(static_cast<double>(n) * c.blocco.dimArea(),
                                             benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// 1x, 4x and 16x the smallest file at one pointer per 256 bytes, then the
// largest data area with ever more pointers, up to one for every number a
// document can write.
void Casi(benchmark::internal::Benchmark* b) {
  for (uint32_t area : {32768u, 131072u, costruttore::AREA_MASSIMA}) b->Args({area, area / 256});
  for (uint32_t p : {0u, 1000u, 16384u, costruttore::PUNTATORI_MASSIMI}) b->Args({costruttore::AREA_MASSIMA, p});
  b->ArgNames({"area", "ptr"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Dump)->Apply(Casi);
BENCHMARK(Insert)->Apply(Casi);

}  // namespace

BENCHMARK_MAIN();
