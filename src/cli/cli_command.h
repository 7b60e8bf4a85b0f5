#pragma once
// Subcommands of kelkel-cli. Each command file registers itself with KEL_CLI_COMMAND; main()
// dispatches on the first argument. Exit codes: 0 success, 1 usage error, 2 failure.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kel::cli {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFailure = 2;

// Thrown for a usage error; main() prints "kelkel-cli: <message>" and exits with 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Thrown for a failure; main() prints "kelkel-cli: <message>" and exits with 2.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Command {
  std::string name;
  std::string summary;  // one line for the command list
  std::string help;     // full text for "<command> --help"
  std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& registry();

struct Registrar {
  explicit Registrar(Command c) { registry().push_back(std::move(c)); }
};

}  // namespace kel::cli

#define KEL_CLI_CONCAT2(a, b) a##b
#define KEL_CLI_CONCAT(a, b) KEL_CLI_CONCAT2(a, b)
#define KEL_CLI_COMMAND(...) \
  static const ::kel::cli::Registrar KEL_CLI_CONCAT(kel_cli_registrar_, __LINE__){::kel::cli::Command{__VA_ARGS__}};
