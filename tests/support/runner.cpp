#include "support/runner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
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

std::vector<std::string> parole(const char* s) {
  std::vector<std::string> out;
  std::string cur;
  for (; s && *s; ++s) {
    if (*s == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *s;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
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

std::ostream& operator<<(std::ostream& o, const Esecuzione& e) {
  return o << "\n[status " << e.stato << "]\n[stdout]\n" << e.uscita << "\n[stderr]\n" << e.errori << "\n";
}

bool programmaWindows() {
  const char* w = std::getenv("VL2DUMP_WINDOWS");
  return w && std::strcmp(w, "1") == 0;
}

Esecuzione esegui(const std::vector<std::string>& argomenti) {
  std::vector<std::string> cmd = parole(std::getenv("VL2DUMP_LANCIATORE"));
  const char* programma = std::getenv("VL2DUMP_PROGRAMMA");
  cmd.push_back(programma && *programma ? programma : VL2DUMP_PROGRAMMA_PREDEFINITO);
  cmd.insert(cmd.end(), argomenti.begin(), argomenti.end());
  std::vector<char*> argv;
  for (auto& a : cmd) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&azioni, out[1], 1);
  posix_spawn_file_actions_adddup2(&azioni, err[1], 2);
  posix_spawn_file_actions_addclose(&azioni, out[0]);
  posix_spawn_file_actions_addclose(&azioni, err[0]);
  pid_t pid;
  const int r = posix_spawnp(&pid, argv[0], &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  close(out[1]);
  close(err[1]);
  if (r != 0) throw std::runtime_error("cannot start " + cmd[0]);

  Esecuzione e;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* dest[2] = {&e.uscita, &e.errori};
  int aperti = 2;
  while (aperti > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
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
  waitpid(pid, &stato, 0);
  e.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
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
