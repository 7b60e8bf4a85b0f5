// Runs a fuzz target's entry point over the inputs it has kept in fuzz/regressions/<target>/, so
// that every input that once crashed it is checked by the ordinary test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s REGRESSION_DIR\n", argv[0]);
    return 2;
  }
  // The empty input and a few bytes every target must survive, whether or not inputs are kept.
  std::vector<std::string> inputs = {"", std::string(1, '\0'), "\x1b$B", "=\r\n", "\xff\xfe"};
  std::error_code ec;
  std::size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ++kept;
  }
  for (const std::string& input : inputs)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  std::printf("%zu kept inputs and %zu fixed inputs ran without a fault\n", kept, inputs.size() - kept);
  return 0;
}
