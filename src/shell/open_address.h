#pragma once
// Opening an address or a document in the program the desktop associates with it, and what the
// user is told when that fails. The opener itself is the platform's (see ui/shell); this part
// only knows its result codes.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/user_interface.h"

namespace kel {

// Result codes of an opener: above 32 means the address was handed on; 32 or below names the
// failure. The codes the message names:
inline constexpr std::int32_t kOpenDone = 33;
inline constexpr std::int32_t kOpenFileNotFound = 2;
inline constexpr std::int32_t kOpenPathNotFound = 3;
inline constexpr std::int32_t kOpenOutOfMemory = 8;
inline constexpr std::int32_t kOpenBadFormat = 11;
inline constexpr std::int32_t kOpenNoAssociation = 31;
inline constexpr std::int32_t kOpenFailed = 0;  // any other failure

class AddressOpener {
 public:
  virtual ~AddressOpener() = default;
  // Hands `address` (a URL or a path) to the desktop; a code as above.
  virtual std::int32_t open(std::u16string_view address) = 0;
  // After a failed open: true when no opener program could be run at all (it is not installed).
  virtual bool opener_missing() const { return false; }
};

// The line added to the failure message when no opener program is installed.
inline constexpr std::u16string_view kOpenerMissingNote =
    u"アドレスを開くプログラム xdg-open がありません。パッケージ xdg-utils をインストールしてください。";

// The name shown for a failure code ("error" for codes the table does not know).
std::u16string shell_ErrorName(std::int32_t code);

// "ブラウザを起動できません。" CR CR "error no : N" CR name; with `opener_missing`, CR CR and
// kOpenerMissingNote follow.
std::u16string open_AddressMessage(std::int32_t code, bool opener_missing = false);

// Opens `address`; 0 when it was handed on, else the failure code after its message was shown.
std::int32_t open_Address(UserInterface& ui, AddressOpener& opener, std::u16string_view address);

// The code for an exit status of xdg-open (0 done, 2 no such file, 3 no tool for the type, 4 the
// opening failed, anything else an error). `started` false: the opener could not be run at all.
// `local_file_exists`: the address names an existing local file (tells a type without a
// program apart from other failures of status 4).
std::int32_t code_of_XdgOpenStatus(bool started, int exit_status, bool local_file_exists);

}  // namespace kel
