#pragma once
// The last step of a compaction: the data file becomes the backup and the rebuilt file takes the
// data file's name, in an order that leaves the data file's name on a whole file at every moment
// (a hard link names the old file as the backup, then one rename puts the new file over the old).

#include <filesystem>
#include <functional>

namespace kel::db {

enum class SwapStep {
  BackupLinked,  // the old file has a second name in the work folder
  BackupNamed,   // ... which has become the backup's name (a previous backup is replaced)
  Replaced,      // the rebuilt file has the data file's name
};

// Called after each step (tests stop the swap there by throwing).
using SwapHook = std::function<void(SwapStep)>;

// `rebuilt` and `work_folder` lie on the data file's file system. Throws std::system_error; when
// it does, the data file's name still names the old file or, after the last step, the new one.
void swap_in_rebuilt(const std::filesystem::path& data, const std::filesystem::path& rebuilt,
                     const std::filesystem::path& backup, const std::filesystem::path& work_folder,
                     const SwapHook& hook = {});

}  // namespace kel::db
