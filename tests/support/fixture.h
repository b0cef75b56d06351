#pragma once
// A folder of its own for every test, and the runs of the program in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "comune/versione.h"
#include "support/file.h"
#include "support/esecutore.h"

namespace prova {

inline const std::string BANNER = VL2DUMP_BANNER;
inline const std::string RIUSCITA = BANNER + " - Operazione riuscita\n";

class ConCartella : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = cartellaTemporanea(); }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string percorso(const std::string& nome) const { return dir_ + "/" + nome; }
  // Names in the folder, to prove no stray file was left.
  std::vector<std::string> contenuto() const {
    std::vector<std::string> nomi;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) nomi.push_back(e.path().filename().string());
    std::sort(nomi.begin(), nomi.end());
    return nomi;
  }

  struct Dump {
    Esecuzione run;
    std::string doc, log;
  };
  // Writes the data file, runs -e on it, reads back the document and the log.
  // A document left by an earlier dump in the folder is removed first: it is
  // the dump of another data file, which -e refuses to replace.
  Dump dumpa(const Byte& file, const std::string& nome = "scena01") {
    std::filesystem::remove(percorso(nome + ".txt"));
    scriviFile(percorso(nome + ".dat"), file);
    Dump d;
    d.run = esegui({"-e", percorso(nome + ".dat"), percorso(nome + ".txt")});
    if (esiste(percorso(nome + ".txt"))) d.doc = leggiTesto(percorso(nome + ".txt"));
    if (esiste(percorso(nome + ".dat.log"))) d.log = leggiTesto(percorso(nome + ".dat.log"));
    return d;
  }

  std::string dir_;
};

// Wraps stanza contents (written with "\n") into a whole document.
inline std::string documento(const std::string& numStanze, const std::string& corpo) {
  return "<velmoraDump version=\"" VL2DUMP_VERSIONE_DUMP "\" numStanze=\"" + numStanze + "\">" + corpo +
         "\n</velmoraDump>";
}

}  // namespace prova
