#pragma once
// Windows only: the command line as wmain receives it, UTF-16, turned once
// into the UTF-8 strings the rest of the program takes, so that a name like
// città.dat arrives whole whatever the ANSI code page is. (On Linux the
// command line already is what the program takes.)

#include <string>
#include <vector>

namespace vl2dump {

// The wide command line handed to wmain, as UTF-8 strings with a char*
// vector over them for the code that takes (argc, argv).
class ArgomentiUtf8 {
 public:
  ArgomentiUtf8(int argc, wchar_t** argv);
  int argc() const { return static_cast<int>(testi_.size()); }
  char** argv() { return puntatori_.data(); }

 private:
  std::vector<std::string> testi_;
  std::vector<char*> puntatori_;
};

}  // namespace vl2dump
