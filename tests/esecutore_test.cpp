// The runner the end-to-end tests start the program with: the launcher
// command it is given (wine, under setarch, from a folder whose name has a
// space), and the two outputs read to their real end.

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/fixture.h"

using namespace prova;

namespace {

TEST(LauncherWords, QuotesAndBackslashesAsAShellReadsThem) {
  struct Caso {
    const char* comando;
    std::vector<std::string> parole;
  };
  const Caso casi[] = {
      {"", {}},
      {"   ", {}},
      {"wine", {"wine"}},
      {"setarch x86_64 -R /usr/lib/wine/wine64", {"setarch", "x86_64", "-R", "/usr/lib/wine/wine64"}},
      {"  a \t b  ", {"a", "b"}},
      {"setarch x86_64 -R '/opt/my wine/wine64'", {"setarch", "x86_64", "-R", "/opt/my wine/wine64"}},
      {"\"/opt/my wine/wine64\" -x", {"/opt/my wine/wine64", "-x"}},
      {"/opt/my\\ wine/wine64", {"/opt/my wine/wine64"}},
      {"pre'fisso con'suffisso", {"prefisso consuffisso"}},
      {"'' x", {"", "x"}},
      {"'a\\b'", {"a\\b"}},
      {"\"a\\\"b\\\\c\\d\"", {"a\"b\\c\\d"}},
      {"'it'\\''s'", {"it's"}},
  };
  for (const Caso& c : casi) EXPECT_EQ(paroleComando(c.comando), c.parole) << c.comando;
  for (const char* rotto : {"'a", "a \"b", "a\\"}) {
    EXPECT_THROW(paroleComando(rotto), std::invalid_argument) << rotto;
  }
}

// Puts a launcher script (sh) in front of the launcher in use, if any, for
// one test, from a folder whose name has a space and a quote.
class Lanciatore {
 public:
  Lanciatore(const std::string& cartella, const std::string& corpo) {
    const std::string sotto = cartella + "/con spazi e l'apostrofo";
    ::mkdir(sotto.c_str(), 0700);
    percorso_ = sotto + "/lancia";
    scriviFile(percorso_, "#!/bin/sh\n" + corpo + "\nexec \"$@\"\n");
    ::chmod(percorso_.c_str(), 0700);
    const char* prima = std::getenv("VL2DUMP_LANCIATORE");
    if (prima) prima_ = prima;
    cera_ = prima != nullptr;
    std::string citato = "'";
    for (const char c : percorso_) citato += c == '\'' ? std::string("'\\''") : std::string(1, c);
    citato += "'";
    ::setenv("VL2DUMP_LANCIATORE", (citato + " " + prima_).c_str(), 1);
  }
  ~Lanciatore() {
    if (cera_) {
      ::setenv("VL2DUMP_LANCIATORE", prima_.c_str(), 1);
    } else {
      ::unsetenv("VL2DUMP_LANCIATORE");
    }
  }
  const std::string& percorso() const { return percorso_; }

 private:
  std::string percorso_, prima_;
  bool cera_ = false;
};

class Runner : public ConCartella {
 protected:
  // A run whose message names its argument: status 2 and one known line.
  void eseguiEControlla() {
    const std::string manca = percorso("manca.dat");
    const Esecuzione e = esegui({"-e", manca, percorso("manca.txt")});
    EXPECT_EQ(e.stato, 2);
    EXPECT_EQ(e.uscita, console("Impossibile aprire " + manca + ": il file non esiste\n"));
    EXPECT_EQ(e.errori, "");
  }
};

TEST_F(Runner, LauncherFromAFolderWithSpaces) {
  const Lanciatore l(dir_, "echo \"$0\" > \"$(dirname \"$0\")/partito\"");
  eseguiEControlla();
  EXPECT_EQ(leggiTesto(percorso("con spazi e l'apostrofo/partito")), l.percorso() + "\n");
}

// True while the process runs. Not kill(pid, 0): an ended process nobody has
// reaped yet (where the first process of a container reaps none) still
// answers that; /proc tells it by its state Z.
bool inVita(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string riga;
  if (!std::getline(stat, riga)) return false;
  const size_t fine = riga.rfind(')');
  return fine != std::string::npos && fine + 2 < riga.size() && riga[fine + 2] != 'Z' && riga[fine + 2] != 'X';
}

// Something the launcher starts and leaves running, its own output sent
// elsewhere as a server's would be, must not keep the run open: it gets no
// copy of the pipes the outputs are read from.
TEST_F(Runner, AProcessLeftRunningDoesNotHoldTheOutputs) {
  const std::string pid = percorso("pid");
  const Lanciatore l(dir_, "sleep 120 </dev/null >/dev/null 2>&1 & echo $! > '" + pid + "'");
  eseguiEControlla();
  const pid_t rimasto = static_cast<pid_t>(std::stol(leggiTesto(pid)));
  EXPECT_TRUE(inVita(rimasto)) << "the run waited for the process left running to end";
  ::kill(rimasto, SIGKILL);
}

// A signal that reaches the tests while they read the outputs (its handler
// installed without SA_RESTART, so poll and read fail with EINTR) is not the
// end of the output.
volatile sig_atomic_t segnali = 0;
void contaSegnale(int) { segnali = segnali + 1; }

TEST_F(Runner, ASignalWhileReadingIsNotTheEndOfTheOutput) {
  struct sigaction nuova {}, vecchia {};
  nuova.sa_handler = contaSegnale;
  sigemptyset(&nuova.sa_mask);
  nuova.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &nuova, &vecchia), 0);
  segnali = 0;
  {
    const Lanciatore l(dir_, "kill -USR1 $PPID");
    eseguiEControlla();
  }
  ::sigaction(SIGUSR1, &vecchia, nullptr);
  EXPECT_EQ(segnali, 1);
}

}  // namespace
