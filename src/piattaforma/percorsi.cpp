#include "piattaforma/percorsi.h"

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
  return p == 0 ? percorso.substr(0, 1) : percorso.substr(0, p);
}

std::string nomeDi(const std::string& percorso) {
  const size_t p = percorso.find_last_of(SEPARATORI);
  if (p != std::string::npos) return percorso.substr(p + 1);
  return conUnita(percorso) ? percorso.substr(2) : percorso;
}

}  // namespace vl2dump
