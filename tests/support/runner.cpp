#include "support/runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VL2DUMP_PROGRAMMA_PREDEFINITO
#error "VL2DUMP_PROGRAMMA_PREDEFINITO must name the program under test"
#endif

extern char** environ;

namespace prova {

namespace {

// The run esegui made last, for ultimaEsecuzione().
Esecuzione ultima;
bool ceUltima = false;

// A byte string on one line, in double quotes, as a C string literal would
// write it: a CR LF or a code page 850 letter stays visible.
void scriviStringa(std::ostream& os, const std::string& s) {
  os << '"';
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': os << "\\n"; break;
      case '\r': os << "\\r"; break;
      case '\t': os << "\\t"; break;
      case '"': os << "\\\""; break;
      case '\\': os << "\\\\"; break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          os << c;
        } else {
          const char* cifre = "0123456789ABCDEF";
          os << "\\x" << cifre[b >> 4] << cifre[b & 15];
        }
    }
  }
  os << '"';
}

// read() that retries when a signal interrupts it.
ssize_t leggi(int fd, char* buf, size_t n) {
  for (;;) {
    const ssize_t r = read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// The accented letters of Italian (and a few more) in code page 850.
struct Lettera {
  const char* utf8;
  char cp850;
};
const Lettera CP850[] = {
    {"\xC3\xA0", '\x85'}, {"\xC3\xA8", '\x8A'}, {"\xC3\xA9", '\x82'}, {"\xC3\xAC", '\x8D'},
    {"\xC3\xB2", '\x95'}, {"\xC3\xB9", '\x97'}, {"\xC3\x80", '\xB7'}, {"\xC3\x88", '\xD4'},
    {"\xC3\x89", '\x90'}, {"\xC3\xA7", '\x87'}, {"\xC3\xBC", '\x81'}, {"\xC3\xB6", '\x94'},
};

}  // namespace


bool programmaWindows() {
  const char* w = std::getenv("VL2DUMP_WINDOWS");
  return w && std::strcmp(w, "1") == 0;
}

std::vector<std::string> paroleComando(const std::string& comando) {
  std::vector<std::string> parole;
  std::string parola;
  bool inParola = false;  // a word has begun, even an empty one such as ''
  for (size_t i = 0; i < comando.size(); ++i) {
    const char c = comando[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inParola) parole.push_back(parola);
      parola.clear();
      inParola = false;
    } else if (c == '\'') {
      const size_t fine = comando.find('\'', i + 1);
      if (fine == std::string::npos) throw std::invalid_argument("unclosed ' in: " + comando);
      parola.append(comando, i + 1, fine - i - 1);
      i = fine;
      inParola = true;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == comando.size()) throw std::invalid_argument("unclosed \" in: " + comando);
        if (comando[i] == '"') break;
        if (comando[i] == '\\' && i + 1 < comando.size() && (comando[i + 1] == '"' || comando[i + 1] == '\\')) ++i;
        parola += comando[i];
      }
      inParola = true;
    } else if (c == '\\') {
      if (++i == comando.size()) throw std::invalid_argument("trailing \\ in: " + comando);
      parola += comando[i];
      inParola = true;
    } else {
      parola += c;
      inParola = true;
    }
  }
  if (inParola) parole.push_back(parola);
  return parole;
}

std::ostream& operator<<(std::ostream& os, const Esecuzione& e) {
  os << "command:";
  for (const std::string& parola : e.comando) {
    os << ' ';
    scriviStringa(os, parola);
  }
  os << "\nstatus: " << e.stato << "\nstandard output: ";
  scriviStringa(os, e.uscita);
  os << "\nstandard error: ";
  scriviStringa(os, e.errori);
  return os << '\n';
}

const Esecuzione* ultimaEsecuzione() { return ceUltima ? &ultima : nullptr; }

void dimenticaEsecuzioni() { ceUltima = false; }

Esecuzione esegui(const std::vector<std::string>& argomenti) {
  Esecuzione e;
  const char* lanciatore = std::getenv("VL2DUMP_LANCIATORE");
  e.comando = paroleComando(lanciatore ? lanciatore : "");
  const char* programma = std::getenv("VL2DUMP_PROGRAMMA");
  e.comando.push_back(programma && *programma ? programma : VL2DUMP_PROGRAMMA_PREDEFINITO);
  e.comando.insert(e.comando.end(), argomenti.begin(), argomenti.end());
  std::vector<std::string> cmd = e.comando;
  std::vector<char*> argv;
  for (auto& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Close-on-exec, so that the program gets only its ends as 1 and 2 (the
  // dup2 below clears the flag on those): no copy of a write end stays open
  // in something the launcher leaves running, which would keep the reads
  // below waiting for an end of output that never comes.
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&azioni, out[1], 1);
  posix_spawn_file_actions_adddup2(&azioni, err[1], 2);
  pid_t pid;
  const int r = posix_spawnp(&pid, argv[0], &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  close(out[1]);
  close(err[1]);
  if (r != 0) {
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("cannot start " + cmd[0] + ": " + std::strerror(r));
  }

  // Both outputs to their end. A signal that interrupts poll or read is no
  // end: the call is made again.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* dest[2] = {&e.uscita, &e.errori};
  int aperti = 2;
  while (aperti > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = leggi(fds[i].fd, buf, sizeof buf);
      if (n < 0) throw std::runtime_error(std::string("read: ") + std::strerror(errno));
      if (n > 0) {
        dest[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --aperti;
      }
    }
  }
  int stato = 0;
  while (waitpid(pid, &stato, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  e.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
  ultima = e;
  ceUltima = true;
  return e;
}

std::string console(const std::string& testo) {
  if (!programmaWindows()) return testo;
  std::string s;
  for (size_t i = 0; i < testo.size(); ++i) {
    if (testo[i] == '\n') {
      s += "\r\n";
      continue;
    }
    const Lettera* l = std::find_if(std::begin(CP850), std::end(CP850),
                                    [&](const Lettera& x) { return testo.compare(i, 2, x.utf8) == 0; });
    if (l != std::end(CP850)) {
      s += l->cp850;
      ++i;
    } else {
      s += testo[i];  // ASCII, or a byte the program prints as it is
    }
  }
  return s;
}

std::string crlf(const std::string& testo) {
  std::string s;
  for (char c : testo) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

std::string cartellaTemporanea() {
  const char* base = std::getenv("TMPDIR");
  std::string modello = std::string(base && *base ? base : "/tmp") + "/vl2dump-XXXXXX";
  if (!mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
  return modello;
}

}  // namespace prova
