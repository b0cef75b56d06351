// Runs a fuzz target once over every file of the folders (or files) named on
// the command line: the seed corpus and the crash inputs saved as regression
// cases are checked in every build, with or without libFuzzer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n);

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> file;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p = argv[i];
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) file.push_back(e.path());
    } else {
      file.push_back(p);
    }
  }
  std::sort(file.begin(), file.end());
  for (const auto& p : file) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.data()), b.size());
  }
  std::printf("%zu inputs replayed\n", file.size());
  return file.empty() ? 1 : 0;
}
