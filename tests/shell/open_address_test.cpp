/*
 * Checks what opening an address returns and shows for each result number, without starting a
 * browser or raising a dialog. FakeOpener gives back a preset result and keeps the addresses it
 * was handed, while RecordingUi keeps the messages and icons. The first two tests pass both to
 * open_Address and then read what they collected. The step from an xdg-open exit status to those
 * same codes is tested separately, through code_of_XdgOpenStatus.
 */
#include "shell/open_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace kel {
namespace {

// Records what the core shows; no dialogs.
class RecordingUi : public UserInterface {
 public:
  void message(const std::u16string& text, MessageIcon icon) override {
    messages.push_back(text);
    icons.push_back(icon);
  }
  // Echoes the Answer passed in, so a question cannot hold up a test.
  Answer question(const std::u16string&, Answer a, MessageIcon) override { return a; }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  // Filled together with icons in message(), so the same index in both belongs to one call.
  std::vector<std::u16string> messages;
  std::vector<MessageIcon> icons;
};

class FakeOpener : public AddressOpener {
 public:
  explicit FakeOpener(std::int32_t result, bool missing = false) : result_(result), missing_(missing) {}
  bool opener_missing() const override { return missing_; }
  // The view is copied into an owned string, so the record stays valid after the caller's text is
  // gone.
  std::int32_t open(std::u16string_view address) override {
    addresses.emplace_back(address);
    return result_;
  }
  std::vector<std::u16string> addresses;

 private:
  std::int32_t result_;
  bool missing_;
};

struct OutcomeCase {
  std::int32_t shell_result;
  std::int32_t returned;
  const char16_t* message;  // nullptr: nothing shown
};

TEST(OpenAddress, EachOutcomeGivesItsCodeAndMessage) {
  // Results above 32 count as success and return 0: 33 gives 0 and no message. From 32 down the
  // number comes back unchanged with a message, and a number without a name here, such as 5, ends
  // in plain "error".
  const OutcomeCase cases[] = {
      {33, 0, nullptr},
      {42, 0, nullptr},
      {2, 2, u"ブラウザを起動できません。\r\rerror no : 2\rERROR_FILE_NOT_FOUND"},
      {3, 3, u"ブラウザを起動できません。\r\rerror no : 3\rERROR_PATH_NOT_FOUND"},
      {8, 8, u"ブラウザを起動できません。\r\rerror no : 8\rSE_ERR_OOM"},
      {11, 11, u"ブラウザを起動できません。\r\rerror no : 11\rERROR_BAD_FORMAT"},
      {31, 31, u"ブラウザを起動できません。\r\rerror no : 31\rSE_ERR_NOASSOC"},
      {5, 5, u"ブラウザを起動できません。\r\rerror no : 5\rerror"},
      {0, 0, u"ブラウザを起動できません。\r\rerror no : 0\rerror"},
      {32, 32, u"ブラウザを起動できません。\r\rerror no : 32\rerror"},
  };
  for (const OutcomeCase& c : cases) {
    // Fresh objects for each row, so the counts of one below belong to this row alone.
    RecordingUi ui;
    FakeOpener opener(c.shell_result);
    EXPECT_EQ(open_Address(ui, opener, u"file:///x y;rm -rf ~"), c.returned) << c.shell_result;
    ASSERT_EQ(opener.addresses.size(), 1u);
    EXPECT_EQ(opener.addresses[0], u"file:///x y;rm -rf ~");  // handed on as it stands
    if (c.message == nullptr) {
      EXPECT_TRUE(ui.messages.empty()) << c.shell_result;
    } else {
      ASSERT_EQ(ui.messages.size(), 1u) << c.shell_result;
      EXPECT_EQ(ui.messages[0], c.message);
      EXPECT_EQ(ui.icons[0], MessageIcon::None);
    }
  }
}

TEST(OpenAddress, AMissingOpenerSaysInJapaneseWhatToInstall) {
  RecordingUi ui;
  // Result 31 is also in the table above, where the opener is present and the text stops at
  // SE_ERR_NOASSOC. The installation hint therefore depends on opener_missing(), not on the code.
  FakeOpener opener(kOpenNoAssociation, true);
  EXPECT_EQ(open_Address(ui, opener, u"https://example.org/"), kOpenNoAssociation);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0],
            u"ブラウザを起動できません。\r\rerror no : 31\rSE_ERR_NOASSOC\r\r"
            u"アドレスを開くプログラム xdg-open がありません。パッケージ xdg-utils をインストールしてください。");
}

TEST(OpenAddress, XdgOpenStatusesMapToTheCodes) {
  struct Case {
    bool started;
    int status;
    // Decides only status 4 in these rows: a local file gives kOpenNoAssociation, another address
    // kOpenFailed. A row that was not started gives kOpenNoAssociation even with status 0, so the
    // status alone does not mean success.
    bool local_file;
    std::int32_t code;
  } const cases[] = {
      {true, 0, false, kOpenDone},          {true, 0, true, kOpenDone},          {true, 2, false, kOpenFileNotFound},
      {true, 3, false, kOpenNoAssociation}, {true, 4, true, kOpenNoAssociation}, {true, 4, false, kOpenFailed},
      {true, 1, false, kOpenFailed},        {true, -1, false, kOpenFailed},      {false, 0, false, kOpenNoAssociation},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_of_XdgOpenStatus(c.started, c.status, c.local_file), c.code) << c.status;
  }
}

}  // namespace
}  // namespace kel
