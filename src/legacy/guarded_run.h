#pragma once
// Runs a piece of work on a legacy file in a child process first: libmdb can loop for minutes or
// crash on a damaged file (the catalog's property lists, for example), which must neither hang
// nor end the program. The child's result (its exit status) says whether the file can be read;
// only then is it read for real in this process.

#include <chrono>
#include <functional>
#include <optional>

namespace kel::legacy {

// Runs `work` in a forked child with standard error discarded and returns its result (0..255),
// or nullopt when the child crashed, threw, or ran longer than `limit` (it is then killed).
// `waiting` is called about every 50 ms while the child runs (to let window events through); when
// it returns false the child is killed and the result is nullopt.
std::optional<int> run_guarded(const std::function<int()>& work, std::chrono::milliseconds limit,
                               const std::function<bool()>& waiting = {});

}  // namespace kel::legacy
