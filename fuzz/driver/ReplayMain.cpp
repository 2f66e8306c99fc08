// Feeds every file of the given files and folders (folders recursively, in
// name order) once to the fuzz target, as libFuzzer would replay a corpus
// without mutating it. A sanitizer report or an escaping exception ends the
// program with a failure; a folder without a file counts as a failure too,
// so that a misplaced corpus does not pass unnoticed.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// Beyond this a single input counts as slow (quadratic or worse).
constexpr double SlowSeconds = 1.0;

std::vector<fs::path> Inputs(const fs::path& path) {
  std::vector<fs::path> files;
  if (fs::is_directory(path)) {
    for (const auto& entry : fs::recursive_directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
  } else if (fs::is_regular_file(path)) {
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-FILE...\n", argv[0]);
    return 2;
  }
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> files = Inputs(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "%s: no input files\n", argv[i]);
      result = 1;
    }
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // A block of exactly the input's size, so that a read past its end is seen.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
      std::copy(bytes.begin(), bytes.end(), exact.get());
      const auto start = std::chrono::steady_clock::now();
      LLVMFuzzerTestOneInput(exact.get(), bytes.size());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (took.count() > SlowSeconds)
        std::fprintf(stderr, "%s: slow input, %.2f s\n", file.c_str(), took.count());
    }
    std::printf("%s: %zu inputs replayed\n", argv[i], files.size());
  }
  return result;
}
