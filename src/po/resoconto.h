#pragma once
// What -c and -v print of a PO file: its problems and those of the document
// its translation makes, all at their places in the PO file.

#include <string>

#include "po/importa.h"
#include "verifica/esame.h"

namespace vl2dump {

// One line per problem, "file.po:RIGA:COLONNA: voce 0001:2: messaggio", in
// the order of their places, at most RaccoltaProblemi::MOSTRATI; then, if
// there were more, how many were not shown.
std::string righeProblemiPo(const Esame& v, const TraduzionePo& t, const std::string& nomePo);

// The PO file's part of the summary: how far the translation has come, and
// its own problems.
AggiuntaRiepilogo aggiuntaPo(const TraduzionePo& t);

// Errors of both: the insert goes on only without any.
size_t erroriPo(const Esame& v, const TraduzionePo& t);

}  // namespace vl2dump
