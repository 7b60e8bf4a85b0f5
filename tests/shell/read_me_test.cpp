/*
 * Checks where the ReadMe is looked for and how its bytes become text. Samples go to disk through
 * write_file and come back through read_ReadMe, whose empty optional means that there was no file
 * to read, as opposed to an empty text.
 */
#include "shell/read_me.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR and LF bytes as given. The temporary stream closes at the end of its
// statement, so the bytes are on file before the path is returned, and a second call with the same
// name replaces the contents.
fs::path write_file(const std::string& name, const std::string& bytes) {
  const fs::path dir = fs::temp_directory_path() / "kel_readme_test";
  fs::create_directories(dir);
  const fs::path path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(ReadMe, PathHasOneSlash) {
  EXPECT_EQ(readMe_Path(u"/opt/kelkel/"), u"/opt/kelkel/ReadMe.txt");
  EXPECT_EQ(readMe_Path(u"/opt/kelkel"), u"/opt/kelkel/ReadMe.txt");
  EXPECT_EQ(readMe_Path(u"/"), u"/ReadMe.txt");
}

TEST(ReadMe, LinesEndWithCrLfWhateverTheFileHad) {
  // A last line without an end gains one, so "a" gives "a\r\n", but an empty file stays empty.
  struct Case {
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {"", u""},
      {"a", u"a\r\n"},
      {"a\r\nb\r\n", u"a\r\nb\r\n"},
      {"a\rb", u"a\r\nb\r\n"},
      {"a\nb\n\n", u"a\r\nb\r\n\r\n"},
      {"\x82\xa0\r\n", u"あ\r\n"},              // Shift JIS
      {"\xe3\x81\x82\n", u"あ\r\n"},            // UTF-8
      {"\xef\xbb\xbf\xe3\x81\x82", u"あ\r\n"},  // UTF-8 with a byte order mark
  };
  for (const Case& c : cases) {
    const auto text = read_ReadMe(write_file("ReadMe.txt", c.bytes).u16string());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(ReadMe, MissingFileIsNoText) { EXPECT_FALSE(read_ReadMe(u"/nonexistent/kel/ReadMe.txt").has_value()); }

TEST(ReadMe, TheProgramsOwnReadMeReads) {
  const fs::path own = fs::path(KEL_README_FILE);
  const auto text = read_ReadMe(own.u16string());
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find(u"KelKel"), std::u16string::npos);
  EXPECT_NE(text->find(u"ＬＯＧ作成(L)"), std::u16string::npos);  // as the menu shows it
  EXPECT_EQ(text->find(u'&'), std::u16string::npos);
  // U+FFFD is the Unicode replacement character; finding it would point to bytes that were not
  // decoded.
  EXPECT_EQ(text->find(u'\uFFFD'), std::u16string::npos);
}

}  // namespace
}  // namespace kel
