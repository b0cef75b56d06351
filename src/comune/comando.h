#pragma once
// The command a run was given on its command line.

namespace vl2dump {

enum class Comando {
  Uso,          // anything else: the usage text
  Dump,         // -e
  Inserimento,  // -c
  Verifica,     // -v
};

}  // namespace vl2dump
