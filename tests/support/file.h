#pragma once
// Files and folders for the tests, and the data file builder's names in the
// tests' namespace.

#include <string>

#include "costruttore/costruttore.h"

namespace prova {

using costruttore::bloccoCanonico;
using costruttore::bloccoLibero;
using costruttore::Byte;
using costruttore::fileDati;
using costruttore::generaCasuale;
using costruttore::Generato;
using costruttore::leggi32;
using costruttore::OpzioniFile;
using costruttore::StanzaProva;

Byte leggiFile(const std::string& percorso);
void scriviFile(const std::string& percorso, const Byte& dati);
void scriviFile(const std::string& percorso, const std::string& dati);
std::string leggiTesto(const std::string& percorso);
bool esiste(const std::string& percorso);

}  // namespace prova
