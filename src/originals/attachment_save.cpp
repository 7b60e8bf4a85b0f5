/*
 * Writes one mail attachment into a chosen folder under a name derived from the mail.
 * save_Attachment gets the name from safe_FileName and tries to create that file through
 * write_NewFile. Only when the name is taken does it ask the person, then either replaces the file
 * by a rename or looks for a numbered free name. The result starts as Failed, so an early return
 * needs to set only the error text.
 */
#include "originals/attachment_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "jcode/utf8.h"
#include "originals/new_file.h"

namespace kel::originals {
namespace {

// Stays below the usual 255-byte limit for a file name, with room for what save_Attachment adds: "
// (9999)" makes 207 bytes, the leading dot and ".partial" make 209.
constexpr std::size_t kMaxNameBytes = 200;

std::string extension_for(std::string_view mime_type) {
  struct Known {
    std::string_view type, extension;
  };
  static constexpr Known kKnown[] = {
      {"image/png", ".png"},  {"image/jpeg", ".jpg"},      {"image/gif", ".gif"},      {"text/plain", ".txt"},
      {"text/html", ".html"}, {"application/pdf", ".pdf"}, {"message/rfc822", ".eml"}, {"application/zip", ".zip"}};
  for (const Known& k : kKnown)
    if (k.type == mime_type) return std::string(k.extension);
  return ".bin";
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string cut_utf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // text[end] is the first byte left out; while it is a continuation byte the cut moves back. With
  // limit 4, two 3-byte characters are cut at 3.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// The two parts joined give the name again. "a.tar.gz" splits into "a.tar" and ".gz"; a leading
// dot, or an ending over 16 bytes with its dot, counts as no extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > 16) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

std::u16string shown(const std::filesystem::path& path) { return utf8::to_utf16(path.filename().string()); }

std::u16string failure_text(const std::filesystem::path& path, int error) {
  return shown(path) + u" を保存できませんでした。\r" + utf8::to_utf16(std::strerror(error));
}

}  // namespace

std::u16string overwrite_Question(std::u16string_view name) {
  return u"「" + std::u16string(name) + u"」は既にあります。上書きしますか？";
}

std::string safe_FileName(std::u16string_view name, std::size_t index, std::string_view mime_type) {
  std::u16string clean;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD) continue;
    clean.push_back(c == u'/' || c == u'\\' ? u'_' : c);
  }
  std::size_t begin = 0;
  while (begin < clean.size() && (clean[begin] == u' ' || clean[begin] == u'\u3000')) ++begin;
  std::size_t end = clean.size();
  while (end > begin && (clean[end - 1] == u' ' || clean[end - 1] == u'.' || clean[end - 1] == u'\u3000')) --end;
  std::string result = utf8::from_utf16(std::u16string_view(clean).substr(begin, end - begin));
  // True for an empty result too, which is what ".." has become after the trimming. Index 0 with
  // type image/png then gives "attachment1.png".
  if (result.find_first_not_of('.') == std::string::npos)
    result = "attachment" + std::to_string(index + 1) + extension_for(mime_type);
  if (result.size() > kMaxNameBytes) {
    // Only the stem is shortened. The extension has at most 16 bytes, so the subtraction leaves at
    // least 184 and cannot wrap.
    auto [stem, extension] = split_extension(result);
    result = cut_utf8(stem, kMaxNameBytes - extension.size()) + extension;
  }
  return result;
}

SavedAttachment save_Attachment(UserInterface& ui, const mime::Attachment& attachment, std::size_t index,
                                const std::filesystem::path& folder) {
  SavedAttachment saved;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    saved.error = std::u16string(kNoFolderMessage);
    return saved;
  }
  const std::string name = safe_FileName(attachment.name, index, attachment.mime_type);
  const std::filesystem::path wanted = folder / name;
  saved.path = wanted;
  // The exclusive create is also the test for a taken name, so no other program can slip a file in
  // between test and write.
  int error = write_NewFile(wanted, attachment.data, 0644);
  if (error == 0) {
    saved.outcome = SaveOutcome::Saved;
    return saved;
  }
  if (error != EEXIST) {
    saved.error = failure_text(wanted, error);
    return saved;
  }
  if (ui.question(overwrite_Question(utf8::to_utf16(name)), Answer::No) == Answer::Yes) {
    // Written beside it first, then renamed over it (a link in its place is replaced, not followed).
    const std::filesystem::path partial = folder / ("." + name + ".partial");
    // A partial file left by an interrupted run would make the exclusive create fail with EEXIST.
    // The result of the removal is not needed, as write_NewFile reports a name still taken.
    std::filesystem::remove(partial, ec);
    error = write_NewFile(partial, attachment.data, 0644);
    if (error == 0 && ::rename(partial.c_str(), wanted.c_str()) != 0) {
      // errno is read before unlink, which may change it.
      error = errno;
      ::unlink(partial.c_str());
    }
    if (error != 0) {
      saved.error = failure_text(wanted, error);
      return saved;
    }
    saved.outcome = SaveOutcome::Replaced;
    return saved;
  }
  auto [stem, extension] = split_extension(name);
  // Each try creates the file itself: "a.pdf" leads to "a (2).pdf", then "a (3).pdf". An error
  // other than EEXIST ends the search, since another name would not cure it.
  for (int k = 2; k < 10000; ++k) {
    const std::filesystem::path free = folder / (stem + " (" + std::to_string(k) + ")" + extension);
    error = write_NewFile(free, attachment.data, 0644);
    if (error == EEXIST) continue;
    saved.path = free;
    if (error != 0) {
      saved.error = failure_text(free, error);
      return saved;
    }
    saved.outcome = SaveOutcome::SavedFreeName;
    return saved;
  }
  saved.error = failure_text(wanted, EEXIST);
  return saved;
}

}  // namespace kel::originals
