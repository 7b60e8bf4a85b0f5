/*
 * Turns the old data file into the backup and puts the rebuilt file under its name, using a hard
 * link and two renames. The old file gets its second name first, so the data file's name is never
 * without a file. The hook runs after each step, and an exception from it ends the swap there.
 */
#include "db/file_swap.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "db/compaction.h"

namespace kel::db {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_errno(const fs::path& path) {
  throw std::system_error(errno, std::generic_category(), path.string());
}

}  // namespace

void swap_in_rebuilt(const fs::path& data, const fs::path& rebuilt, const fs::path& backup, const fs::path& work_folder,
                     const SwapHook& hook) {
  const fs::path backup_link = work_folder / "backup.mdb";
  if (::link(data.c_str(), backup_link.c_str()) != 0) {
    // File systems without hard links (memory cards): a copy of the old file is the backup.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) throw_errno(data);
    std::error_code ec;
    fs::copy_file(data, backup_link, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::system_error(ec, data.string());
    // Unlike a link, the copy is new data, so it must be synced before it may replace a previous
    // backup.
    if (!sync_file(backup_link)) throw std::system_error(EIO, std::generic_category(), backup_link.string());
  }
  if (hook) hook(SwapStep::BackupLinked);
  if (std::rename(backup_link.c_str(), backup.c_str()) != 0) throw_errno(backup);
  if (hook) hook(SwapStep::BackupNamed);
  if (std::rename(rebuilt.c_str(), data.c_str()) != 0) throw_errno(data);
  sync_folder(data.parent_path());
  if (hook) hook(SwapStep::Replaced);
}

}  // namespace kel::db
