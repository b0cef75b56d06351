#include <windows.h>

#include "piattaforma/terminale.h"
#include "piattaforma/finestra.h"

namespace vl2dump {

namespace {

bool eConsole(HANDLE h) {
  DWORD modo;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &modo);
}

// A key that a user presses on its own to close the window: not a shift,
// control or Alt key alone (Alt+Tab away from the window must not close
// it), nor a lock key.
bool tastoCheChiude(const KEY_EVENT_RECORD& tasto) {
  if (!tasto.bKeyDown) return false;
  switch (tasto.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return false;
    default:
      return true;
  }
}

}  // namespace

void attendiSeFinestraPropria(std::string_view riga) {
  const HANDLE ingresso = GetStdHandle(STD_INPUT_HANDLE);
  DWORD processi[4];
  // More processes than the list holds: the count, still above one.
  const DWORD n = GetConsoleProcessList(processi, 4);
  if (!finestraPropria(n, eConsole(ingresso), eConsole(GetStdHandle(STD_OUTPUT_HANDLE)))) return;
  scriviConsole(riga);
  // Keys pressed while the program worked do not count.
  FlushConsoleInputBuffer(ingresso);
  INPUT_RECORD evento;
  DWORD letti = 0;
  while (ReadConsoleInputW(ingresso, &evento, 1, &letti) && letti == 1)
    if (evento.EventType == KEY_EVENT && tastoCheChiude(evento.Event.KeyEvent)) return;
}

}  // namespace vl2dump
