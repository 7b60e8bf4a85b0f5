#pragma once
// Byte input and output for the command-line tool.

#include <string>

namespace kel::cli {

// Whole file as bytes; "-" or an empty path reads standard input. Throws Failure when unreadable.
std::string read_input(const std::string& path);

// Writes bytes to standard output unchanged and flushes it; throws Failure when they could not
// all be written.
void write_output(const std::string& bytes);

}  // namespace kel::cli
