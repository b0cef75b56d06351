#include "tipi/tipi_documento.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "comune/testo.h"
#include "dump/dumpa.h"
#include "filedati/blocco_testo.h"
#include "formato/codifica.h"
#include "formato/indice_riferimenti.h"
#include "formato/sintassi_po.h"
#include "piattaforma/maiuscole.h"
#include "piattaforma/memoria.h"
#include "piattaforma/percorsi.h"
#include "po/esporta.h"
#include "po/importa.h"
#include "po/unita.h"
#include "po/resoconto.h"

namespace vl2dump {

namespace {

// --- How a file is recognised by its start.

// True when the stream starts with a dump document's root element, after the
// byte order mark an editor saving UTF-8 may put first. Any version counts:
// a document of another version is still a document, not a data file.
bool pareDocumento(FILE* f) {
  static constexpr char RADICE[] = "<velmoraDump";
  constexpr size_t N = sizeof RADICE - 1;
  char inizio[2 + 2 * N] = {};
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  const size_t letti = std::fread(inizio, 1, sizeof inizio, f);
  const std::string_view t(inizio, letti);
  if (conBomUtf16(t)) {
    // The root element in UTF-16, each character with a NUL before or after it.
    const size_t basso = t.starts_with(BOM_UTF16LE) ? 0 : 1;
    if (letti < 2 + 2 * N) return false;
    for (size_t i = 0; i < N; ++i)
      if (t[2 + 2 * i + basso] != RADICE[i] || t[2 + 2 * i + 1 - basso] != '\0') return false;
    return true;
  }
  const size_t bom = t.starts_with(BOM) ? BOM.size() : 0;
  return letti >= bom + N && std::memcmp(inizio + bom, RADICE, N) == 0;
}

// The first `n` bytes of a stream, as comeTesto reads them.
std::string inizioComeTesto(FILE* f, size_t n) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return {};
  // Room that nothing fills first: a document is read whole right after,
  // and most are shorter than the look.
  const auto t = std::make_unique_for_overwrite<char[]>(n);
  return comeTesto(std::string_view(t.get(), std::fread(t.get(), 1, n, f)));
}

// The first 4 KiB of a stream as comeTesto reads them, in small letters.
std::string inizioMinuscolo(FILE* f) {
  std::string t = inizioComeTesto(f, 4096);
  for (char& c : t) c = minuscolaAscii(c);
  return t;
}

// A wider look than pareDocumento's: a dump document that an editor or a
// slip changed at its start is still one. True when the first 4 KiB hold the
// root element in any letter case (after blank lines, an XML declaration, a
// comment or a slip of the fingers), saved as ASCII, UTF-8, or UTF-16 with
// or without a BOM.
bool pareDocumentoDaNonPerdere(FILE* f) { return inizioMinuscolo(f).find("<velmoradump") != std::string::npos; }

// A file a translator made from a dump document, even one whose start is
// gone (its first line deleted or pasted over): the root element, or a
// stanza's, in its first 4 KiB.
bool pareTraduzioneDocumento(FILE* f) {
  const std::string t = inizioMinuscolo(f);
  return t.find("<velmoradump") != std::string::npos || t.find("<stanza") != std::string::npos;
}

// True when the stream starts as a PO file (read up to its first 64 KiB:
// its header and first entry are there), saved as UTF-8 or (by a slip, in
// Notepad) as UTF-16.
constexpr size_t INIZIO_PO = size_t{64} << 10;
bool pareFilePoAperto(FILE* f) {
  // The first line that is no comment decides, and it nearly always ends in
  // the first 4 KiB (the same bytes that tell UTF-16 from the rest): the
  // rest is read only when it does not.
  constexpr size_t PRIMO_SGUARDO = size_t{4} << 10;
  static_assert(PRIMO_SGUARDO >= INIZIO_UTF16);
  bool decisa = false;
  const bool risposta = pareFilePo(inizioComeTesto(f, PRIMO_SGUARDO), decisa);
  return decisa ? risposta : pareFilePo(inizioComeTesto(f, INIZIO_PO));
}

// --- The writers.

Esito scriviDocumento(FILE* dati, FILE* documento, FILE* log, const ScritturaTipo& come, Causa& perche,
                      std::vector<uint8_t>& sconosciuti) {
  // The document it replaces, if any, is compared as the new one is written.
  return VLM2_dumpa(dati, documento, log, perche, sconosciuti, come.opzioni, come.esistente, come.uguale);
}

// The PO file of the data file's text, written as the dump's walk cuts its
// units, and the same log as the dump's.
Esito scriviPo(FILE* dati, FILE* documento, FILE* log, const ScritturaTipo& come, Causa& perche,
               std::vector<uint8_t>& sconosciuti) {
  BloccoTesto blocco;
  if (caricaBloccoTesto(dati, blocco, perche) != Esito::Ok) return Esito::Lettura;
  // The entries refer to the lines of the document -e writes for the same
  // data file, by the usual name: the data file's, with the dump
  // document's extension. No document text is made.
  const std::string nomeDati = nomeDi(come.origine);
  std::string testoLog;
  // The PO file it replaces, if any, is compared as the new one is written.
  if (!esportaPoInFile(blocco, nomeDati, senzaEstensione(nomeDati) + voceTipo(TipoDocumento::Documento).estensione,
                       documento, testoLog, sconosciuti, come.esistente, come.uguale))
    return Esito::ScritturaDocumento;
  errno = 0;
  if (std::fwrite(testoLog.data(), 1, testoLog.size(), log) != testoLog.size()) return Esito::ScritturaLog;
  return Esito::Ok;
}

// --- The readers.

void esaminaDocumento(EsameDelFile& c, std::string_view testo, Documento*, FILE* dat, const PreparaArea& prepara) {
  c.esame.emplace(testo);
  esamina(*c.esame, dat, prepara);
}

// The size of a PO file from which its import's memory goes back to the
// system before the checks (a few large pages of heap and more).
constexpr size_t MINIMO_PER_RENDERE = size_t{8} << 20;

// A PO file: the document its translation makes from the data file's own
// dump, checked as a document.
void esaminaPo(EsameDelFile& c, std::string_view testo, Documento* letto, FILE* dat, const PreparaArea& prepara) {
  // The data file's own Impronta, which the document is checked against, is
  // noted by the walk of the dump that makes the document: one walk of the
  // data area for both.
  DatiControllati dati = controllaDati(dat, false);
  if (dati.causa || !dati.letto) {
    // Nothing to make the document from: the run stops at the data file.
    c.esame.emplace(std::string_view{});
    c.esame->dati = std::move(dati);
    return;
  }
  // The dump's document and units, which the translation fills; its walk
  // also makes the text block's tie, the file's header checked against it.
  // What the reading keeps of the PO file is all its translation needs: the
  // file's bytes go once it is read, before the dump is made and the
  // document built and checked: the two, each a few times the data file's
  // text, are never in memory at once. The reading makes room for an entry
  // for each unit the dump can have, as its analysis pass bounds them; the
  // dump's walk then takes that pass rather than making it again.
  const ListaPuntatori analisi = puntatoriDi(dati.blocco);
  const size_t unita = unitaAlPiuDi(dati.blocco, analisi);
  const size_t dimPo = testo.size();
  c.po = traduzioneDaPo(
      testo, unita, [&dati, &analisi] { return dumpPerImporto(dati.blocco, dati.impronta, &analisi); }, {},
      [letto] {
        if (letto) *letto = Documento{};
      });
  // A large file's import let go of far more heap (its reading's lists, the
  // dump) than the checks of its document take from it: that memory goes
  // back before the checks map their own buffers, rather than staying
  // beside them. A small file's stays, for a folder run's next file.
  if (dimPo >= MINIMO_PER_RENDERE) rendiMemoriaLibera();
  c.esame.emplace(std::move(c.po->documento));
  esamina(*c.esame, std::move(dati), prepara);
}

// --- The table, in the order files are recognised: the PO file first, since
// a PO file's comments (a translator's notes) may quote the document's
// elements, which the wide look for a dump document would take for one.

constexpr VoceTipo TIPI[] = {
    {
        .tipo = TipoDocumento::Po,
        .opzione = "--po",
        .estensione = ".po",
        .pare = pareFilePoAperto,
        .pareTraduzione = pareFilePoAperto,
        .pareNellaCartella = pareFilePoAperto,
        .pareTesto = pareFilePo,
        .sembra = Esito::SembraPo,
        .modificato = Esito::PoModificato,
        .modificatoInCartella = Esito::PoModificatoInCartella,
        .sottoAltroTipo = Esito::PoSenzaOpzione,
        .inUtf16 = Motivo::PoUtf16,
        .notaGiaLi = "c'è già il .po",
        .scrivi = scriviPo,
        .esamina = esaminaPo,
        .confrontaEsistente = true,
    },
    {
        .tipo = TipoDocumento::Documento,
        .opzione = nullptr,
        .estensione = ".txt",
        .pare = pareDocumento,
        .pareTraduzione = pareTraduzioneDocumento,
        .pareNellaCartella = pareDocumentoDaNonPerdere,
        .pareTesto = nullptr,
        .sembra = Esito::SembraDocumento,
        .modificato = Esito::DocumentoModificato,
        .modificatoInCartella = Esito::DocumentoModificatoInCartella,
        .sottoAltroTipo = Esito::DocumentoModificato,
        .inUtf16 = Motivo::Nessuno,
        .notaGiaLi = "c'è già il .txt",
        .scrivi = scriviDocumento,
        .esamina = esaminaDocumento,
        .confrontaEsistente = true,
    },
};

}  // namespace

std::span<const VoceTipo> tipiDocumento() { return TIPI; }

const VoceTipo& voceTipo(TipoDocumento tipo) {
  for (const VoceTipo& v : TIPI)
    if (v.tipo == tipo) return v;
  return tipoPredefinito();  // not reached: every kind has its entry
}

const VoceTipo& tipoPredefinito() {
  for (const VoceTipo& v : TIPI)
    if (!v.opzione) return v;
  return TIPI[0];  // not reached: one kind has no option
}

const VoceTipo* tipoDellOpzione(const char* argomento) {
  for (const VoceTipo& v : TIPI)
    if (v.opzione && ugualeSenzaMaiuscole(argomento, v.opzione)) return &v;
  return nullptr;
}

const VoceTipo* tipoDelNome(const std::string& nome) {
  for (const VoceTipo& v : TIPI)
    if (conEstensione(nome, v.estensione)) return &v;
  return nullptr;
}

const VoceTipo* tipoDelFile(FILE* f) {
  for (const VoceTipo& v : TIPI)
    if (v.pare(f)) return &v;
  return nullptr;
}

const VoceTipo* traduzioneDelFile(FILE* f) {
  for (const VoceTipo& v : TIPI)
    if (v.pareTraduzione(f)) return &v;
  return nullptr;
}

bool documentoNellaCartella(FILE* f) {
  for (const VoceTipo& v : TIPI)
    if (v.pareNellaCartella(f)) return true;
  return false;
}

const VoceTipo& tipoDelTesto(std::string_view testo) {
  for (const VoceTipo& v : TIPI)
    if (v.pareTesto && v.pareTesto(testo)) return v;
  for (const VoceTipo& v : TIPI)
    if (!v.pareTesto) return v;
  return TIPI[0];  // not reached: one kind takes what no other claims
}

Esito esitoSopra(const VoceTipo& esistente, TipoDocumento nuovo) {
  return esistente.tipo == nuovo ? esistente.modificato : esistente.sottoAltroTipo;
}

Esito esitoInCartella(Esito e) {
  for (const VoceTipo& v : TIPI)
    if (e == v.modificato) return v.modificatoInCartella;
  return e;
}

bool traduzioneLasciata(Esito e) {
  for (const VoceTipo& v : TIPI)
    if (e == v.modificato || e == v.sottoAltroTipo) return true;
  return false;
}

Motivo rifiutoUtf16(std::string_view testo) {
  if (!conBomUtf16(testo) && !utf16SenzaBom(testo)) return Motivo::Nessuno;
  const std::string inizio = comeTesto(testo.substr(0, INIZIO_PO));
  for (const VoceTipo& v : TIPI)
    if (v.inUtf16 != Motivo::Nessuno && v.pareTesto && v.pareTesto(inizio)) return v.inUtf16;
  return Motivo::Nessuno;
}

std::string comeTesto(std::string_view t) {
  if (conBomUtf16(t) || utf16SenzaBom(t)) {
    size_t da = 0;
    if (conBomUtf16(t)) da = 2 + (t.starts_with(BOM_UTF16LE) ? 0 : 1);
    else da = t.size() > 1 && t[0] == '\0' ? 1 : 0;
    std::string basso;
    for (size_t i = da; i < t.size(); i += 2) basso += t[i];
    return basso;
  }
  if (t.starts_with(BOM)) t.remove_prefix(BOM.size());
  return std::string(t);
}

void esaminaFile(EsameDelFile& c, std::string_view testo, FILE* dat, const PreparaArea& prepara) {
  tipoDelTesto(testo).esamina(c, testo, nullptr, dat, prepara);
}

void esaminaFile(EsameDelFile& c, Documento& letto, FILE* dat, const PreparaArea& prepara) {
  tipoDelTesto(letto.testo()).esamina(c, letto.testo(), &letto, dat, prepara);
}

void avvisiDellaRevisione(ProblemiDelFile& p, const RevisioneFile& r) {
  for (const AvvisoRevisione& a : r.avvisi)
    p.aggiungiAvviso(a.pos, a.riga, a.colonna,
                     "avviso: " + (a.chiave.empty() ? std::string() : "voce " + a.chiave + ": ") + a.messaggio);
}

ProblemiDelFile EsameDelFile::problemi() const {
  ProblemiDelFile p = po ? problemiDelPo(*esame, *po) : problemiDelDocumento(*esame);
  if (rivisto) avvisiDellaRevisione(p, *rivisto);
  return p;
}

std::string EsameDelFile::riepilogo(const std::string& nome) const {
  AggiuntaRiepilogo a = po ? aggiuntaPo(*po) : AggiuntaRiepilogo{};
  if (rivisto) a.avvisi += rivisto->avvisi.size();
  return vl2dump::riepilogo(*esame, nome, a);
}

size_t EsameDelFile::errori() const { return po ? erroriPo(*esame, *po) : esame->errori(); }

const ConteggioVoci* EsameDelFile::voci() const { return po ? &po->voci : nullptr; }

size_t EsameDelFile::avvisi() const {
  return esame->avvisi() + (po ? aggiuntaPo(*po).avvisi : 0) + (rivisto ? rivisto->avvisi.size() : 0);
}

}  // namespace vl2dump
