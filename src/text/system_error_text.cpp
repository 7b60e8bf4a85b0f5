/*
 * Builds the text for an error code from two parts: a fixed Japanese sentence picked by errno
 * value, and the library's own message in full-width parentheses. Only codes of the generic and
 * system categories are looked up by number.
 */
#include "text/system_error_text.h"

#include <cerrno>
#include <string_view>

#include "jcode/utf8.h"

namespace kel {

namespace {

std::u16string_view japanese_text(int value) {
  switch (value) {
    case ENOENT:
      return u"フォルダまたはファイルがありません。";
    case EACCES:
    case EPERM:
      return u"アクセスが許可されていません。";
    case ENOTDIR:
      return u"フォルダではありません。";
    case EISDIR:
      return u"フォルダです。";
    case ENOTEMPTY:
      return u"フォルダが空ではありません。";
    case EEXIST:
      return u"すでにあります。";
    case ENOSPC:
      return u"ディスクに空きがありません。";
    case EROFS:
      return u"読み取り専用の場所です。";
    case EIO:
      return u"読み書きの途中でエラーが起きました。";
    case EBUSY:
      return u"使用中です。";
    case ENAMETOOLONG:
      return u"名前が長すぎます。";
    case ELOOP:
      return u"シンボリックリンクが循環しています。";
    case ENOMEDIUM:
      return u"メディアが入っていません。";
    case ENODEV:
    case ENXIO:
      return u"装置がありません。";
    default:
      return u"システムのエラーです。";
  }
}

}  // namespace

std::u16string describe_SystemError(const std::error_code& error) {
  // The same number in another category can mean something unrelated, so -1 sends it to the
  // default sentence; value 0 ends there too.
  std::u16string text(japanese_text(
      error.category() == std::generic_category() || error.category() == std::system_category() ? error.value() : -1));
  const std::string system = error.message();
  if (!system.empty()) {
    text += u'（';
    text += utf8::to_utf16(system);
    text += u'）';
  }
  return text;
}

}  // namespace kel
