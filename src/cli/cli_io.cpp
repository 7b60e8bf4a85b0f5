#include "cli/cli_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/cli_command.h"

namespace kel::cli {

std::string read_input(const std::string& path) {
  if (path.empty() || path == "-") {
    std::string data;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, n);
    if (std::ferror(stdin)) throw Failure("cannot read standard input");
    return data;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw Failure(path + " is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Failure("cannot read " + path);
  return std::move(ss).str();
}

void write_output(const std::string& bytes) {
  // The flush is checked too: a short output sits in the buffer until then, and a full device
  // reports itself only there.
  if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ||
      std::fflush(stdout) != 0 || std::ferror(stdout))
    throw Failure(std::string("cannot write standard output: ") + std::strerror(errno));
}

}  // namespace kel::cli
