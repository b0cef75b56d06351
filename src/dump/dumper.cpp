#include "dump/dumper.h"

#include <new>

#include "common/globals.h"
#include "common/platform.h"
#include "common/result.h"
#include "datafile/bytes.h"
#include "datafile/layout.h"
#include "dump/elements.h"
#include "dump/table.h"

namespace {

constexpr int CARATTERE = -1;  // an item written through the character table

// The element of the opcode for commands that have only one.
struct PerOpcode {
  int8_t elemento[256];
  PerOpcode() {
    for (auto& e : elemento) e = CARATTERE;
    for (int i = el::OP04; i <= el::OP1E; ++i) {
      const Elemento& e = elementi[i];
      if (e.nCodice == 1 && e.codice[0] != 0x1D) elemento[e.codice[0]] = static_cast<int8_t>(i);
    }
  }
};
const PerOpcode perOpcode;

// What starts at offset a of the data area: an element index, or CARATTERE.
// Commands are recognised by their opcode and, for 03, 17 and 1D, by their
// first operand bytes.
int riconosci(const uint8_t* area, uint32_t dimArea, uint32_t a) {
  const uint8_t op = area[a];
  const uint32_t resto = dimArea - a;  // bytes from a to the data area's end
  switch (op) {
    case 0x03:
      if (resto < 2) return CARATTERE;
      return tipoPuntatore(area[a + 1]) ? el::PTR : el::OP03;
    case 0x17:
      if (resto < 2) return CARATTERE;
      for (int i : {el::TEXT_FINE, el::TEXT, el::UNK, el::SELECTION, el::ITEM})
        if (area[a + 1] == elementi[i].codice[1]) return i;
      return CARATTERE;  // 17 on its own: {17}, the next byte starts the next item
    case 0x1D:
      if (resto < 2) return CARATTERE;
      if (area[a + 1] != 0xFF) return el::OP1D_3;
      if (resto < 3) return CARATTERE;
      return area[a + 2] == 0x0F ? el::PAUSE : el::OP1D_2;
    default:
      return perOpcode.elemento[op];
  }
}

// Walks the items of one stanza in order, calling visita(a, elemento, byte
// count). A command whose bytes would run past the end of the data area is no
// command: from there on, every byte of the stanza goes through the character
// table on its own, so nothing is invented and an insert gives the same bytes
// back.
template <class F>
void percorri(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, F&& visita) {
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  bool soloCaratteri = false;
  for (uint32_t a = inizio; a < fine;) {
    int e = CARATTERE;
    if (!soloCaratteri) {
      e = riconosci(area, dimArea, a);
      if (e != CARATTERE && elementi[e].lunghezza() > dimArea - a) {
        e = CARATTERE;
        soloCaratteri = true;
      }
    }
    const uint32_t n = e == CARATTERE ? 1 : elementi[e].lunghezza();
    visita(a, e, n);
    a += n;
  }
}

const char HEX[] = "0123456789ABCDEF";

void hex2(std::string& s, uint8_t b) {
  s += HEX[b >> 4];
  s += HEX[b & 15];
}

// "%.4X": at least four digits.
void hex4(std::string& s, uint32_t v) {
  char cifre[8];
  int n = 0;
  do {
    cifre[n++] = HEX[v & 15];
    v >>= 4;
  } while (v != 0 || n < 4);
  while (n > 0) s += cifre[--n];
}

// Appends text, turning each line feed into the platform's stored line end.
void testo(std::string& s, const char* t) {
  for (; *t; ++t) {
    if (*t == '\n') s += piattaforma::fineRiga;
    else s += *t;
  }
}

// Appends a template up to its next placeholder (or its end) and returns
// where it stopped.
const char* finoAlSegnaposto(std::string& s, const char* t) {
  for (; *t && *t != SEGNAPOSTO; ++t) {
    if (*t == '\n') s += piattaforma::fineRiga;
    else s += *t;
  }
  return t;
}

// Writes a template whose placeholders all show operand bytes.
void scriviComando(std::string& s, const char* t, const uint8_t* operandi) {
  for (;;) {
    t = finoAlSegnaposto(s, t);
    if (!*t) return;
    hex2(s, *operandi++);
    ++t;
  }
}

// Writes a template with one byte placeholder and then a four-digit number
// (ptr and ref), or with only the number (the root start).
void scriviNumerato(std::string& s, const char* t, const uint8_t* tipo, uint32_t numero) {
  t = finoAlSegnaposto(s, t);
  if (tipo) {
    hex2(s, *tipo);
    t = finoAlSegnaposto(s, t + 1);
  }
  hex4(s, numero);
  testo(s, t + 2);
}

void caratteri(std::string& s, uint8_t b) {
  op_usati[b] = 1;
  const std::string_view v = tbl[b];
  for (char c : v) {
    if (c == '\n') s += piattaforma::fineRiga;
    else s += c;
  }
}

}  // namespace

int VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista) {
  const uint8_t* area = blocco.area();
  percorri(blocco, inizio, fine, [&](uint32_t a, int e, uint32_t) {
    if (e == el::PTR) {
      lista.bersagli.push_back(leggi16(area + a + 2));
      lista.tipi.push_back(area[a + 1]);
    } else if (e == CARATTERE && (area[a] == 0x12 || area[a] == 0x13 || area[a] == 0x19)) {
      piattaforma::console("Opcode sconoscito: %.2X\n", area[a]);
    }
  });
  return 0;
}

IndiceRiferimenti::IndiceRiferimenti(const ListaPuntatori& lista)
    : primo_(layout::LIMITE_BERSAGLIO + 1, 0), numeri_(lista.bersagli.size()) {
  for (uint16_t t : lista.bersagli) ++primo_[t + 1];
  for (size_t i = 1; i < primo_.size(); ++i) primo_[i] += primo_[i - 1];
  std::vector<uint32_t> prossimo(primo_.begin(), primo_.end() - 1);
  for (size_t n = 0; n < lista.bersagli.size(); ++n)
    numeri_[prossimo[lista.bersagli[n]]++] = static_cast<uint32_t>(n);
}

std::pair<const uint32_t*, const uint32_t*> IndiceRiferimenti::a(uint32_t pos) const {
  // A target is a 16-bit offset: it equals a position only below 65,536.
  if (pos >= layout::LIMITE_BERSAGLIO) return {nullptr, nullptr};
  const uint32_t* base = numeri_.data();
  return {base + primo_[pos], base + primo_[pos + 1]};
}

int VLM2_dumpaTesto(std::string& documento, std::string& log, const BloccoTesto& blocco, const Stanza& stanza,
                    const ListaPuntatori& lista, const IndiceRiferimenti& indice) {
  const uint8_t* area = blocco.area();
  scriviComando(documento, STANZA_INIZIO, stanza.etichetta);
  percorri(blocco, stanza.inizio, stanza.fine, [&](uint32_t a, int e, uint32_t) {
    const auto [da, fino] = indice.a(a);
    for (const uint32_t* n = da; n != fino; ++n)
      scriviNumerato(documento, elementi[el::REF].modello, &lista.tipi[*n], *n);

    if (e == CARATTERE) {
      caratteri(documento, area[a]);
      return;
    }
    const Elemento& cmd = elementi[e];
    if (cmd.tipo == Tipo::Puntatore) {
      scriviNumerato(documento, cmd.modello, area + a + 1, localPtr++);
      return;
    }
    scriviComando(documento, cmd.modello, area + a + cmd.nCodice);
    if (e == el::OP03) {
      // Opcodes 03 that are not pointers are worth a look: they go to the log.
      testo(log, "<op03 value=\"");
      for (int i = 1; i <= 3; ++i) hex2(log, area[a + i]);
      testo(log, "\"/>\n");
    }
  });
  testo(documento, STANZA_FINE);
  return 0;
}

int VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log) {
  ListaPuntatori lista;
  for (const Stanza& s : blocco.stanze) VLM2_analisiTesto(blocco, s.inizio, s.fine, lista);
  const IndiceRiferimenti indice(lista);

  testo(log, "VL2dump 0.1b9 - Opcode sospetti:\n");
  scriviNumerato(documento, RADICE_INIZIO, nullptr, blocco.numStanze());
  for (const Stanza& s : blocco.stanze) VLM2_dumpaTesto(documento, log, blocco, s, lista, indice);
  testo(documento, RADICE_FINE);

  // Opcodes the table stood in for (1A and 1B are text, never listed), then
  // the codes of the upper half that the game's font has no letter for.
  testo(log, "Operatori sconosciuti:");
  for (int b = 0x03; b <= 0x1E; ++b) {
    if (b == 0x1A || b == 0x1B || !op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testo(log, "\nCodici non visualizabili usati:");
  for (int b = 0x8C; b <= 0xFF; ++b) {
    if (!op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testo(log, "\n");
  return ESITO_OK;
}

int VLM2_dumpa(FILE* sorgente, FILE* documento) {
  try {
    BloccoTesto blocco;
    const int r = leggiBloccoTesto(sorgente, blocco);
    if (r != ESITO_OK) return r;
    std::string doc, log;
    doc.reserve(static_cast<size_t>(blocco.dimArea()) * 3 + 64);
    VLM2_dumpaBlocco(blocco, doc, log);
    if (!piattaforma::scriviTesto(documento, doc)) return ESITO_SCRITTURA_DOC;
    if (!piattaforma::scriviTesto(logs, log)) return ESITO_SCRITTURA_LOG;
    return ESITO_OK;
  } catch (const std::bad_alloc&) {
    return ESITO_MEMORIA;
  }
}
