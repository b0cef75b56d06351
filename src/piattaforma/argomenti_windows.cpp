/*
 * Converts each wide argument to UTF-8, then builds a null-ended pointer vector over the finished
 * strings.
 */
#include "piattaforma/argomenti.h"

#include <cwchar>

#include "piattaforma/utf16_windows.h"

namespace vl2dump {

ArgomentiUtf8::ArgomentiUtf8(int argc, wchar_t** argv) {
  for (int i = 0; i < argc; ++i) testi_.push_back(stretto(argv[i], static_cast<int>(std::wcslen(argv[i]))));
  // Taken only once testi_ is complete: a push_back that reallocates would leave earlier pointers
  // dangling.
  for (std::string& t : testi_) puntatori_.push_back(t.data());
  puntatori_.push_back(nullptr);
}

}  // namespace vl2dump
