#pragma once
// The shared sample corpus of real mail (KEL_SHARED_DIR/corpus, by default ../shared/corpus beside
// the checkout). It is not part of the repository: a test that reads it starts with
// KEL_SKIP_WITHOUT_CORPUS("what it checks"), which skips it with one line when the corpus is not
// there, so that a clone on its own passes its own tests. The fixtures in tests/*/data cover the
// same behaviours with mails written for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kel::corpus {

inline std::filesystem::path folder() { return std::filesystem::path(KEL_SHARED_DIR) / "corpus"; }

// A file of the corpus by its path inside it ("jpmobile/.../docomo-jis.eml", "INDEX.tsv").
inline std::filesystem::path file(std::string_view relative) { return folder() / relative; }

// The corpus is there when its index is.
inline bool available() {
  std::error_code ec;
  return std::filesystem::is_regular_file(file("INDEX.tsv"), ec);
}

inline std::string skip_line(std::string_view what) {
  return "sample corpus not found at " + folder().string() + ", not run: " + std::string(what);
}

}  // namespace kel::corpus

// Skips the calling test (returns from it) when the corpus is absent.
#define KEL_SKIP_WITHOUT_CORPUS(what) \
  if (!::kel::corpus::available()) GTEST_SKIP() << ::kel::corpus::skip_line(what)
