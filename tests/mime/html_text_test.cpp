// The text of HTML as a browser shows it, on pages of our own with the faults real mail has.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jcode/utf8.h"
#include "mime/html_text.h"
#include "mime_test_support.h"

namespace kel::mime {
namespace {

using testing::u8;

std::u16string html_fixture(const char* name) {
  return utf8::to_utf16(testing::read_bytes(std::filesystem::path(KEL_TEST_DATA_DIR) / "html" / name));
}

TEST(HtmlText, BrokenMarkupKeepsItsText) {
  struct Case {
    const char* fault;
    const char* file;
    const char* want;
  } cases[] = {
      {"<head> never closed", "head_never_closed.html", "The meeting moves to Friday."},
      {"<title> never closed", "title_never_closed.html", "Sales rose 5%.\r\nSee you."},
      {"comment never closed", "comment_never_closed.html", "First line\r\n\r\nSecond line"},
      {"tag across lines, \"<\" in a value", "tag_across_lines.html", "Hello world\r\nnext line"},
      {"entities: named, decimal, hex, without \";\", windows-1252 range", "entities.html",
       "café — €5 ABC <tag> © 2024 ♥ – &unknown; AT&T"},
      {"script and style content not shown", "script_and_style.html", "Shown"},
      {"block elements, <br>, table cells, <pre>", "blocks_and_breaks.html",
       "one\r\ntwo\r\nthree\r\nitem a\r\nitem b\r\n\r\ncell 1 cell 2\r\n  kept  spaces\r\nsecond\r\nafter"},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(text_Of_Html(html_fixture(c.file))), c.want) << c.fault;
}

TEST(HtmlText, ManyUnclosedElementsStayLinear) {
  // Each unclosed element ends at the next tag; none of them hides the text after it.
  std::u16string html;
  for (int i = 0; i < 20000; ++i) html += u"<title>t<script>s<style>x<!-- c <b>word</b> ";
  const std::u16string text = text_Of_Html(html);
  EXPECT_NE(text.find(u"word"), std::u16string::npos);
  EXPECT_EQ(text.find(u"<"), std::u16string::npos);
}

}  // namespace
}  // namespace kel::mime
