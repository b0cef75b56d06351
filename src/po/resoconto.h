#pragma once
// What -c and -v print of a PO file: its problems and those of the document
// its translation makes, all at their places in the PO file.

#include <string>

#include "po/importa.h"
#include "verifica/esame.h"

namespace vl2dump {

// The problems of a PO file and of the document its translation makes, all
// at their places in the PO file ("voce 0001:2: messaggio" for an entry's);
// ProblemiDelFile::righe prints them.
ProblemiDelFile problemiDelPo(const Esame& v, const TraduzionePo& t);

// The PO file's part of the summary: how far the translation has come, and
// its own problems.
AggiuntaRiepilogo aggiuntaPo(const TraduzionePo& t);

// Errors of both: the insert goes on only without any.
size_t erroriPo(const Esame& v, const TraduzionePo& t);

}  // namespace vl2dump
