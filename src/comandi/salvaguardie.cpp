#include "comandi/salvaguardie.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "dump/log.h"
#include "filedati/blocco_testo.h"
#include "filedati/disposizione.h"
#include "formato/codifica.h"
#include "formato/sintassi_po.h"
#include "inserimento/documento.h"
#include "piattaforma/file.h"
#include "piattaforma/maiuscole.h"
#include "piattaforma/sostituzione.h"
#include "tipi/tipi_documento.h"

namespace vl2dump {

namespace {

// True when the stream looks like a data file: its header words at 120 and
// 124 place a text block after the header and inside the file, long enough
// for a stanza table, and that block's first word is a stanza table size the
// block can hold (8 plus 4 per stanza). A text file cannot pass by chance:
// its bytes at 120 to 127 are letters, so the word at 124 reads as at least
// 0x20202020, and the "block" would start half a gigabyte into the file.
// A file that starts as a document of some kind is none, whatever these
// bytes say (asked after this test, which is cheaper).
bool pareDati(FILE* f) {
  IntestazioneDati intestazione;
  if (!leggiIntestazione(f, intestazione) || !intestazione.valida()) return false;
  if (intestazione.dimBlocco < H_MINIMO) return false;
  uint32_t H = 0;
  if (!leggiDimTabella(f, intestazione, H)) return false;
  return H >= H_MINIMO && H <= intestazione.dimBlocco && (H - H_MINIMO) % DIM_VOCE == 0;
}

// Asks `domanda` of the file at `percorso`, opened on its own as a byte
// stream; false when it does not open.
template <typename Domanda>
bool chiedi(const std::string& percorso, Domanda domanda) {
  Causa causa;
  const File f = apriLettura(percorso, causa);
  return f && domanda(f.get());
}

Risultato dueFile(Esito e, std::string file, std::string altro, Comando comando) {
  Risultato r(e, std::move(file));
  r.altro = std::move(altro);
  r.comando = comando;
  return r;
}

}  // namespace

Risultato apriPerDump(const char* origine, const char* destinazione, const std::string& log,
                      File& sorgente) {
  Causa causa;
  File f = apriLettura(origine, causa);
  if (!f) return {Esito::Apertura, origine, causa};
  const Comando e = Comando::Dump;
  Risultato r;
  if (const VoceTipo* tipo = tipoDelFile(f.get())) r = dueFile(tipo->sembra, origine, {}, e);
  else if (stessoFile(destinazione, origine)) r = dueFile(Esito::DocumentoSuDati, origine, destinazione, e);
  else if (stessoFile(destinazione, log)) r = dueFile(Esito::DocumentoSuLog, log, destinazione, e);
  else if (Risultato l = controllaLog(log, origine); !l.ok()) r = std::move(l);
  // A document replaces whatever file has its name: not a data file, which
  // only a slip of the fingers puts there.
  else if (chiedi(destinazione, [](FILE* d) { return pareDati(d) && !tipoDelFile(d); }))
    r = dueFile(Esito::SembraDati, destinazione, {}, e);
  if (r.ok() && std::fseek(f.get(), 0, SEEK_SET) != 0) r = {Esito::Lettura, origine, causaPosix(errno, false)};
  if (r.ok()) sorgente = std::move(f);
  return r;
}

namespace {

// Whether a document whose start is `inizio` is read with its line ends as
// they are: a PO file, which its reader takes with CR LF and a CR alone as
// line ends too (the fold is a pass over every byte, most of a 15 MB file's
// reading). Only where the start tells it for sure (any longer start of
// the same file would be a PO file too) and the look for UTF-16 without a
// BOM below says the same of its bytes folded and as they are: then nothing
// that is asked of the file's text differs.
bool poComeE(std::string_view inizio) {
  bool decisa = false;
  if (!pareFilePo(inizio, decisa) || !decisa || utf16SenzaBom(inizio)) return false;
  // That look reads the first INIZIO_UTF16 bytes: those of the fold come
  // from at most twice as many.
  std::string piegato(inizio.substr(0, 2 * INIZIO_UTF16 + 2));
  VLM2_normalizzaFineRiga(piegato);
  return !utf16SenzaBom(piegato);
}

}  // namespace

Risultato leggiDocumentoEApriDati(Comando comando, const char* percorsoDoc, const char* percorsoDat,
                                  DocumentoEDati& letti) {
  Causa causa;
  const File doc = apriLettura(percorsoDoc, causa);
  if (!doc) return {Esito::Apertura, percorsoDoc, causa};
  File dat = apriLettura(percorsoDat, causa);
  if (!dat) return {Esito::Apertura, percorsoDat, causa};
  if (stessoFile(percorsoDoc, percorsoDat))
    return dueFile(Esito::StessoFile, percorsoDoc, percorsoDat, comando);
  // The document's own stream: it is read from its start below.
  if (pareDati(doc.get()) && !tipoDelFile(doc.get())) return dueFile(Esito::SembraDati, percorsoDoc, {}, comando);
  if (const VoceTipo* tipo = tipoDelFile(dat.get())) return dueFile(tipo->sembra, percorsoDat, {}, comando);
  // The insert replaces the data file at its end: what would stop it is
  // said now, before the document is encoded (and -v says the same).
  if (comando == Comando::Inserimento)
    if (Causa c = sostituibile(percorsoDat)) return {Esito::Riscrittura, percorsoDat, c};
  if (Causa c = controllaIntestazione(dat.get(), letti.intestazione, true)) return {Esito::Lettura, percorsoDat, c};

  errno = 0;
  if (!VLM2_leggiDocumento(doc.get(), letti.documento, poComeE))
    return {Esito::Lettura, percorsoDoc, causaPosix(errno, false)};
  // A kind that is not read as UTF-16 (PO files are UTF-8), saved so, with a
  // BOM or without.
  const std::string_view letto = letti.documento.testo();
  const bool senzaBom = utf16SenzaBom(letto);  // one look at the bytes for both questions
  if (senzaBom || conBomUtf16(letto))
    if (const Motivo m = rifiutoUtf16(letto); m != Motivo::Nessuno) return {Esito::Lettura, percorsoDoc, m};
  // Saved as UTF-16 without a BOM: there is no telling its bytes for sure.
  if (senzaBom) return {Esito::Lettura, percorsoDoc, Motivo::Utf16SenzaBom};
  letti.dati = std::move(dat);
  return Esito::Ok;
}

namespace {

// The whole of a file's bytes; false when it cannot be read.
bool tuttoIlFile(const std::string& percorso, std::string& byte) {
  Causa causa;
  const File f = apriLettura(percorso, causa);
  if (!f) return false;
  char pezzo[size_t{64} << 10];
  byte.clear();
  for (;;) {
    const size_t n = std::fread(pezzo, 1, sizeof pezzo, f.get());
    byte.append(pezzo, n);
    if (n < sizeof pezzo) return !std::ferror(f.get());
  }
}

// A file's text as Windows-1252 with single line feeds and no line ends at
// its very end (an editor's final newline), whatever encoding and line ends
// it was saved with: Windows-1252, UTF-8 with or without a BOM, UTF-16 with
// or without one. False when it cannot be read, or holds a character that
// Windows-1252 lacks or a broken sequence (no dump or export has one, so
// such a file is never the same text as one).
bool testoInvariante(const std::string& percorso, std::string& testo) {
  std::string byte;
  if (!tuttoIlFile(percorso, byte)) return false;
  Conversione c;
  if (const std::optional<bool> be = utf16SenzaBomBigEndian(byte)) {
    c = daUtf16(byte, *be);
  } else {
    const Codifica codifica = rilevaCodifica(byte);
    if (codifica != Codifica::Utf16LE && codifica != Codifica::Utf16BE) VLM2_normalizzaFineRiga(byte);
    if (codifica == Codifica::Windows1252) c.testo = std::move(byte);
    else c = convertiDocumento(codifica, byte);
  }
  if (!c.problemi.empty()) return false;
  testo = std::move(c.testo);
  while (!testo.empty() && testo.back() == '\n') testo.pop_back();
  return true;
}

// The two files hold the same bytes: compared a piece at a time, without
// holding either in memory (the usual case: a dump over its own unchanged
// dump).
bool stessiByte(const std::string& a, const std::string& b) {
  Causa causa;
  const File fa = apriLettura(a, causa), fb = apriLettura(b, causa);
  if (!fa || !fb) return false;
  constexpr size_t PEZZO = size_t{64} << 10;
  const std::unique_ptr<char[]> x(new char[PEZZO]), y(new char[PEZZO]);
  for (;;) {
    const size_t n = std::fread(x.get(), 1, PEZZO, fa.get()), m = std::fread(y.get(), 1, PEZZO, fb.get());
    if (n != m || std::memcmp(x.get(), y.get(), n) != 0) return false;
    if (n < PEZZO) return !std::ferror(fa.get()) && !std::ferror(fb.get());
  }
}

// The same text, as testoInvariante reads both: a dump document saved
// again in another encoding or with other line ends, or a PO file that an
// editor saved so, loses nothing when it is replaced.
bool stessoTesto(const std::string& a, const std::string& b) {
  if (stessiByte(a, b)) return true;
  std::string x, y;
  return testoInvariante(a, x) && testoInvariante(b, y) && x == y;
}

}  // namespace

bool documentoOPo(const std::string& percorso) {
  Causa causa;
  const File f = apriLettura(percorso, causa);
  // One that cannot be read is taken for what its name says: its run tells why.
  return !f || documentoNellaCartella(f.get());
}

FileEsistente fileDaNonSostituire(const std::string& esistente, const std::string& nuovo,
                                  const IdentitaFile* identitaUguale) {
  Causa causa;
  const File f = apriLettura(esistente, causa);
  if (!f) return {causa.motivo == Motivo::NonEsiste, nullptr};
  // An empty file holds nothing to lose (Explorer's "New text document").
  if (uint64_t dim = 0; dimensioneAperto(f.get(), dim) && dim == 0) return {true, nullptr};
  if (IdentitaFile ora; identitaUguale && identita(f.get(), ora) && ora == *identitaUguale) return {true, nullptr};
  if (stessoTesto(esistente, nuovo)) return {true, nullptr};
  // What it is only chooses the words of the refusal.
  return {false, traduzioneDelFile(f.get())};
}

Risultato controllaLog(const std::string& log, const char* origine) {
  std::string testo;
  Causa causa;
  if (!apriLettura(log, causa)) return Esito::Ok;  // nothing there, or what crea() then refuses with its reason
  // A log is small; a file far larger is none.
  IdentitaFile id;
  if (!identitaPercorso(log, id) || id.dimensione == 0) return Esito::Ok;
  if (id.dimensione <= (size_t{64} << 20) && tuttoIlFile(log, testo) && logDelDump(testo)) return Esito::Ok;
  return dueFile(Esito::LogEsistente, log, origine, Comando::Dump);
}

}  // namespace vl2dump
