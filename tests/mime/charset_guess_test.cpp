// Mails whose 8-bit text declares no charset, one per charset such mail is written in.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mime/charset_detect.h"
#include "mime/charset_text.h"
#include "mime_test_support.h"

namespace kel::mime {
namespace {

using testing::u8;

TEST(CharsetGuess, UndeclaredMailsAreReadInTheirCharset) {
  struct Case {
    const char* kind;
    const char* file;
    const char* subject;
    const char* first_body_line;
    const char* body_has;
  } cases[] = {
      {"a Latin-1 mail without charset", "latin1_no_charset.eml", "Réunion déplacée", "Bonjour à tous,",
       "La réunion de lundi est déplacée à mercredi après-midi."},
      {"a Big5 mail without charset", "big5_no_charset.eml", "會議時間變更", "各位同事好：",
       "下週一的會議改到週三下午兩點舉行，請準時出席。"},
      {"a Shift_JIS mail without charset", "shift_jis_no_charset.eml", "会議の変更", "皆様",
       "お疲れ様です。来週の会議は水曜日の午後に変更になりました。"},
      {"an EUC-JP mail without charset", "euc_jp_no_charset.eml", "会議の変更", "皆様",
       "お疲れ様です。来週の会議は水曜日の午後に変更になりました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const testing::Reading r =
        testing::read(testing::read_bytes(std::filesystem::path(KEL_TEST_DATA_DIR) / "charset" / c.file));
    EXPECT_EQ(r.field("Subject"), c.subject);
    EXPECT_EQ(r.first_body_line(), c.first_body_line);
    EXPECT_NE(r.body().find(c.body_has), std::string::npos) << r.body();
  }
}

TEST(CharsetGuess, JapaneseFirstWhenItIsPlausible) {
  // Short kana text: the detector may name anything, Japanese with kana stays Japanese.
  EXPECT_EQ(u8(guess_Text("\x82\xa0\x82\xa2")), "あい");  // Shift JIS
  EXPECT_EQ(u8(guess_Text("\xa4\xa2\xa4\xa4")), "あい");  // EUC-JP
  // Bytes that are no Japanese and no charset the detector names keep every byte as Shift JIS did.
  EXPECT_FALSE(guess_Text("\xff\xfe\xfd").empty());
  EXPECT_TRUE(is_JapaneseCharset("SHIFT_JIS"));
  EXPECT_FALSE(is_JapaneseCharset("CP950"));
}

}  // namespace
}  // namespace kel::mime
