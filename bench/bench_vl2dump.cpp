// Times the dump of a text block and the checked insert of its document, in
// process, on synthetic data files (see tests/costruttore/costruttore.h): the
// insert is what -c runs (reading the document, every check against the data
// file, the encoding, the image), short of opening and writing the files.
// Not a test: run it by hand (see the README) and read the figures.
//
// Arguments of every case: data-area bytes, pointer count.
//   Dump:     bytes/s counts the data area; doc/s the document text written.
//   Insert:   bytes/s counts the document text read (as stored, CR LF line
//             ends); area/s the data area rebuilt from it.
//   ExportPo: what -e --po makes in memory (the dump, its units, the PO
//             text); bytes/s counts the data area, po/s the PO file written.
//   InsertPo: what -c does with a PO file whose every msgstr is filled (its
//             msgid): bytes/s counts the PO file read; area/s the data area.
//   MinoriDocumento, MinoriPo: a document or PO file with a line of "<" of
//             the given length: per_byte is the time for each byte read.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "comandi/esame_file.h"
#include "costruttore/costruttore.h"
#include "formato/sintassi_po.h"
#include "po/esporta.h"
#include "filedati/blocco_testo.h"
#include "dump/dumpa.h"
#include "inserimento/documento.h"
#include "verifica/esame.h"

using namespace vl2dump;

namespace {

// A read stream over bytes in memory, as the runs read their files.
FILE* flussoDi(const std::vector<uint8_t>& b) { return fmemopen(const_cast<uint8_t*>(b.data()), b.size(), "rb"); }
FILE* flussoDi(const std::string& s) { return fmemopen(const_cast<char*>(s.data()), s.size(), "rb"); }

// What -c does with a document (or a PO file) and a data file, short of
// the files themselves: the file read (line ends folded), checked against
// the data file and encoded, every pointer aimed, the data file image
// assembled. Returns the image's size, 0 when the file was refused; the
// image itself in `copia`, when given.
size_t inserisci(const std::string& documento, const std::vector<uint8_t>& file,
                 std::vector<uint8_t>* copia = nullptr) {
  FILE* d = flussoDi(documento);
  Documento letto;
  const bool ok = VLM2_leggiDocumento(d, letto);
  std::fclose(d);
  if (!ok) return 0;
  FILE* f = flussoDi(file);
  IntestazioneDati intestazione;
  size_t dim = 0;
  if (!controllaIntestazione(f, intestazione, true)) {
    EsameDelFile e;
    esaminaFile(e, letto.testo(), f, areaPerImmagine(intestazione));
    Esame& v = *e.esame;
    if (v.documento.dump && e.errori() == 0) {
      std::span<const uint8_t> immagine;
      if (immagineInserita(v, f, intestazione, immagine) == Esito::Ok) dim = immagine.size();
      if (copia) copia->assign(immagine.begin(), immagine.end());
    }
  }
  std::fclose(f);
  return dim;
}

struct Caso {
  std::vector<uint8_t> file;  // the data file
  BloccoTesto blocco;         // its text block
  std::string documento;      // the dump of the block, as the dump run stores it
  bool andataRitorno = false;  // inserting the document gives the data file back
  std::string po;             // its PO file, every msgstr its msgid
};

const Caso& caso(uint32_t dimArea, uint32_t numPuntatori) {
  static std::map<std::pair<uint32_t, uint32_t>, Caso> casi;
  auto [it, nuovo] = casi.try_emplace({dimArea, numPuntatori});
  Caso& c = it->second;
  if (!nuovo) return c;

  costruttore::OpzioniSintetiche o;
  o.dimArea = dimArea;
  o.numPuntatori = numPuntatori;
  c.file = costruttore::fileSintetico(o);
  Causa perche;
  FILE* f = flussoDi(c.file);
  const Esito r = caricaBloccoTesto(f, c.blocco, perche);
  std::fclose(f);
  if (r != Esito::Ok) return c;

  std::string log;
  if (VLM2_dumpaBlocco(c.blocco, c.documento, log) != Esito::Ok) return c;

  // The image must be the data file itself, byte for byte.
  std::vector<uint8_t> immagine;
  c.andataRitorno = inserisci(c.documento, c.file, &immagine) > 0 && immagine == c.file;

  FilePo esportato = leggiPo(esportaPo(c.blocco, "x.dat", "x.txt"));
  for (VocePo& v : esportato.voci)
    if (!v.intestazione()) v.msgstr = stringaPo(v.msgid.testo);
  c.po = scriviFilePo(esportato.voci);
  return c;
}

void Dump(benchmark::State& st) {
  const Caso& c = caso(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  if (!c.andataRitorno) {
    st.SkipWithError("the generated data file does not come back from its own document");
    return;
  }
  std::string doc, log;
  doc.reserve(c.documento.size());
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

// The checked insert, as -c runs it: every check of -v included.
void Insert(benchmark::State& st) {
  const Caso& c = caso(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  if (!c.andataRitorno) {
    st.SkipWithError("the generated data file does not come back from its own document");
    return;
  }
  for (auto _ : st) benchmark::DoNotOptimize(inserisci(c.documento, c.file));
  const auto n = static_cast<int64_t>(st.iterations());
  st.SetBytesProcessed(n * static_cast<int64_t>(c.documento.size()));
  st.counters["area/s"] = benchmark::Counter(static_cast<double>(n) * c.blocco.dimArea(),
                                             benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

void ExportPo(benchmark::State& st) {
  const Caso& c = caso(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  size_t scritti = 0;
  for (auto _ : st) {
    const std::string po = esportaPo(c.blocco, "x.dat", "x.txt");
    scritti = po.size();
    benchmark::DoNotOptimize(po.data());
  }
  const auto n = static_cast<int64_t>(st.iterations());
  st.SetBytesProcessed(n * c.blocco.dimArea());
  st.counters["po/s"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(scritti),
                                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

void InsertPo(benchmark::State& st) {
  const Caso& c = caso(static_cast<uint32_t>(st.range(0)), static_cast<uint32_t>(st.range(1)));
  std::vector<uint8_t> immagine;
  if (inserisci(c.po, c.file, &immagine) == 0 || immagine != c.file) {
    st.SkipWithError("the PO file of the generated data file does not go back in");
    return;
  }
  for (auto _ : st) benchmark::DoNotOptimize(inserisci(c.po, c.file));
  const auto n = static_cast<int64_t>(st.iterations());
  st.SetBytesProcessed(n * static_cast<int64_t>(c.po.size()));
  st.counters["area/s"] = benchmark::Counter(static_cast<double>(n) * c.blocco.dimArea(),
                                             benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
}

// A line of nothing but "<" (each an invalid character, never closed) in
// a text of the smallest case's document, or in one msgstr of its PO file,
// as -v and -c check it: the cost of each "<" must not grow with the line,
// so the time per byte of input (per_byte) stays flat from 16 KiB to 1 MiB.
// (In the PO file, the last entry's msgstr: the first is the header's.)
std::string conRigaDiMinori(std::string t, const std::string& dopo, size_t n) {
  const size_t p = t.rfind(dopo);
  if (p != std::string::npos) t.insert(p + dopo.size(), std::string(n, '<'));
  return t;
}

void Minori(benchmark::State& st, bool po) {
  const Caso& c = caso(32768, 128);
  const size_t n = static_cast<size_t>(st.range(0));
  const std::string testo =
      po ? conRigaDiMinori(c.po, "\nmsgstr \"", n) : conRigaDiMinori(c.documento, "\n<text>", n);
  for (auto _ : st) benchmark::DoNotOptimize(inserisci(testo, c.file));
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(testo.size()));
  st.counters["per_byte"] = benchmark::Counter(static_cast<double>(testo.size()),
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void MinoriDocumento(benchmark::State& st) { Minori(st, false); }
void MinoriPo(benchmark::State& st) { Minori(st, true); }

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
// The PO runs on the largest data area, with pointers as the game's files
// have them and with many.
BENCHMARK(ExportPo)->Args({costruttore::AREA_MASSIMA, 2047})->Args({costruttore::AREA_MASSIMA, 16384})
    ->ArgNames({"area", "ptr"})->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertPo)->Args({costruttore::AREA_MASSIMA, 2047})->Args({costruttore::AREA_MASSIMA, 16384})
    ->ArgNames({"area", "ptr"})->Unit(benchmark::kMicrosecond);

BENCHMARK(MinoriDocumento)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->ArgName("lt")->Unit(benchmark::kMillisecond);
BENCHMARK(MinoriPo)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->ArgName("lt")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
