#pragma once
// The command a run was given on its command line.

namespace vl2dump {

enum class Comando {
  Uso,          // anything else: the usage text
  Dump,         // -e
  Inserimento,  // -c
  Verifica,     // -v
  UnArgomento,  // one path and no switch: what Explorer hands over when a file or folder is dropped on the exe
};

}  // namespace vl2dump
