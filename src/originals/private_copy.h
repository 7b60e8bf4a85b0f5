#pragma once
// Private copies of attachments for opening them with the desktop's program: a folder of this run
// under the temporary folder (mode 0700, so no other user can read or swap a file in it), one
// sub-folder per copy (so the attachment keeps its own safe name and two copies never collide),
// each file written exclusively with mode 0600. The whole folder is removed when the object goes
// (at the program's end): the program that opened a copy may still read it until then.

#include <cstddef>
#include <filesystem>
#include <string>

#include "mime/attachments.h"

namespace kel::originals {

inline constexpr std::u16string_view kNoPrivateFolderMessage = u"一時フォルダを作成できません。";

struct PrivateCopy {
  std::filesystem::path path;  // empty when the copy failed
  std::u16string error;        // why, for the person
};

class PrivateCopies {
 public:
  // `parent`: where the folder is made (empty: the system's temporary folder, $TMPDIR or /tmp).
  explicit PrivateCopies(std::filesystem::path parent = {});
  ~PrivateCopies();
  PrivateCopies(const PrivateCopies&) = delete;
  PrivateCopies& operator=(const PrivateCopies&) = delete;

  // Writes attachment number `index` (its `data` filled) into a new sub-folder.
  PrivateCopy copy(const mime::Attachment& attachment, std::size_t index);
  // The folder of this run (empty until the first copy).
  const std::filesystem::path& folder() const { return folder_; }

 private:
  bool make_folder(std::u16string& error);

  std::filesystem::path parent_;
  std::filesystem::path folder_;
  std::size_t copies_ = 0;
};

}  // namespace kel::originals
