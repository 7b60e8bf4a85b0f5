// kelkel-cli: the command-line front end over the core libraries.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_command.h"

namespace kel::cli {

// The vector is built on the first call, so code that runs before main can add commands whatever
// order the source files are initialised in. The reference must be kept as such by callers that
// add to it.
std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

void print_usage(std::FILE* to) {
  std::fprintf(to, "usage: kelkel-cli COMMAND [ARGS...]\n\ncommands:\n");
  // A copy: sorting it for display leaves the order of the registry alone.
  auto commands = registry();
  std::sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const Command& c : commands) std::fprintf(to, "  %-10s %s\n", c.name.c_str(), c.summary.c_str());
  std::fprintf(to, "\n'kelkel-cli COMMAND --help' describes a command.\n");
}

}  // namespace
}  // namespace kel::cli

int main(int argc, char** argv) {
  using namespace kel::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    print_usage(stderr);
    return kExitUsage;
  }
  // Tested ahead of the lookup, so a command registered under one of these names could not be
  // reached.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_usage(stdout);
    return kExitOk;
  }
  const auto& commands = registry();
  auto it = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == args[0]; });
  if (it == commands.end()) {
    std::fprintf(stderr, "kelkel-cli: unknown command '%s' (see kelkel-cli --help)\n", args[0].c_str());
    return kExitUsage;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // "--help" counts at any position after the command name, and the command is then not run at
  // all.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::fputs(it->help.c_str(), stdout);
    return kExitOk;
  }
  try {
    // The first matching handler wins, so std::exception stands last. Only UsageError gives
    // kExitUsage; every other caught exception gives kExitFailure.
    return it->run(rest);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "kelkel-cli %s: %s\n", it->name.c_str(), e.what());
    return kExitUsage;
  } catch (const Failure& e) {
    std::fprintf(stderr, "kelkel-cli %s: %s\n", it->name.c_str(), e.what());
    return kExitFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelkel-cli %s: %s\n", it->name.c_str(), e.what());
    return kExitFailure;
  }
}
