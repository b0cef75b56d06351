/*
 * Starts the program under test as a child process and gathers its two outputs and its status.
 * esegui builds the command from environment variables, spawns it with a pipe on each output,
 * drains both pipes, then waits for the exit; a finished run is also copied into one slot shared
 * by the process, which ultimaEsecuzione shows and dimenticaEsecuzioni empties. The remaining
 * functions tell which build is being tested and turn expected text into the bytes that build
 * prints.
 */
#include "support/esecutore.h"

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
    // Unsigned, since a plain char can be negative and would index outside cifre: byte 8A gives
    // digits 8 and 10, written \x8A.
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

// Code page 850, the Italian command prompt's: the character of each byte
// from 80 to FF.
constexpr char32_t CP850_ALTA[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// One UTF-8 character at `i` (advanced past it); a byte that starts no
// well-formed sequence is taken as it is.
char32_t carattereUtf8(const std::string& t, size_t& i) {
  const unsigned char b = static_cast<unsigned char>(t[i]);
  // The high bits of the first byte give the length: C3 >> 5 is 6, so two bytes. 0 marks a byte
  // that cannot come first.
  const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A sequence cut off by the end of the text also yields its bytes one at a time; `i` still
  // advances, so the caller's loop ends.
  if (n == 0 || i + n > t.size()) {
    ++i;
    return b;
  }
  // 0x7F >> n drops the length bits. For C3 A8: C3 & 1F is 3, then 3 << 6 | 28 (hex) gives E8, the
  // letter è.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(t[i + k]) & 0x3F);
  i += n;
  return c;
}

}  // namespace


bool programmaWindows() {
  const char* w = std::getenv("VL2DUMP_WINDOWS");
  return w && std::strcmp(w, "1") == 0;
}

bool programma32Bit() {
  if (!programmaWindows()) return false;
  const char* programma = std::getenv("VL2DUMP_PROGRAMMA");
  if (!programma || !*programma) return false;
  // "MZ", the offset of "PE\0\0" at 0x3C, then the machine: 0x014C, i386.
  const int fd = open(programma, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char testa[4096] = {};
  // Only these first 4096 bytes are examined: a PE header beyond them gives false.
  const ssize_t n = leggi(fd, reinterpret_cast<char*>(testa), sizeof testa);
  close(fd);
  // The size test also catches a failed read (-1), and ensures that the four offset bytes at 0x3C
  // were really read.
  if (n < 0x40 || testa[0] != 'M' || testa[1] != 'Z') return false;
  // Little-endian. The top byte is widened before its shift, so that a value of 80 or more does
  // not reach the sign bit of an int.
  const size_t pe = testa[0x3C] | testa[0x3D] << 8 | testa[0x3E] << 16 | size_t{testa[0x3F]} << 24;
  // Six bytes must be there: four of signature and two of machine.
  if (pe + 6 > static_cast<size_t>(n) || std::memcmp(testa + pe, "PE\0\0", 4) != 0) return false;
  return (testa[pe + 4] | testa[pe + 5] << 8) == 0x014C;
}

// One pass over the characters. Quotes do not end a word, they only add to it: a'b c'd is the
// single word "ab cd".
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
      // Left on the closing quote, which the loop's own ++i then passes.
      i = fine;
      inParola = true;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == comando.size()) throw std::invalid_argument("unclosed \" in: " + comando);
        if (comando[i] == '"') break;
        // Before any other character the backslash is kept: "C:\dir" in double quotes stays
        // C:\dir.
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

// The pointer is to the shared slot, so the next finished esegui changes what it shows.
const Esecuzione* ultimaEsecuzione() { return ceUltima ? &ultima : nullptr; }

void dimenticaEsecuzioni() { ceUltima = false; }

Esecuzione esegui(const std::vector<std::string>& argomenti) { return esegui(argomenti, ""); }

Esecuzione esegui(const std::vector<std::string>& argomenti, const std::string& cartella) {
  Esecuzione e;
  const char* lanciatore = std::getenv("VL2DUMP_LANCIATORE");
  // Without a launcher there are no words here, and the program itself becomes argv[0]. A
  // malformed launcher throws before any pipe is opened.
  e.comando = paroleComando(lanciatore ? lanciatore : "");
  const char* programma = std::getenv("VL2DUMP_PROGRAMMA");
  e.comando.push_back(programma && *programma ? programma : VL2DUMP_PROGRAMMA_PREDEFINITO);
  e.comando.insert(e.comando.end(), argomenti.begin(), argomenti.end());
  // argv points into these strings, so cmd must stay alive and unchanged until the spawn;
  // e.comando remains for the report.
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
  // Changes folder in the child only; the test process stays where it is.
  if (!cartella.empty()) posix_spawn_file_actions_addchdir_np(&azioni, cartella.c_str());
  pid_t pid;
  // Searches the PATH for argv[0], so a bare "wine" works. The error comes back as the result, not
  // in errno.
  const int r = posix_spawnp(&pid, argv[0], &azioni, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&azioni);
  // The parent's own write ends must go too, or the reads below would never meet the end of
  // output.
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
  // Both pipes are drained together: reading one to its end first could hang, with the program
  // blocked on the other once it is full.
  std::string* dest[2] = {&e.uscita, &e.errori};
  int aperti = 2;
  while (aperti > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts as ready because a closed pipe with no data left may report only that; the
      // read then returns 0.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = leggi(fds[i].fd, buf, sizeof buf);
      if (n < 0) throw std::runtime_error(std::string("read: ") + std::strerror(errno));
      if (n > 0) {
        dest[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores a negative descriptor, so the finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --aperti;
      }
    }
  }
  int stato = 0;
  while (waitpid(pid, &stato, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  // As a shell reports it: exit 2 gives 2, death by signal 11 gives 139.
  e.stato = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
  // Reached only by a complete run; one that throws leaves the slot as it was.
  ultima = e;
  ceUltima = true;
  return e;
}

std::string console(const std::string& testo) {
  if (!programmaWindows()) return testo;
  std::string s;
  for (size_t i = 0; i < testo.size();) {
    const char32_t c = carattereUtf8(testo, i);
    if (c == '\n') {
      s += "\r\n";
    } else if (c < 0x80) {
      s += static_cast<char>(c);
    } else {
      const auto* p = std::find(std::begin(CP850_ALTA), std::end(CP850_ALTA), c);
      // The position in the table gives the byte: è is entry 10, so 80 + 0A = 8A.
      s += p == std::end(CP850_ALTA) ? '?' : static_cast<char>(0x80 + (p - std::begin(CP850_ALTA)));
    }
  }
  return s;
}

std::string crlf(const std::string& testo) {
  std::string s;
  for (char c : testo) {
    // Expects bare "\n": a "\r\n" already there would become "\r\r\n".
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

std::string cartellaTemporanea() {
  const char* base = std::getenv("TMPDIR");
  std::string modello = std::string(base && *base ? base : "/tmp") + "/vl2dump-XXXXXX";
  // mkdtemp makes the folder and writes its real name over the X's, hence the modifiable buffer.
  // Removing it is left to the caller.
  if (!mkdtemp(modello.data())) throw std::runtime_error("mkdtemp");
  return modello;
}

}  // namespace prova
