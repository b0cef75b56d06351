#include <windows.h>

#include <cstdio>
#include <string>

#include "piattaforma/terminale.h"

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
  // C library's text mode turns each line feed into CR LF. A character
  // beyond the first 65,536 (an emoji) is two UTF-16 units, which the
  // conversion would turn into two "?": it is one character, so one "?",
  // as on every other system.
  std::wstring unita;
  unita.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    const bool coppia = w[i] >= 0xD800 && w[i] <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
                        w[i + 1] <= 0xDFFF;
    unita += coppia ? L'?' : w[i];
    if (coppia) ++i;
  }
  const int k = static_cast<int>(unita.size());
  const int m = WideCharToMultiByte(850, WC_NO_BEST_FIT_CHARS, unita.data(), k, nullptr, 0, "?", nullptr);
  std::string b(static_cast<size_t>(m), '\0');
  if (m > 0) WideCharToMultiByte(850, WC_NO_BEST_FIT_CHARS, unita.data(), k, b.data(), m, "?", nullptr);
  std::fwrite(b.data(), 1, b.size(), stdout);
  // Out as it is written, not held until exit: a folder run's progress is
  // there to read while it runs, and after a run that was killed.
  std::fflush(stdout);
}

}  // namespace vl2dump
