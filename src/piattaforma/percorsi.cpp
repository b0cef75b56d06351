/*
 * Splits and joins paths purely as text, without asking the disk whether anything exists.
 * Constants picked at compile time carry the difference between systems, and the splitting and
 * joining look for the last separator among them. A drive prefix matters only in a path that has
 * no separator.
 */
#include "piattaforma/percorsi.h"

#include <string_view>

namespace vl2dump {

namespace {

#ifdef _WIN32
constexpr const char* SEPARATORI = "\\/";
constexpr bool LETTERE_UNITA = true;
#else
constexpr const char* SEPARATORI = "/";
constexpr bool LETTERE_UNITA = false;
#endif

bool conUnita(const std::string& percorso) { return LETTERE_UNITA && percorso.size() >= 2 && percorso[1] == ':'; }

}  // namespace

std::string cartellaDi(const std::string& percorso) {
  const size_t p = percorso.find_last_of(SEPARATORI);
  if (p == std::string::npos) return conUnita(percorso) ? percorso.substr(0, 2) + "." : ".";
  // A separator at index 0 is the root itself and is kept: "/a" gives "/", while "dati/a" gives
  // "dati".
  return p == 0 ? percorso.substr(0, 1) : percorso.substr(0, p);
}

std::string nomeDi(const std::string& percorso) {
  const size_t p = percorso.find_last_of(SEPARATORI);
  if (p != std::string::npos) return percorso.substr(p + 1);
  return conUnita(percorso) ? percorso.substr(2) : percorso;
}

std::string senzaEstensione(const std::string& nome) {
  const size_t punto = nome.rfind('.');
  // Only the last dot counts: "a.b.dat" gives "a.b".
  return punto == std::string::npos || punto == 0 ? nome : nome.substr(0, punto);
}

std::string unisciPercorso(const std::string& cartella, const std::string& nome) {
  // A separator added to an empty folder would move a relative name to the root; back() below also
  // needs a character.
  if (cartella.empty()) return nome;
  const char ultimo = cartella.back();
  // Already ends with a separator ("C:\\", "/"), or is a bare drive ("C:").
  if (std::string_view(SEPARATORI).find(ultimo) != std::string_view::npos || (conUnita(cartella) && cartella.size() == 2))
    return cartella + nome;
  // Windows takes either slash: the one the path has, a backslash when it
  // has none.
  const size_t p = cartella.find_last_of(SEPARATORI);
  const char separatore = p == std::string::npos ? SEPARATORI[0] : cartella[p];
  return cartella + separatore + nome;
}

}  // namespace vl2dump
