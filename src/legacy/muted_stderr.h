#pragma once
// libmdb writes remarks of its own ("warning: ...", in English) to standard error while it reads a
// file. What matters of them reaches people through this program's own messages (rows not read,
// damaged pages), so standard error is pointed at /dev/null for the length of each library call.

namespace kel::legacy {

class MutedStderr {
 public:
  MutedStderr();
  ~MutedStderr();
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  int saved_ = -1;  // the standard error in force before, while muted
};

}  // namespace kel::legacy
