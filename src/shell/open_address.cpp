/*
 * Hands an address to the given opener and, when the result is 32 or below, builds a message from
 * the code and shows it. A separate mapping turns the outcome of an xdg-open run into the same
 * codes.
 */
#include "shell/open_address.h"

#include <string>

namespace kel {

namespace {

std::u16string decimal(std::int32_t value) {
  const std::string digits = std::to_string(value);
  // The digits and a possible minus sign are ASCII, so widening char by char gives valid UTF-16.
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string shell_ErrorName(std::int32_t code) {
  switch (code) {
    case kOpenFileNotFound:
      return u"ERROR_FILE_NOT_FOUND";
    case kOpenPathNotFound:
      return u"ERROR_PATH_NOT_FOUND";
    case kOpenOutOfMemory:
      return u"SE_ERR_OOM";
    case kOpenBadFormat:
      return u"ERROR_BAD_FORMAT";
    case kOpenNoAssociation:
      return u"SE_ERR_NOASSOC";
    default:
      // kOpenFailed (0) also ends here, so its message reads "error no : 0" and "error".
      return u"error";
  }
}

std::u16string open_AddressMessage(std::int32_t code, bool opener_missing) {
  std::u16string text = u"ブラウザを起動できません。\r\rerror no : " + decimal(code) + u"\r" + shell_ErrorName(code);
  if (opener_missing) text += u"\r\r" + std::u16string(kOpenerMissingNote);
  return text;
}

std::int32_t open_Address(UserInterface& ui, AddressOpener& opener, std::u16string_view address) {
  const std::int32_t result = opener.open(address);
  if (result > 32) return 0;
  ui.message(open_AddressMessage(result, opener.opener_missing()));
  return result;
}

std::int32_t code_of_XdgOpenStatus(bool started, int exit_status, bool local_file_exists) {
  if (!started) return kOpenNoAssociation;  // nothing on this machine opens documents
  switch (exit_status) {
    case 0:
      return kOpenDone;
    case 2:
      return kOpenFileNotFound;
    case 3:
      return kOpenNoAssociation;
    case 4:
      // An existing file gives 31, shown as SE_ERR_NOASSOC; otherwise 0, shown as plain "error".
      return local_file_exists ? kOpenNoAssociation : kOpenFailed;
    default:
      return kOpenFailed;
  }
}

}  // namespace kel
