#pragma once
// A console window of the program's own. Started from Explorer (a double
// click on the exe, a file or folder dropped on it), the program gets a
// console window that Windows opens for it alone and closes the moment it
// ends, before anyone could read a line. Only then does it wait for a key
// before it ends; started from a command prompt, from a batch file, or with
// its input or output redirected (a pipe, a file), never.

#include <string_view>

namespace vl2dump {

// The decision, from what the system says of the process: how many
// processes share its console (GetConsoleProcessList: 1 when the console
// was made for this process alone; 2 or more under a command prompt, which
// is itself attached; 0 when there is no console), and whether standard
// input and standard output are that console. Plain code on every system,
// so that it is tested where no Windows console can be made.
bool finestraPropria(unsigned long processiNellaConsole, bool ingressoConsole, bool uscitaConsole);

// On Windows, when finestraPropria holds for this process: writes `riga`
// (UTF-8) and waits for a key. Elsewhere it does nothing.
void attendiSeFinestraPropria(std::string_view riga);

}  // namespace vl2dump
