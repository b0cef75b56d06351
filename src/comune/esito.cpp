/*
 * Turns the outcome of an operation into the text the console shows and the number the process
 * exits with. Two constant tables hold the wording, one keyed by Esito and one by Motivo, and
 * nothing here keeps state between calls. messaggio() finds the outcome's row through voce() and
 * copies its template, replacing each marker with a field of the Risultato or with text that
 * motivo(), ordine() or ordineCartelle() builds from one. statoUscita() reads the same row, so a
 * message and its exit status come from one entry. A new outcome therefore needs a row in ESITI,
 * and a new reason a row in MOTIVI.
 */
#include "comune/esito.h"

#include "comune/versione.h"

namespace vl2dump {

namespace {

// Every outcome with its exit status and its console text. In a text, "%s" is
// the file the result names, "%t" its second file, "%n" the count of errors
// ("1 errore", "3 errori"), "%m" the reason the system
// gave (": " and the reason, or nothing when there is none), "%u" the
// run's command line in the order it expects its arguments, "%v" the same
// with two folders and "%U" the usage text. Texts are UTF-8.
// The usage text: the three commands with the guide's names, what each does,
// the options, the folder runs and what a file dropped on the exe does. Its
// lines stay within 79 columns, so that a console 80 wide breaks none.
constexpr const char USO[] =
    VL2DUMP_BANNER
    " - USO:\n"
    "VL2dump -e originale.dat documento.txt\n"
    "VL2dump -v documento.txt originale.dat\n"
    "VL2dump -c documento.txt copia-dell-originale.dat\n"
    "\n"
    "-e estrae il testo del file .dat originale in un documento da tradurre;\n"
    "-v controlla il documento tradotto senza scrivere nulla: ogni problema con\n"
    "riga e colonna, poi un riepilogo;\n"
    "-c reinserisce il documento tradotto in una COPIA del file .dat originale (non\n"
    "tradotto), solo se non ha errori (prima fa gli stessi controlli di -v).\n"
    "Con --utf8 (VL2dump -e --utf8 originale.dat documento.txt) il documento\n"
    "è scritto in UTF-8 invece che in Windows-1252.\n"
    "Con --po (VL2dump -e --po originale.dat traduzione.po) scrive invece un file PO\n"
    "per i programmi di traduzione (Poedit, Weblate...); -v e -c leggono il file PO\n"
    "tradotto al posto del documento.\n"
    "Con --rapporto (VL2dump -v documento.txt originale.dat --rapporto stato.html)\n"
    "-v scrive anche una pagina HTML con lo stato della traduzione e i problemi.\n"
    "-v e -c leggono il documento in Windows-1252 (ANSI), UTF-8 o UTF-16 con BOM.\n"
    "Con --larghezza N e --righe M (VL2dump -v --larghezza 36 --righe 3 ...) -v e -c\n"
    "avvisano delle righe di oltre N caratteri e dei riquadri di oltre M righe,\n"
    "invece di ricavare i limiti dal testo originale.\n"
    "Con due cartelle (VL2dump -e originali documenti, VL2dump -v documenti\n"
    "originali, VL2dump -c documenti tradotti, dove tradotti ha una copia degli\n"
    "originali) lavora su tutti i file .dat; -c non scrive nulla se anche un solo\n"
    "documento ha errori.\n"
    "Se trascini su VL2dump.exe un file .dat, VL2dump ne estrae il testo nel .txt\n"
    "accanto; se trascini un .txt o un .po, lo controlla con il .dat accanto; se\n"
    "trascini una cartella, controlla i documenti che contiene.\n"
    "Tutte le istruzioni sono nella guida LEGGIMI.txt.\n"
    "Strumento libero per i traduttori di Velmora 2.\n"
    "\n";

// One row of the outcome table. The key is the enum value and not the position, so rows can stand
// in an order different from the enum's.
struct VoceEsito {
  Esito esito;
  // The exit status is chosen per row and is not the enum's own number: Versione is 3 as an Esito
  // but exits with 2. In the table, 0 goes with success, 1 with wrong usage or a document that has
  // errors, and 2 with an operation that could not be done.
  int stato;
  // Points to a string literal, which lives as long as the program, so a row owns nothing. An
  // empty text makes messaggio() return an empty string, while the status still counts: Verificato
  // and ConProblemi both print nothing here and differ only by 0 and 1.
  const char* testo;
};

// A marker picks a field and not a position, so a text may name %t before %s, as DocumentoSuDati
// does, or use one twice, as PoSenzaOpzione does with %s. Whoever fills the Risultato must put
// each path in the field its row expects. The leading 4 and 5 of the two write failures are typed
// into the texts and match the numbers of ScritturaDocumento and ScritturaLog, so the two must
// change together. Each %m directly follows the path it explains, because the text it expands to
// starts with a colon.
constexpr VoceEsito ESITI[] = {
    {Esito::Ok, 0, VL2DUMP_BANNER " - Operazione riuscita\n"},
    {Esito::Memoria, 2, "Errore nell'allocazione della memoria: chiudi altri programmi e riprova - Operazione non riuscita\n"},
    {Esito::Fermato, 1, ""},
    {Esito::Lettura, 2, "Impossibile leggere il file %s%m - Operazione non riuscita\n"},
    {Esito::Versione, 2, "Il file %s non è un dump di questa versione - Operazione non riuscita\n"},
    {Esito::ScritturaDocumento, 2, "4 Impossibile scrivere il file %s%m - Operazione non riuscita\n"},
    {Esito::ScritturaLog, 2, "5 Impossibile scrivere il file %s%m - Operazione non riuscita\n"},
    {Esito::Apertura, 2, "Impossibile aprire %s%m\n"},
    {Esito::Uso, 1, "%U"},
    {Esito::UsoNonEsiste, 1,
     "Non c'è nessun file o cartella %s: controlla il nome (un nome con spazi va tra virgolette)\n%U"},
    {Esito::UsoValoreOpzione, 1,
     "\"%s\" non va bene: dopo --larghezza scrivi quanti caratteri al massimo ha una riga, dopo --righe quante "
     "righe al massimo ha un riquadro, un numero intero da 1 a 999 (per esempio -v --larghezza 36 --righe 3 "
     "documento.txt originale.dat)\n%U"},
    {Esito::UsoTipoSconosciuto, 1,
     "Il file %s non è un file .dat, .txt o .po: VL2dump lavora solo su questi e sulle cartelle, come dice il "
     "promemoria qui sotto\n%U"},
    {Esito::Rifiutato, 1, "Il file dati %s non è stato modificato: %n nel documento, da correggere prima di reinserirlo\n"},
    {Esito::Verificato, 0, ""},
    {Esito::ConProblemi, 1, ""},
    {Esito::Riscrittura, 2, "Impossibile scrivere il file %s%m; il file non è stato modificato - Operazione non riuscita\n"},
    {Esito::DocumentoSuDati, 2,
     "Il documento %t è il file dati %s stesso: scrivi il documento in un altro file (%u) - Operazione non "
     "riuscita\n"},
    {Esito::DocumentoSuLog, 2,
     "Il documento %t è il log %s del file dati: scrivi il documento in un altro file (%u) - Operazione non "
     "riuscita\n"},
    {Esito::StessoFile, 2,
     "Il documento %s e il file dati %t sono lo stesso file: servono il documento e il file dati originale (%u) - "
     "Operazione non riuscita\n"},
    {Esito::SembraDocumento, 2,
     "Il file %s sembra un documento di dump, non un file dati: forse hai scambiato i due nomi; l'ordine giusto "
     "è %u - Operazione non riuscita\n"},
    {Esito::DocumentoModificato, 2,
     "Il documento %s esiste già e non è quello che il dump di %t scriverebbe ora (forse contiene la tua "
     "traduzione), quindi resta com'è: scrivi il dump in un altro file, o prima sposta o rinomina questo "
     "documento - Operazione non riuscita\n"},
    {Esito::AltroFileEsistente, 2,
     "Il file %s esiste già e non è un dump né un file PO, quindi resta com'è (il suo "
     "contenuto andrebbe perso): scrivi il dump di %t in un altro file, o prima sposta, rinomina o cancella questo file - "
     "Operazione non riuscita\n"},
    {Esito::LogEsistente, 2,
     "Il file %s, dove va il log del dump di %t, esiste già e non è un log di VL2dump, quindi resta "
     "com'è (il suo contenuto andrebbe perso): prima sposta, rinomina o cancella quel file, poi rifai il dump - "
     "Operazione non riuscita\n"},
    {Esito::DocumentoModificatoInCartella, 2,
     "Il documento %s esiste già e non è quello che il dump di %t scriverebbe ora (forse contiene la tua "
     "traduzione), quindi resta com'è: scrivi i documenti in un'altra cartella, o prima sposta o rinomina "
     "questo documento - Operazione non riuscita\n"},
    {Esito::PoModificatoInCartella, 2,
     "Il file PO %s esiste già e non è quello che VL2dump estrarrebbe ora da %t (forse contiene la tua "
     "traduzione), quindi resta com'è. Per portare una traduzione su una nuova versione del file dati usa "
     "msgmerge (vedi il LEGGIMI); altrimenti scrivi i file PO in un'altra cartella, oppure prima sposta altrove o "
     "rinomina quello esistente - Operazione non riuscita\n"},
    {Esito::SembraPo, 2,
     "Il file %s sembra un file PO, non un file dati: forse hai scambiato i due nomi; l'ordine giusto è %u - "
     "Operazione non riuscita\n"},
    {Esito::PoSenzaOpzione, 2,
     "Il file %s è un file PO, e -e senza --po scriverebbe al suo posto un documento, quindi resta com'è. "
     "Per estrarre un file PO si scrive VL2dump -e --po %t %s; per un documento scegli un altro nome (%u) - "
     "Operazione non riuscita\n"},
    {Esito::PoModificato, 2,
     "Il file PO %s esiste già e non è quello che VL2dump estrarrebbe ora da %t (forse contiene la tua "
     "traduzione), quindi resta com'è. Per portare una traduzione su una nuova versione del file dati usa "
     "msgmerge (vedi il LEGGIMI); altrimenti scrivi il file PO in un altro file, oppure prima sposta altrove o "
     "rinomina quello esistente - Operazione non riuscita\n"},
    {Esito::SembraDati, 2,
     "Il file %s sembra un file dati, non un documento di dump: forse hai scambiato i due nomi; l'ordine giusto "
     "è %u - Operazione non riuscita\n"},
    {Esito::CartellaEFile, 1,
     "%s è una cartella e %t no: VL2dump lavora su due file (%u) o su due cartelle (%v)\n"},
    {Esito::StessaCartella, 2,
     "%s e %t sono la stessa cartella: i documenti vanno in una cartella diversa da quella dei file dati (%v) - "
     "Operazione non riuscita\n"},
    {Esito::SembraCartellaDocumenti, 2,
     "La cartella %s sembra una cartella di documenti, non di file dati (ha documenti e nessun file .dat): forse hai "
     "scambiato i due nomi; l'ordine giusto è %v - Operazione non riuscita\n"},
    {Esito::SembraCartellaDati, 2,
     "La cartella %s sembra una cartella di file dati, non di documenti (ha file .dat e nessun documento): forse hai "
     "scambiato i due nomi; l'ordine giusto è %v - Operazione non riuscita\n"},
    {Esito::CartellaSenzaDati, 2,
     "Nella cartella %s non c'è nessun file .dat: indica la cartella dei file dati del gioco (%v) - Operazione "
     "non riuscita\n"},
    {Esito::CartellaSenzaDocumenti, 2,
     "Nella cartella %s non c'è nessun documento: indica la cartella dei documenti (%v) - Operazione non "
     "riuscita\n"},
    {Esito::CreazioneCartella, 2, "Impossibile creare la cartella %s%m - Operazione non riuscita\n"},
    {Esito::CartellaRiuscita, 0, ""},
    {Esito::CartellaConErrori, 1, ""},
    {Esito::CartellaNonRiuscita, 2, ""},
    {Esito::DocumentoEsistente, 2,
     "Il documento %t esiste già e resta com'è: per un nuovo dump di %s sposta altrove o rinomina il "
     "documento e riprova, oppure scegli un altro nome dal prompt dei comandi (%u) - Operazione non riuscita\n"},
    {Esito::DatiAccantoMancanti, 2,
     "Per controllare %t serve il file dati con lo stesso nome nella stessa cartella, %s, che non c'è: copia "
     "lì il file .dat originale del gioco (non tradotto) e trascina di nuovo il documento, oppure usa %u - "
     "Operazione non riuscita\n"},
    {Esito::RapportoEsistente, 2,
     "Il file %s, dove va il rapporto del controllo di %t, esiste già e non è un rapporto di VL2dump, "
     "quindi resta com'è (il suo contenuto andrebbe perso): scegli un altro nome per il rapporto (per esempio "
     "stato.html), o prima sposta, rinomina o cancella quel file - Operazione non riuscita\n"},
    {Esito::ScritturaRapporto, 2, "Impossibile scrivere il rapporto %s%m - Operazione non riuscita\n"},
};

// The reasons, after the path and a colon.
struct VoceMotivo {
  Motivo motivo;
  // Starts in lower case and ends without a full stop, because it lands in the middle of a
  // sentence, after the path and before endings such as " - Operazione non riuscita".
  const char* testo;
};

// Nessuno and DatiRotti have empty texts for different reasons: the first has nothing to say,
// while for the second motivo() appends the detail carried in the cause.
constexpr VoceMotivo MOTIVI[] = {
    {Motivo::Nessuno, ""},
    {Motivo::NonEsiste, "il file non esiste"},
    {Motivo::CartellaMancante, "la cartella non esiste"},
    {Motivo::Cartella, "è una cartella, non un file"},
    {Motivo::NonFile, "non è un file normale"},
    {Motivo::Permessi, "accesso negato, non hai il permesso di leggerlo"},
    {Motivo::CartellaProtetta, "non hai il permesso di scrivere nella sua cartella"},
    {Motivo::SolaLettura,
     "il file è in sola lettura, togli la sola lettura (clic con il tasto destro sul file, Proprietà, "
     "casella \"Sola lettura\") o usa una copia"},
    {Motivo::DiscoSolaLettura, "il disco è in sola lettura"},
    {Motivo::DiscoPieno, "il disco è pieno, libera spazio e riprova"},
    {Motivo::InUso, "il file è in uso da un altro programma, chiudilo e riprova"},
    {Motivo::InUsoOProtetto,
     "il file è in uso da un altro programma o è protetto: chiudi il gioco o l'editor che lo tiene "
     "aperto e riprova"},
    {Motivo::Cambiato, "un altro programma l'ha cambiato nel frattempo, riprova"},
    {Motivo::Utf16SenzaBom,
     "è salvato in UTF-16 senza BOM, che VL2dump non legge: salvalo come ANSI (Windows-1252) o come UTF-8 "
     "(nel Blocco note: File, Salva con nome, Codifica)"},
    {Motivo::PoUtf16,
     "è un file PO salvato in UTF-16, che VL2dump non legge: i file PO si salvano in UTF-8 (nel Blocco note: "
     "File, Salva con nome, Codifica UTF-8; Poedit li salva sempre così)"},
    {Motivo::DatiRotti, ""},
    {Motivo::Altro, "errore di sistema"},
};

// The command line of a run, in the order it takes its paths.
const char* ordine(Comando comando) {
  // The order differs between commands: -c and -v take the document first, the dump takes the data
  // file first. That is why messages about swapped names need the command of the run.
  switch (comando) {
    case Comando::Inserimento:
      return "VL2dump -c documento.txt copia-dell-originale.dat";
    case Comando::Verifica:
      return "VL2dump -v documento.txt originale.dat";
    // Covers Dump and also Uso and UnArgomento. Uso is the default of Risultato::comando, so a
    // result whose command was never set shows the -e line, even when the message is about a
    // check.
    default:
      return "VL2dump -e originale.dat documento.txt";
  }
}

// The same with two folders.
const char* ordineCartelle(Comando comando) {
  switch (comando) {
    case Comando::Inserimento:
      return "VL2dump -c documenti tradotti";
    case Comando::Verifica:
      return "VL2dump -v documenti originali";
    // The same fallback as in ordine(): a command other than -c and -v shows the folder form of
    // the dump.
    default:
      return "VL2dump -e originali documenti";
  }
}

// Builds what %m expands to, colon included. For example, DiscoPieno gives ": il disco è pieno,
// libera spazio e riprova", and Altro with the system text "X" gives ": errore di sistema (X)".
std::string motivo(const Causa& c) {
  // With no cause the colon must go too, so that "%s%m - Operazione" reads as the path followed
  // directly by the dash.
  if (!c) return {};
  std::string s = ": ";
  // The loop does not stop at a match, so a reason listed twice would be printed twice, and one
  // without a row would leave just the colon and the space.
  for (const VoceMotivo& v : MOTIVI)
    if (v.motivo == c.motivo) s += v.testo;
  // The system's own words; the detail of a broken data file is the whole
  // reason.
  if (c.motivo == Motivo::Altro && !c.sistema.empty()) s += " (" + c.sistema + ")";
  // The row added nothing for this reason, so the detail follows the colon directly, without the
  // parentheses that Altro gets.
  if (c.motivo == Motivo::DatiRotti) s += c.sistema;
  return s;
}

// Returns a reference into the constant table, valid for the whole run. The first matching row
// wins.
const VoceEsito& voce(Esito e) {
  for (const VoceEsito& v : ESITI)
    if (v.esito == e) return v;
  // Row 1 is the memory error. This is the one place that depends on a row's position, so moving
  // that row changes what an outcome without an entry would print and exit with.
  return ESITI[1];  // not reached: every outcome has its entry
}

}  // namespace

// The status depends on the outcome alone; the paths, the cause and the count of a Risultato have
// no part in it.
int statoUscita(Esito e) { return voce(e).stato; }

// Gives code outside this unit the same wording that %m produces, so a reason reads alike wherever
// it is shown.
std::string testoMotivo(const Causa& c) { return motivo(c); }

// Expands the template in one pass. With ScritturaDocumento, the file doc.txt and DiscoPieno, the
// result is "4 Impossibile scrivere il file doc.txt: il disco è pieno, libera spazio e riprova -
// Operazione non riuscita" and a line feed.
std::string messaggio(const Risultato& r) {
  const std::string testo = voce(r.esito).testo;
  std::string s;
  // The loop walks the template and not the output, so inserted text is never expanded again: a
  // file named 50%s.dat is printed as it is. Going byte by byte is sound for UTF-8, since the byte
  // of a percent sign never occurs inside a multi-byte character.
  for (size_t i = 0; i < testo.size(); ++i) {
    // A percent sign that ends the template is copied as plain text. This test also ensures that
    // the switch below has a character to read.
    if (testo[i] != '%' || i + 1 == testo.size()) {
      s += testo[i];
      continue;
    }
    // Steps onto the marker's letter, and the loop's own increment then moves past it, so neither
    // character of the marker reaches the output by itself.
    switch (testo[++i]) {
      case 's':
        s += r.file;
        break;
      case 't':
        s += r.altro;
        break;
      case 'm':
        s += motivo(r.causa);
        break;
      case 'u':
        // Depends on r.comando, which the constructors of Risultato leave at its default; the
        // caller has to set it for messages that contain %u or %v.
        s += ordine(r.comando);
        break;
      case 'v':
        s += ordineCartelle(r.comando);
        break;
      case 'U':
        // The usage text goes in whole, after the explanation in the rows that put a sentence
        // before it.
        s += USO;
        break;
      case 'n':
        // Only exactly 1 takes the singular, so a count of 0 gives "0 errori".
        s += std::to_string(r.conteggio) + (r.conteggio == 1 ? " errore" : " errori");
        break;
      default:
        // An unknown letter stays visible together with its percent sign, so a mistyped marker
        // shows up in the message instead of vanishing.
        s += '%';
        s += testo[i];
    }
  }
  return s;
}

}  // namespace vl2dump
