#include <windows.h>

#include <cstdio>
#include <string>

#include "piattaforma/console.h"

namespace vl2dump {

void scriviConsole(std::string_view testo) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, testo.data(), static_cast<int>(testo.size()), w.data(), n);
  const HANDLE uscita = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD modo;
  if (uscita != INVALID_HANDLE_VALUE && uscita != nullptr && GetConsoleMode(uscita, &modo)) {
    // A console window: its own characters, whatever its code page. What
    // went through the C library before is shown first.
    std::fflush(stdout);
    std::wstring righe;
    for (wchar_t c : w) {
      if (c == L'\n') righe += L'\r';
      righe += c;
    }
    DWORD scritti = 0;
    WriteConsoleW(uscita, righe.data(), static_cast<DWORD>(righe.size()), &scritti, nullptr);
    return;
  }
  // A pipe or a file: code page 850, never a "best fit" look-alike of a
  // character it lacks (that would hide which character it was), and the
  // C library's text mode turns each line feed into CR LF.
  const int m = WideCharToMultiByte(850, WC_NO_BEST_FIT_CHARS, w.data(), n, nullptr, 0, "?", nullptr);
  std::string b(static_cast<size_t>(m), '\0');
  if (m > 0) WideCharToMultiByte(850, WC_NO_BEST_FIT_CHARS, w.data(), n, b.data(), m, "?", nullptr);
  std::fwrite(b.data(), 1, b.size(), stdout);
  // Out as it is written, not held until exit: a folder run's progress is
  // there to read while it runs, and after a run that was killed.
  std::fflush(stdout);
}

}  // namespace vl2dump
