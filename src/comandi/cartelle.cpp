#include "comandi/cartelle.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "comandi/comandi.h"
#include "comandi/salvaguardie.h"
#include "comandi/esame_file.h"
#include "comandi/console.h"
#include "comune/testo.h"
#include "piattaforma/maiuscole.h"
#include "filedati/blocco_testo.h"
#include "piattaforma/elenco.h"
#include "piattaforma/file.h"
#include "piattaforma/percorsi.h"
#include "rapporto/rapporto.h"
#include "tipi/tipi_documento.h"
#include "verifica/raccolta.h"

namespace vl2dump {

const char* estensioneDocumento(const OpzioniDump& opzioni) { return voceTipo(opzioni.tipo).estensione; }

bool nomeDocumento(const std::string& nome) { return tipoDelNome(nome) != nullptr; }

namespace {

// A file name as Windows compares names: the letters of ASCII and the
// accented capitals of Latin-1 (U+00C0 to U+00DE, but the sign U+00D7) in
// lower case, everything else as it is. A name is UTF-8, and those capitals
// are C3 80 to C3 9E, their small letters 0x20 above.
std::string chiaveNome(std::string_view nome) {
  std::string k;
  k.reserve(nome.size());
  for (size_t i = 0; i < nome.size(); ++i) {
    const auto b = static_cast<unsigned char>(nome[i]);
    if (b >= 'A' && b <= 'Z') {
      k += static_cast<char>(b + 0x20);
    } else if (b == 0xC3 && i + 1 < nome.size()) {
      auto c = static_cast<unsigned char>(nome[++i]);
      if (c >= 0x80 && c <= 0x9E && c != 0x97) c = static_cast<unsigned char>(c + 0x20);
      k += static_cast<char>(b);
      k += static_cast<char>(c);
    } else {
      k += static_cast<char>(b);
    }
  }
  return k;
}

// The characters of a UTF-8 name, for the columns of the table.
size_t larghezza(std::string_view testo) {
  return static_cast<size_t>(
      std::count_if(testo.begin(), testo.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The documents and the data files directly in a folder, by name.
struct Elenco {
  std::vector<std::string> documenti, dati;
};

Causa elenca(const std::string& cartella, Elenco& elenco) {
  std::vector<std::string> nomi;
  if (Causa c = elencaFile(cartella, nomi)) return c;
  for (std::string& nome : nomi) {
    if (conEstensione(nome, ESTENSIONE_DATI)) elenco.dati.push_back(std::move(nome));
    else if (nomeDocumento(nome)) elenco.documenti.push_back(std::move(nome));
  }
  return {};
}

// Names in the order the progress lines and the table show them: as
// compared (without regard to case), then as written.
void ordina(std::vector<std::string>& nomi) {
  std::sort(nomi.begin(), nomi.end(), [](const std::string& a, const std::string& b) {
    const std::string ka = chiaveNome(a), kb = chiaveNome(b);
    return ka != kb ? ka < kb : a < b;
  });
}

// How bad what happened to one file is, for the exit status of the run: a
// document with errors (1), a file that was missing, doubled or could not
// be done (2).
enum class GravitaFile { Nessuna, Errori, File };

// One file of the run: one progress line, one row of the table.
struct RigaTabella {
  std::string nome;             // what the progress line and the table show
  std::string documento, dati;  // the paths of a document and its data file
  bool coppia = false;          // both exist: the front end runs on them
  bool conDocumento = false;    // a document of the folder (with its data file or not)
  bool ignorato = false;        // a .txt without data file that is no document (notes, a guide)
  CifreFile cifre;              // errori and avvisi also count what the folder run found itself
  GravitaFile gravita = GravitaFile::Nessuna;
  const char* nota = "";        // the table's last column
  PassoInserimento passo;       // -c: the two steps
  // Until every file is checked: the progress line's outcome of a file that
  // is no pair; of a pair, what its check printed, its result and its
  // problems (InSospeso).
  std::string esito;
  std::string uscita;
  Risultato risultato;
  InSospeso sospeso;
};

// A folder run: the command, its two folders as given, and what it has done.
struct CorsaCartelle {
  Comando comando;
  std::string primo, secondo;
  Console& console;
  std::vector<RigaTabella> righe;
  OpzioniRevisione opzioniRevisione;  // -c, -v: --larghezza, --righe
  // The problem lines shown so far across the documents, at most as many as
  // one document shows, and the problems left out past them.
  size_t righeMostrate = 0;
  unsigned long nonMostrati = 0, documentiNonMostrati = 0;
  Rapporto* rapporto = nullptr;  // -v --rapporto: the page for the team, filled as the run goes
  // The checks of the translation across the folder: every file's input as
  // it is checked, then every file's results.
  Revisione* revisione = nullptr;
};

// A folder run's own line about one file ("errore: manca il file dati ..."),
// or a file's failure message, on the page: at no place in that file.
void problemaDelFile(CorsaCartelle& corsa, const std::string& nome, std::string_view testo) {
  if (!corsa.rapporto) return;
  ProblemaDelRapporto q;
  q.file = nome;
  constexpr std::string_view AVVISO = "avviso: ", ERRORE = "errore: ";
  q.errore = !testo.starts_with(AVVISO);
  if (testo.starts_with(AVVISO)) testo.remove_prefix(AVVISO.size());
  else if (testo.starts_with(ERRORE)) testo.remove_prefix(ERRORE.size());
  while (!testo.empty() && testo.back() == '\n') testo.remove_suffix(1);
  q.messaggio = std::string(testo);
  corsa.rapporto->problemi.push_back(std::move(q));
}

// A document's problem lines, within what is left of the run's share: as
// within one file, a folder of many bad documents shows the first problems
// (the progress lines and the table still count them all) and then how many
// more there are.
std::string entroIlLimite(CorsaCartelle& corsa, const std::string& uscita, const CifreFile& cifre) {
  const size_t righe = static_cast<size_t>(std::count(uscita.begin(), uscita.end(), '\n'));
  if (corsa.righeMostrate + righe <= RaccoltaProblemi::MOSTRATI) {
    corsa.righeMostrate += righe;
    return uscita;
  }
  const size_t resto = RaccoltaProblemi::MOSTRATI - corsa.righeMostrate;
  size_t fine = 0;
  for (size_t k = 0; k < resto; ++k) fine = uscita.find('\n', fine) + 1;
  corsa.righeMostrate = RaccoltaProblemi::MOSTRATI;
  const unsigned long problemi = cifre.errori + cifre.avvisi;
  corsa.nonMostrati += problemi > resto ? problemi - resto : 0;
  ++corsa.documentiNonMostrati;
  return uscita.substr(0, fine);
}

// The line that closes the problem lines of a folder run that left some out.
std::string altriNonMostrati(const CorsaCartelle& corsa) {
  if (corsa.nonMostrati == 0) return {};
  return corsa.primo + ": altri " + std::to_string(corsa.nonMostrati) + " problemi non mostrati (in " +
         quanti(corsa.documentiNonMostrati, "documento", "documenti") +
         ", contati nella tabella): correggi i primi e ricontrolla\n";
}

Risultato suCartella(Esito e, const std::string& cartella, Comando comando) {
  Risultato r(e, cartella);
  r.comando = comando;
  return r;
}

// "[12/87] scena12.dat ... fatto", then what the file's run printed.
void progresso(CorsaCartelle& corsa, size_t i, size_t n, const RigaTabella& riga, const std::string& esito,
               const std::string& uscita) {
  corsa.console.scrivi("[" + std::to_string(i + 1) + "/" + std::to_string(n) + "] " + riga.nome + " ... " + esito +
                       "\n" + uscita);
}

// The outcome of a document's check, for its progress line.
std::string esitoControllo(const CifreFile& c) {
  if (c.errori == 0 && c.avvisi == 0) return "nessun problema";
  std::string s;
  if (c.errori > 0) s = quanti(c.errori, "errore", "errori");
  if (c.avvisi > 0) s += (s.empty() ? "" : ", ") + quanti(c.avvisi, "avviso", "avvisi");
  return s;
}

std::string aDestra(const std::string& testo, size_t n) {
  const size_t l = larghezza(testo);
  return l >= n ? testo : std::string(n - l, ' ') + testo;
}

std::string aSinistra(const std::string& testo, size_t n) {
  const size_t l = larghezza(testo);
  return l >= n ? testo : testo + std::string(n - l, ' ');
}

// The summary table: one row per file with its stanzas, the stanzas whose
// text differs from the data file's, its errors and warnings, the commands
// written as its document has them instead of the data file's (a column
// only when a document has any), the entries of a PO file (columns only
// when a PO file is among the documents) and a note, then the totals. "-"
// where a file gave no figure.
std::string tabella(const std::vector<RigaTabella>& righe) {
  enum Colonna { Stanze, Modificate, Errori, Avvisi, Comandi, Tradotte, Fuzzy, DaTradurre, Colonne };
  static constexpr const char* TITOLI[Colonne] = {"Stanze", "Modificate",     "Errori", "Avvisi",
                                                  "Comandi diversi", "Tradotte", "Fuzzy", "Da tradurre"};
  bool mostra[Colonne] = {true, true, true, true, false, false, false, false};
  for (const RigaTabella& r : righe) {
    mostra[Comandi] = mostra[Comandi] || r.cifre.comandiCambiati > 0;
    mostra[Tradotte] = mostra[Fuzzy] = mostra[DaTradurre] = mostra[Tradotte] || r.cifre.po;
  }
  const std::string totale = "Totale";
  size_t largoNome = std::max<size_t>(larghezza("File"), larghezza(totale));
  for (const RigaTabella& r : righe) largoNome = std::max(largoNome, larghezza(r.nome));
  auto riga = [&](const std::string& nome, const std::string (&valori)[Colonne], const char* nota) {
    std::string s = aSinistra(nome, largoNome);
    for (size_t i = 0; i < Colonne; ++i)
      if (mostra[i]) s += "  " + aDestra(valori[i], std::strlen(TITOLI[i]));
    if (*nota) s += std::string("  ") + nota;
    return s + "\n";
  };
  std::string titoli[Colonne];
  for (size_t i = 0; i < Colonne; ++i) titoli[i] = TITOLI[i];
  std::string s = riga("File", titoli, "");
  unsigned long somme[Colonne] = {};
  for (const RigaTabella& r : righe) {
    const CifreFile& c = r.cifre;
    const unsigned long numeri[Colonne] = {c.stanze,   c.modificate, c.errori,    c.avvisi,
                                           c.comandiCambiati, c.tradotte, c.daRivedere, c.daTradurre};
    std::string valori[Colonne];
    for (size_t i = 0; i < Colonne; ++i) {
      somme[i] += numeri[i];
      const bool senza = (i < Errori || i == Comandi) ? !c.lette : i >= Tradotte && !c.po;
      valori[i] = senza ? "-" : std::to_string(numeri[i]);
    }
    s += riga(r.nome, valori, r.nota);
  }
  std::string valori[Colonne];
  for (size_t i = 0; i < Colonne; ++i) valori[i] = std::to_string(somme[i]);
  return s + riga(totale, valori, "");
}

// The figures of every document the run read, added up.
CifreFile totali(const CorsaCartelle& corsa) {
  CifreFile t;
  for (const RigaTabella& r : corsa.righe)
    if (r.coppia) t.aggiungi(r.cifre);
  return t;
}

Esito esitoCorsa(const CorsaCartelle& corsa) {
  GravitaFile peggiore = GravitaFile::Nessuna;
  for (const RigaTabella& r : corsa.righe) peggiore = std::max(peggiore, r.gravita);
  switch (peggiore) {
    case GravitaFile::Nessuna:
      return Esito::CartellaRiuscita;
    case GravitaFile::Errori:
      return Esito::CartellaConErrori;
    default:
      return Esito::CartellaNonRiuscita;
  }
}

// The stanzas of a data file that has just been dumped: the size of its
// stanza table, the first word of its text block.
bool stanzeDelFile(const std::string& percorso, unsigned long& stanze) {
  Causa causa;
  const File f = apriLettura(percorso, causa);
  IntestazioneDati intestazione;
  uint32_t H = 0;
  if (!f || controllaIntestazione(f.get(), intestazione, false) || !leggiDimTabella(f.get(), intestazione, H) ||
      H < H_MINIMO)
    return false;
  stanze = stanzeDellaTabella(H);
  return true;
}

// -e: every data file of the first folder into the second, one after the
// other; a file that fails is told and the others go on.
Risultato dumpCartelle(CorsaCartelle& corsa, const OpzioniDump& opzioni) {
  const std::string& cartellaDati = corsa.primo;
  const std::string& cartellaDoc = corsa.secondo;
  const bool esisteDoc = tipoPercorso(cartellaDoc) == TipoPercorso::Cartella;
  if (esisteDoc && stessoFile(cartellaDati, cartellaDoc)) {
    Risultato r = suCartella(Esito::StessaCartella, cartellaDati, Comando::Dump);
    r.altro = cartellaDoc;
    return r;
  }
  Elenco elenco;
  if (Causa c = elenca(cartellaDati, elenco)) return {Esito::Apertura, cartellaDati, c};
  if (elenco.dati.empty())
    return suCartella(elenco.documenti.empty() ? Esito::CartellaSenzaDati : Esito::SembraCartellaDocumenti,
                      cartellaDati, Comando::Dump);
  if (!esisteDoc)
    if (Causa c = creaCartella(cartellaDoc)) return {Esito::CreazioneCartella, cartellaDoc, c};
  ordina(elenco.dati);

  // Data files whose names differ only in letter case (only a system other
  // than Windows holds them side by side) would give two documents that -c
  // and -v then refuse as one data file's: neither is dumped.
  std::map<std::string, std::vector<std::string>> perChiave;
  for (const std::string& nome : elenco.dati) perChiave[chiaveNome(senzaEstensione(nome))].push_back(nome);
  // The documents already in the folder of the documents, by name as
  // compared (read once: a game has hundreds of files).
  std::map<std::string, std::string> giaLi;
  if (esisteDoc) {
    Elenco presenti;
    if (!elenca(cartellaDoc, presenti))
      for (const std::string& nome : presenti.documenti) giaLi.emplace(chiaveNome(nome), nome);
  }

  unsigned long scritti = 0, falliti = 0;
  LogAccanto logAccanto;
  const size_t n = elenco.dati.size();
  for (size_t i = 0; i < n; ++i) {
    RigaTabella riga;
    riga.nome = elenco.dati[i];
    riga.dati = unisciPercorso(cartellaDati, riga.nome);
    const std::string base = senzaEstensione(riga.nome);
    // A document already there under another letter case is this data
    // file's (as Windows sees it): it is the one -e goes over, if at all.
    const auto stesso = giaLi.find(chiaveNome(base + estensioneDocumento(opzioni)));
    riga.documento = unisciPercorso(cartellaDoc, stesso != giaLi.end() ? stesso->second
                                                                       : base + estensioneDocumento(opzioni));
    // Another kind of document of this data file already there (a PO file
    // beside a new document, or the other way round): a second one would
    // make -c and -v refuse both.
    const std::string* altroTipo = nullptr;
    const char* notaAltroTipo = nullptr;
    for (const VoceTipo& v : tipiDocumento()) {
      if (v.tipo == opzioni.tipo) continue;
      if (const auto trovato = giaLi.find(chiaveNome(base + v.estensione)); trovato != giaLi.end() && !altroTipo) {
        altroTipo = &trovato->second;
        notaAltroTipo = v.notaGiaLi;
      }
    }
    const std::vector<std::string>& omonimi = perChiave[chiaveNome(base)];
    std::string doppio;
    const char* notaDoppio = "nome doppio";
    if (omonimi.size() > 1) {
      doppio = "errore: " + unisciPercorso(cartellaDati, omonimi[0]) + " e " + unisciPercorso(cartellaDati, omonimi[1]) +
               " sono due file dati con lo stesso nome (diverso solo per maiuscole e minuscole): tienine uno solo";
    } else if (altroTipo) {
      notaDoppio = notaAltroTipo;
      doppio = "errore: c'" + std::string("è") + " già " + unisciPercorso(cartellaDoc, *altroTipo) +
               ", un altro documento di questo file dati, e -c e -v ne vogliono uno solo: spostalo altrove, oppure "
               "scrivi i documenti in un'altra cartella";
    }
    if (!doppio.empty()) {
      ++falliti;
      riga.cifre.errori = 1;
      riga.gravita = GravitaFile::File;
      riga.nota = notaDoppio;
      progresso(corsa, i, n, riga, doppio, "");
      corsa.righe.push_back(std::move(riga));
      continue;
    }
    ConsoleInMemoria uscita;
    const Risultato r = comandoDump(riga.dati.c_str(), riga.documento.c_str(), uscita, opzioni, &logAccanto);
    if (r.ok()) {
      ++scritti;
      // A fresh dump: no stanza differs from the data file.
      riga.cifre.lette = stanzeDelFile(riga.dati, riga.cifre.stanze);
    } else {
      ++falliti;
      // An edited document or PO file: the whole folder goes into another
      // folder, not this one file under another name.
      Risultato detto = r;
      detto.esito = esitoInCartella(r.esito);
      uscita.scrivi(messaggio(detto));
      riga.cifre.errori = 1;
      riga.gravita = GravitaFile::File;
      // A document or PO file left alone on purpose: it holds a translation.
      riga.nota = traduzioneLasciata(r.esito) ? "non sostituito (già modificato)" : "non riuscito";
    }
    progresso(corsa, i, n, riga, r.ok() ? "fatto" : riga.nota, uscita.testo());
    corsa.righe.push_back(std::move(riga));
  }

  corsa.console.scrivi(tabella(corsa.righe));
  const std::string inizio = "Dump della cartella " + cartellaDati + " in " + cartellaDoc + ": " +
                             quanti(scritti, "documento scritto", "documenti scritti");
  if (falliti == 0) corsa.console.scrivi(inizio + " - Operazione riuscita\n");
  else
    corsa.console.scrivi(inizio + ", " + quanti(falliti, "file dati non estratto", "file dati non estratti") +
                         " (vedi sopra) - Operazione non riuscita\n");
  return esitoCorsa(corsa);
}

// A document and its data file, by the base name they share.
struct Coppia {
  std::vector<std::string> documenti, dati;  // names; more than one of a kind is an error
};

// The documents of the first folder and the data files of the second, paired
// by base name (as compared) in the order the run shows them; or why the two
// folders cannot be paired at all.
Risultato coppieDelleCartelle(const CorsaCartelle& corsa, bool stessa, std::map<std::string, Coppia>& coppie) {
  const Comando comando = corsa.comando;
  const std::string& cartellaDoc = corsa.primo;
  const std::string& cartellaDati = corsa.secondo;
  if (stessa && comando == Comando::Inserimento) {
    Risultato r = suCartella(Esito::StessaCartella, cartellaDoc, comando);
    r.altro = cartellaDati;
    return r;
  }
  Elenco documenti, dati;
  if (Causa c = elenca(cartellaDoc, documenti)) return {Esito::Apertura, cartellaDoc, c};
  if (Causa c = elenca(cartellaDati, dati)) return {Esito::Apertura, cartellaDati, c};
  if (documenti.documenti.empty())
    return suCartella(documenti.dati.empty() || stessa ? Esito::CartellaSenzaDocumenti : Esito::SembraCartellaDati,
                      cartellaDoc, comando);
  if (dati.dati.empty())
    return suCartella(dati.documenti.empty() || stessa ? Esito::CartellaSenzaDati : Esito::SembraCartellaDocumenti,
                      cartellaDati, comando);
  ordina(documenti.documenti);
  ordina(dati.dati);
  for (std::string& nome : documenti.documenti)
    coppie[chiaveNome(senzaEstensione(nome))].documenti.push_back(std::move(nome));
  for (std::string& nome : dati.dati) coppie[chiaveNome(senzaEstensione(nome))].dati.push_back(std::move(nome));
  return Esito::Ok;
}

// The check of a document and its data file through the front end of -v, or
// the first step of -c's (nothing written): the row's figures, its result,
// what the file's run printed, and its problems, which wait in the row for
// the checks of the translation of every file.
void controllaCoppia(CorsaCartelle& corsa, RigaTabella& riga) {
  ConsoleInMemoria uscita;
  if (corsa.comando == Comando::Inserimento) {
    riga.risultato = comandoInserimento(riga.documento.c_str(), riga.dati.c_str(), uscita, &riga.passo,
                                        corsa.opzioniRevisione, &riga.sospeso);
    riga.cifre = riga.passo.cifre;
  } else {
    riga.risultato = comandoVerifica(riga.documento.c_str(), riga.dati.c_str(), uscita, &riga.cifre, nullptr,
                                     corsa.opzioniRevisione, &riga.sospeso);
  }
  riga.uscita = uscita.testo();
  if (riga.sospeso.ingresso) riga.sospeso.numero = corsa.revisione->aggiungi(std::move(*riga.sospeso.ingresso));
  riga.sospeso.ingresso.reset();
}

// A pair once every file is checked: its problems with the warnings of the
// checks of the translation, and its outcome for the progress line.
void chiudiCoppia(CorsaCartelle& corsa, RigaTabella& riga, std::string& esito, std::string& uscitaFile) {
  riprendiFile(riga.sospeso, *corsa.revisione, riga.cifre);
  const std::string righe = riga.sospeso.problemi.righe(riga.documento);
  riga.sospeso.problemi = {};
  if (corsa.rapporto && corsa.comando == Comando::Verifica) aggiungiRigheProblemi(*corsa.rapporto, riga.documento, righe);
  std::string uscita = righe + riga.uscita;
  const Risultato& r = riga.risultato;
  switch (r.esito) {
    case Esito::Ok:
    case Esito::Verificato:
      break;
    case Esito::Rifiutato:
    case Esito::ConProblemi:
      riga.gravita = GravitaFile::Errori;
      break;
    default:
      // The file's own message, as a run on it alone gives it.
      uscita += messaggio(r);
      problemaDelFile(corsa, riga.documento, messaggio(r));
      riga.cifre.errori += 1;
      riga.gravita = GravitaFile::File;
      riga.nota = "non riuscito";
  }
  esito = riga.gravita == GravitaFile::File ? "non riuscito" : esitoControllo(riga.cifre);
  // A file's own failure is always told; its document's problems share
  // the run's limit.
  uscitaFile = riga.gravita == GravitaFile::File ? uscita : entroIlLimite(corsa, uscita, riga.cifre);
}

// One base name of the run, its row: a pair is checked; a name doubled,
// notes beside the documents, a document without its data file or a data
// file without its document get the outcome their progress line tells.
RigaTabella rigaDellaCoppia(CorsaCartelle& corsa, const Coppia& coppia) {
  const bool inserimento = corsa.comando == Comando::Inserimento;
  const std::string& cartellaDoc = corsa.primo;
  const std::string& cartellaDati = corsa.secondo;
  RigaTabella riga;
  std::string& esito = riga.esito;
  const auto doc = [&](size_t k) { return unisciPercorso(cartellaDoc, coppia.documenti[k]); };
  const auto dat = [&](size_t k) { return unisciPercorso(cartellaDati, coppia.dati[k]); };
  riga.nome = coppia.documenti.empty() ? coppia.dati[0] : coppia.documenti[0];
  riga.conDocumento = !coppia.documenti.empty();
  if (coppia.documenti.size() > 1 || coppia.dati.size() > 1) {
    // Two files that Windows could not even hold side by side (only
    // another system tells "a.txt" from "A.TXT"), or two kinds of document
    // for one data file: which one is meant is the user's to say.
    esito = coppia.documenti.size() > 1
                ? "errore: " + doc(0) + " e " + doc(1) + " sono due documenti dello stesso file dati: tienine uno solo"
                : "errore: " + dat(0) + " e " + dat(1) + " sono due file dati con lo stesso nome: tienine uno solo";
    riga.cifre.errori = 1;
    riga.gravita = GravitaFile::File;
    riga.nota = "nome doppio";
  } else if (coppia.dati.empty() && !documentoOPo(doc(0))) {
    // Notes or a guide beside the documents (the release's LEGGIMI.txt
    // sits beside the data files): not a document, so no data file is
    // missing.
    esito = "avviso: non " + std::string("è") +
            " un documento di VL2dump (né un file PO) e non ha un file dati: viene saltato";
    riga.conDocumento = false;
    riga.ignorato = true;
    riga.cifre.avvisi = 1;
    riga.nota = "ignorato";
  } else if (coppia.dati.empty()) {
    esito = "errore: manca il file dati " +
            unisciPercorso(cartellaDati, senzaEstensione(riga.nome) + ESTENSIONE_DATI) +
            ": copia lì il file .dat originale del gioco, o sposta altrove questo documento";
    riga.cifre.errori = 1;
    riga.gravita = GravitaFile::File;
    riga.nota = "manca il file dati";
  } else if (coppia.documenti.empty()) {
    esito = "avviso: nessun documento di questo file dati nella cartella " + cartellaDoc;
    if (inserimento) esito += std::string(": il file dati resta com'") + "è";
    riga.cifre.avvisi = 1;
    riga.nota = "manca il documento";
  } else {
    riga.coppia = true;
    riga.documento = doc(0);
    riga.dati = dat(0);
    controllaCoppia(corsa, riga);
  }
  return riga;
}

// A row's progress line, once every file is checked, with what its file's
// run printed.
void mostraRiga(CorsaCartelle& corsa, RigaTabella& riga, size_t i, size_t n) {
  std::string esito = std::move(riga.esito), uscitaFile;
  if (riga.coppia) chiudiCoppia(corsa, riga, esito, uscitaFile);
  else problemaDelFile(corsa, riga.nome, esito);
  riga.uscita.clear();
  progresso(corsa, i, n, riga, esito, uscitaFile);
}

// The counts of the rows that close a run.
struct Conti {
  unsigned long errori = 0, avvisi = 0, documentiVisti = 0, senzaDocumento = 0;
};

Conti conta(const CorsaCartelle& corsa) {
  Conti c;
  for (const RigaTabella& r : corsa.righe) {
    c.errori += r.cifre.errori;
    c.avvisi += r.cifre.avvisi;
    c.documentiVisti += r.conDocumento;
    c.senzaDocumento += !r.coppia && !r.ignorato && r.gravita == GravitaFile::Nessuna;
  }
  return c;
}

// -c: one data file under two names (a link), each with its document, would
// be written twice, the second time refused as changed meanwhile: half the
// game inserted. Found before anything is written; each is an error more.
void stessoFileDueNomi(CorsaCartelle& corsa, Conti& conti) {
  std::map<std::pair<uint64_t, uint64_t>, size_t> perFile;
  for (size_t k = 0; k < corsa.righe.size(); ++k) {
    RigaTabella& r = corsa.righe[k];
    if (!r.coppia) continue;
    const auto [it, nuovo] = perFile.emplace(std::make_pair(r.passo.dati.volume, r.passo.dati.numero), k);
    if (nuovo) continue;
    const RigaTabella& primo = corsa.righe[it->second];
    corsa.console.scrivi("errore: " + primo.dati + " e " + r.dati + " sono lo stesso file dati con due nomi (un collegamento fisico), con due "
                         "documenti: " + primo.documento + " e " +
                         r.documento + "; tieni un solo documento per quel file dati\n");
    r.cifre.errori += 1;
    ++conti.errori;
    r.gravita = GravitaFile::File;
    r.nota = "stesso file";
  }
}

// -v: the table and the last line, with how far the translation has come.
Esito chiudiVerifica(CorsaCartelle& corsa, bool stessa, const Conti& conti) {
  const CifreFile t = totali(corsa);
  std::string fine = tabella(corsa.righe) + rigaComandiCambiati(t.comandiCambiati, true);
  if (t.rivisto) fine += rigaConti("Testi nella cartella " + corsa.primo, t.revisione);
  corsa.console.scrivi(fine);
  std::string s = "Verifica della cartella " + corsa.primo;
  if (!stessa) s += " con i file dati di " + corsa.secondo;
  s += ": " + quanti(conti.documentiVisti, "documento", "documenti");
  // How far the translation has come, as the summary of one document says it.
  if (t.lette)
    s += formatta(", %lu %s su %lu con testo modificato", t.modificate, t.modificate == 1 ? "stanza" : "stanze",
                  t.stanze);
  if (t.po)
    s += ", voci: " + quanti(t.tradotte, "tradotta", "tradotte") +
         formatta(", %lu da rivedere (fuzzy), %lu da tradurre", t.daRivedere, t.daTradurre);
  if (conti.errori == 0 && conti.avvisi == 0) s += ", nessun problema";
  if (conti.errori > 0) s += ", " + quanti(conti.errori, "errore", "errori");
  if (conti.avvisi > 0) s += ", " + quanti(conti.avvisi, "avviso", "avvisi");
  corsa.console.scrivi(s + "\n");
  if (corsa.rapporto) {
    Rapporto& p = *corsa.rapporto;
    p.titolo = "Verifica della cartella " + corsa.primo;
    p.cartella = true;
    std::vector<std::string> rivisti;  // the files whose translation was checked
    for (const RigaTabella& r : corsa.righe) {
      p.file.push_back(fileDelRapporto(r.coppia ? r.documento : r.nome, r.cifre, r.nota));
      if (r.cifre.rivisto) rivisti.push_back(r.documento);
    }
    if (corsa.revisione && !rivisti.empty()) aggiungiRevisione(p, *corsa.revisione, rivisti);
    aggiungiRiepilogo(p, altriNonMostrati(corsa) + fine + s + "\n");
  }
  return esitoCorsa(corsa);
}

// -c, once every document passed: each new data file is made again from its
// document read again, only while both are the files checked, and written to
// its temporary file and synced: every one of them before any takes its
// place, so that a disk that fills up, or a file another program changed
// meanwhile, leaves the whole game as it was. Only the renames come last,
// which need no space. False, with the run closed, when one cannot be
// written.
bool scriviTutti(CorsaCartelle& corsa) {
  for (RigaTabella& r : corsa.righe) {
    if (!r.coppia) continue;
    r.passo.scrivi = true;
    ConsoleInMemoria giaDetto;  // the warnings, printed by the first step
    const Risultato scritto = comandoInserimento(r.documento.c_str(), r.dati.c_str(), giaDetto, &r.passo);
    if (scritto.ok()) continue;
    corsa.console.scrivi(messaggio(scritto));
    r.cifre.errori += 1;
    r.gravita = GravitaFile::File;
    r.nota = "non sostituito";
    // The temporary files written so far go, and no data file is replaced.
    for (RigaTabella& altra : corsa.righe) altra.passo.nuovo.reset();
    corsa.console.scrivi(tabella(corsa.righe));
    corsa.console.scrivi("Nessun file dati della cartella " + corsa.secondo + " " + "è" +
                         " stato modificato: " + r.dati + " non si può scrivere (vedi sopra), e gli altri "
                         "restano com'erano perché il gioco resti intero; risolvi il problema e rilancia lo "
                         "stesso comando - Operazione non riuscita\n");
    return false;
  }
  return true;
}

// -c, every new data file written: each takes its place, while its data
// file is still the one checked. One that cannot (the game holding it open)
// is told, and the others still are replaced. Then the table and the last
// line.
Esito mettiTutti(CorsaCartelle& corsa, const Conti& conti) {
  unsigned long sostituiti = 0, nonSostituiti = 0;
  std::string quali;
  for (RigaTabella& r : corsa.righe) {
    if (!r.coppia) continue;
    const Causa c = mettiSeUguale(*r.passo.nuovo, r.passo.dati);
    r.passo.nuovo.reset();
    if (!c) {
      ++sostituiti;
      r.nota = "sostituito";
      quali += (quali.empty() ? "" : ", ") + r.dati;
    } else {
      ++nonSostituiti;
      corsa.console.scrivi(messaggio(Risultato(Esito::Riscrittura, r.dati, c)));
      r.cifre.errori += 1;
      r.gravita = GravitaFile::File;
      r.nota = "non sostituito";
    }
  }
  corsa.console.scrivi(tabella(corsa.righe));
  std::string s = "Reinserimento della cartella " + corsa.primo + " in " + corsa.secondo + ": " +
                  quanti(sostituiti, "file dati sostituito", "file dati sostituiti");
  if (nonSostituiti > 0) {
    // Stopped midway: which files are the new ones, and how to finish (the
    // same command again inserts the rest, and gives the replaced ones the
    // same bytes once more).
    if (sostituiti > 0)
      corsa.console.scrivi((sostituiti == 1 ? "Sostituito solo " : "Sostituiti solo ") + quali +
                           ": quando hai risolto il problema, rilancia lo stesso comando per finire il reinserimento\n");
    else
      corsa.console.scrivi("Quando hai risolto il problema, rilancia lo stesso comando per finire il reinserimento\n");
    s += ", " + quanti(nonSostituiti, "non sostituito", "non sostituiti") + " (vedi sopra) - Operazione non riuscita";
  } else {
    // What went into the game: the entries of the PO files, and the commands
    // written as the documents have them.
    const CifreFile t = totali(corsa);
    if (t.po) corsa.console.scrivi(righeTraduzione(corsa.primo, t, true));
    corsa.console.scrivi(rigaComandiCambiati(t.comandiCambiati, true));
    if (conti.senzaDocumento > 0)
      s += ", " + std::to_string(conti.senzaDocumento) +
           (conti.senzaDocumento == 1 ? " senza documento lasciato com'era" : " senza documento lasciati com'erano");
    s += " - Operazione riuscita";
  }
  corsa.console.scrivi(s + "\n");
  return esitoCorsa(corsa);
}

// -c and -v: every document of the first folder against the data file of
// the same base name in the second. -v checks each; -c checks each without
// writing, and then, when nothing failed, writes each.
Risultato controllaCartelle(CorsaCartelle& corsa) {
  const bool inserimento = corsa.comando == Comando::Inserimento;
  const bool stessa = stessoFile(corsa.primo, corsa.secondo);
  std::map<std::string, Coppia> coppie;
  if (Risultato r = coppieDelleCartelle(corsa, stessa, coppie); !r.ok()) return r;

  // The checks of the translation learn the game's box from every data file
  // and compare translations across files: every pair is checked once, each
  // giving them its input, and the progress lines, with each file's
  // problems, come once all are.
  Revisione revisione(corsa.opzioniRevisione);
  corsa.revisione = &revisione;
  for (const auto& voce : coppie) corsa.righe.push_back(rigaDellaCoppia(corsa, voce.second));
  revisione.chiudi();
  for (size_t i = 0; i < corsa.righe.size(); ++i) mostraRiga(corsa, corsa.righe[i], i, corsa.righe.size());
  corsa.console.scrivi(altriNonMostrati(corsa));
  // The box the checks of the translation measured against.
  const CifreFile rivisti = totali(corsa);
  if (rivisti.rivisto && (!inserimento || rivisti.revisione.avvisi() > 0))
    corsa.console.scrivi(rigaLimiti(revisione));

  Conti conti = conta(corsa);
  // Notes beside the data files, and no document at all: nothing to do.
  if (conti.documentiVisti == 0) {
    corsa.console.scrivi(tabella(corsa.righe));
    return suCartella(Esito::CartellaSenzaDocumenti, corsa.primo, corsa.comando);
  }
  if (inserimento && esitoCorsa(corsa) == Esito::CartellaRiuscita) stessoFileDueNomi(corsa, conti);
  if (!inserimento) return chiudiVerifica(corsa, stessa, conti);

  // -c: all or nothing. A document with an error, a file missing or that
  // could not be read: no data file is written.
  if (const Esito controllo = esitoCorsa(corsa); controllo != Esito::CartellaRiuscita) {
    corsa.console.scrivi(tabella(corsa.righe));
    corsa.console.scrivi("Nessun file dati della cartella " + corsa.secondo + " " + "è" +
                         " stato modificato: " + quanti(conti.errori, "errore", "errori") +
                         " (vedi sopra), da correggere prima di reinserire - Operazione non riuscita\n");
    return controllo;
  }
  if (!scriviTutti(corsa)) return Esito::CartellaNonRiuscita;
  return mettiTutti(corsa, conti);
}

}  // namespace

std::string fileNellaCartella(const std::string& cartella, const std::string& nome) {
  const std::string esatto = unisciPercorso(cartella, nome);
  std::vector<std::string> nomi;
  if (tipoPercorso(esatto) != TipoPercorso::Nessuno || elencaFile(cartella, nomi)) return esatto;
  const std::string chiave = chiaveNome(nome);
  ordina(nomi);
  for (const std::string& n : nomi)
    if (chiaveNome(n) == chiave) return unisciPercorso(cartella, n);
  return esatto;
}

Risultato comandoCartelle(Comando comando, const std::string& primo, const std::string& secondo,
                          const OpzioniDump& opzioni, Console& console, Rapporto* rapporto,
                          const OpzioniRevisione& revisione) {
  return senzaMemoriaEsaurita([&] {
    CorsaCartelle corsa{comando, primo, secondo, console, {}, revisione};
    corsa.rapporto = rapporto;
    return comando == Comando::Dump ? dumpCartelle(corsa, opzioni) : controllaCartelle(corsa);
  });
}

namespace {

Risultato fileOCartelle(const RigaDiComando& riga, Console& console, Rapporto* rapporto) {
  const TipoPercorso primo = tipoPercorso(riga.primo), secondo = tipoPercorso(riga.secondo);
  if (primo == TipoPercorso::Cartella || secondo == TipoPercorso::Cartella) {
    // -e makes the folder of its documents; -c and -v need both. A missing
    // second argument named as a file (scena01.txt, scena01.dat) is a file
    // meant, not a folder to make.
    const bool mancaLaSeconda = secondo == TipoPercorso::Nessuno && primo == TipoPercorso::Cartella;
    const std::string nomeSecondo = riga.secondo;
    const bool nomeDiFile = nomeDocumento(nomeSecondo) || conEstensione(nomeSecondo, ESTENSIONE_DATI);
    if (mancaLaSeconda && riga.comando != Comando::Dump && !nomeDiFile)
      return {Esito::Apertura, riga.secondo, Motivo::CartellaMancante};
    if (primo != secondo && !(mancaLaSeconda && riga.comando == Comando::Dump && !nomeDiFile)) {
      const bool primaCartella = primo == TipoPercorso::Cartella;
      Risultato r(Esito::CartellaEFile, primaCartella ? riga.primo : riga.secondo);
      r.altro = primaCartella ? riga.secondo : riga.primo;
      r.comando = riga.comando;
      return r;
    }
    return comandoCartelle(riga.comando, riga.primo, riga.secondo, riga.opzioni, console, rapporto, riga.revisione);
  }
  switch (riga.comando) {
    case Comando::Dump:
      return comandoDump(riga.primo, riga.secondo, console, riga.opzioni);
    case Comando::Inserimento:
      return comandoInserimento(riga.primo, riga.secondo, console, nullptr, riga.revisione);
    case Comando::Verifica:
      return comandoVerifica(riga.primo, riga.secondo, console, nullptr, rapporto, riga.revisione);
    default:
      return Esito::Uso;
  }
}

}  // namespace

Risultato comandoFileOCartelle(const RigaDiComando& riga, Console& console) {
  if (riga.comando != Comando::Verifica || !riga.rapporto) return fileOCartelle(riga, console, nullptr);
  // -v --rapporto: a file in the page's place that is no page of ours is
  // refused before the check runs; the page is written once the check has
  // gone through (with problems or not), never for a run stopped earlier.
  if (Risultato c = controllaRapporto(riga.rapporto, riga.primo); !c.ok()) return c;
  return senzaMemoriaEsaurita([&] {
    Rapporto rapporto;
    const Risultato r = fileOCartelle(riga, console, &rapporto);
    switch (r.esito) {
      case Esito::Verificato:
      case Esito::ConProblemi:
      case Esito::CartellaRiuscita:
      case Esito::CartellaConErrori:
      case Esito::CartellaNonRiuscita:
        break;
      default:
        return r;
    }
    if (Risultato s = scriviRapporto(riga.rapporto, riga.primo, rapporto); !s.ok()) return s;
    console.scrivi(std::string("Rapporto per la squadra scritto in ") + riga.rapporto + ": aprilo con il browser\n");
    return r;
  });
}

}  // namespace vl2dump
