// The library's own remarks on standard error go nowhere while it reads; what is written before
// and after reaches the standard error in force.

#include "legacy/muted_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"

namespace kel::legacy {
namespace {

TEST(MutedStderr, RemarksWrittenMeanwhileGoNowhere) {
  db::test::TempDir dir;
  const auto file = dir / "stderr.txt";
  std::fflush(stderr);
  const int original = ::dup(STDERR_FILENO);
  const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(capture, 0);
  ::dup2(capture, STDERR_FILENO);
  std::fprintf(stderr, "before ");
  {
    const MutedStderr quiet;
    std::fprintf(stderr, "warning: a remark of the library\n");
    {
      const MutedStderr nested;
      std::fprintf(stderr, "warning: another\n");
    }
    std::fprintf(stderr, "warning: after the nested one\n");
  }
  std::fprintf(stderr, "after");
  std::fflush(stderr);
  ::dup2(original, STDERR_FILENO);
  ::close(original);
  ::close(capture);
  EXPECT_EQ(db::test::read_bytes(file), "before after");
}

}  // namespace
}  // namespace kel::legacy
