#pragma once
// Saving attachments into a folder the person chose. The file name comes from the mail, so it is
// made safe first (safe_FileName): it never leaves the folder, never names a special entry and
// never carries control characters. An existing file is replaced only when the person says so
// (kOverwriteQuestion, default No); on No the attachment goes under the first free name
// "name (2).ext", "name (3).ext", ... Files are created exclusively (never through a link that
// someone put in the folder); a replaced file is written beside it first and renamed over it, so a
// failed save never leaves half a file under the name.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_interface.h"
#include "mime/attachments.h"

namespace kel::originals {

// "「" + name + "」は既にあります。上書きしますか？"
std::u16string overwrite_Question(std::u16string_view name);
inline constexpr std::u16string_view kNoFolderMessage = u"保存先のフォルダがありません。";

// A file name for an attachment: "/" and "\" become "_", control characters go, leading blanks
// and trailing blanks and dots go, a name of dots only or an empty one becomes "attachment" +
// (index + 1) + an extension for its type; at most 200 bytes of UTF-8 (the extension kept).
std::string safe_FileName(std::u16string_view name, std::size_t index, std::string_view mime_type);

enum class SaveOutcome {
  Saved,          // under its own (safe) name
  SavedFreeName,  // its name was taken and the person did not want it replaced
  Replaced,       // the existing file was replaced after the question
  Failed,         // see `error`
};

struct SavedAttachment {
  SaveOutcome outcome = SaveOutcome::Failed;
  std::filesystem::path path;  // where it went
  std::u16string error;        // why it failed (a message for the person)
};

// Saves one attachment (its `data` must be filled) as number `index` of its mail.
SavedAttachment save_Attachment(UserInterface& ui, const mime::Attachment& attachment, std::size_t index,
                                const std::filesystem::path& folder);

}  // namespace kel::originals
