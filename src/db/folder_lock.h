#pragma once
// One compaction at a time in a folder: an advisory lock on the folder itself, taken without
// waiting and given up when the holder ends (also when it is killed), so that a second run never
// deletes the work of a first one that is still going.

#include <filesystem>

namespace kel::db {

class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False when another process (or another lock of this one) holds the folder.
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace kel::db
