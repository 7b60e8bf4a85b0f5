/*
 * Builds the read-me path and loads that file as text with uniform CR LF line ends.
 */
#include "shell/read_me.h"

#include <fstream>
#include <iterator>

#include "app/program_home.h"
#include "text/text_file.h"

namespace kel {

std::u16string readMe_Path(std::u16string_view folder) {
  std::u16string path(folder);
  // An empty folder gets no slash, so the result stays the relative "ReadMe.txt" instead of
  // pointing at the root directory.
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  return path + u"ReadMe.txt";
}

std::optional<std::u16string> read_ReadMe(std::u16string_view path) {
  std::ifstream in(to_fs_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  // Line ends become uniform before the test below, so a final lone LF is not given a second
  // break.
  std::u16string text = to_crlf(decode_TextFile(bytes));
  // Every line, the last one included, ends with CR LF.
  if (!text.empty() && !text.ends_with(u"\r\n")) text += u"\r\n";
  return text;
}

}  // namespace kel
