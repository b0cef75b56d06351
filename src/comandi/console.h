#pragma once
// Where a run's messages go: only the front ends of the commands write to
// it (src/comandi/), and the program hands them standard output; a program
// embedding the library (a test) hands them one that keeps the text.
//
// Every text handed to a console is UTF-8 (the paths too: on Windows they
// reach the program as UTF-16 and are kept as UTF-8); the console of the
// program turns it into what the system's console shows (see
// scriviConsole).

#include <string>
#include <string_view>

namespace vl2dump {

class Console {
 public:
  virtual ~Console() = default;
  virtual void scrivi(std::string_view testo) = 0;

  // Formatted output, as printf formats it.
  void stampa(const char* formato, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
};

// Standard output, where every message of the program goes.
class ConsoleStandard final : public Console {
 public:
  void scrivi(std::string_view testo) override;
};

// Keeps every message.
class ConsoleInMemoria final : public Console {
 public:
  void scrivi(std::string_view testo) override { testo_ += testo; }
  const std::string& testo() const { return testo_; }

 private:
  std::string testo_;
};

}  // namespace vl2dump
