/*
 * Each conversion calls the system twice, first to measure, then to fill a string of that length.
 * Lengths are passed explicitly, so no terminating zero is counted. System messages go through the
 * same conversion before being trimmed.
 */
#include "piattaforma/utf16_windows.h"

namespace vl2dump {

std::wstring largo(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string stretto(const wchar_t* w, int lunghezza) {
  if (lunghezza <= 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, lunghezza, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w, lunghezza, s.data(), n, nullptr, nullptr);
  return s;
}

std::string testoSistema(unsigned long codice) {
  wchar_t buf[512];
  // Inserts such as %1 stay as text, since no arguments are passed for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(codice), 0, buf, sizeof buf / sizeof buf[0], nullptr);
  std::string s = stretto(buf, static_cast<int>(n));
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  // Also reached when FormatMessageW fails: n is 0, so code 5 becomes "codice 5".
  if (s.empty()) s = "codice " + std::to_string(codice);
  return s;
}

}  // namespace vl2dump
