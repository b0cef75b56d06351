#include "piattaforma/finestra.h"

namespace vl2dump {

bool finestraPropria(unsigned long processiNellaConsole, bool ingressoConsole, bool uscitaConsole) {
  // Another process on the console (the command prompt that started this
  // one, the one running a batch file) keeps the window open; without
  // console input nobody could press the key, and output going elsewhere
  // is read elsewhere.
  return processiNellaConsole == 1 && ingressoConsole && uscitaConsole;
}

}  // namespace vl2dump
