// The code conversion window against the command-line tool's conversions of the same text.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

#include "jcode/cp932.h"
#include "ui/browser/body_view.h"
#include "ui/convert/cnv_window.h"
#include "ui_fixture.h"

namespace kel::ui::test {
namespace {

using ConvertWindowTest = UiTest;

// The window's boxes and the CLI modes that make the same conversion.
const char* const kCliModes[5] = {"jis-run", "jis", "sjis-to-jis", "encode-word", "decode-words"};

// The Shift JIS bytes of a box's text with its line ends as CR LF.
std::string sjis_crlf(const QString& text) {
  QString crlf = text;
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return cp932::encode(crlf.toStdU16String());
}

// `kelkel-cli convert MODE` over the Shift JIS bytes of `text` with CR LF line ends: the bytes it
// writes.
std::string cli_convert(const char* mode, const QString& text) {
  const std::string input = sjis_crlf(text);
  QProcess cli;
  cli.start(QStringLiteral(KEL_CLI_PROGRAM), {QStringLiteral("convert"), QString::fromLatin1(mode)});
  EXPECT_TRUE(cli.waitForStarted());
  cli.write(input.data(), static_cast<qint64>(input.size()));
  cli.closeWriteChannel();
  EXPECT_TRUE(cli.waitForFinished(20000));
  EXPECT_EQ(cli.exitCode(), 0) << mode;
  return cli.readAllStandardOutput().toStdString();
}

TEST_F(ConvertWindowTest, EveryBoxMatchesTheCommandLineConversion) {
  ASSERT_TRUE(start());
  log()->action("menu_cnv")->trigger();
  CnvWindow* window = log()->cnv_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("convert"));
  EXPECT_EQ(window->start_button()->text(), QStringLiteral("変換開始"));

  const QString inputs[] = {
      QStringLiteral("日本語のテキスト、ｶﾀｶﾅ と ASCII。\n二行目①"),
      QStringLiteral("\x1b$B$3$s$K$A$O\x1b(B world\n\x1b(I12\x1b(B"),
      QStringLiteral("$3$s$K$A$O"),
      QStringLiteral("Subject: =?ISO-2022-JP?B?GyRCJEgkNyRGGyhC?= and =?iso-2022-jp?B?GyRCJDMkcyRLJEEkTxsoQg==?="),
      QString(),
  };
  for (const QString& input : inputs) {
    SCOPED_TRACE(input.toStdString());
    window->box(0)->setPlainText(input);
    QTest::mouseClick(window->start_button(), Qt::LeftButton);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(sjis_crlf(window->box_text(i + 1)), cli_convert(kCliModes[i], input)) << kCliModes[i];
    }
    // The same input twice gives the same results.
    const QString first = window->box_text(4);
    window->action("menu_SJIS2ISO2022")->trigger();
    EXPECT_EQ(window->box_text(4), first);
  }
  // Empty input: the encoded word's frame with nothing inside, the other boxes empty.
  EXPECT_EQ(window->box_text(4), QStringLiteral("=?iso-2022-jp?B?"
                                                "?="));
  for (int i : {1, 2, 3, 5}) EXPECT_TRUE(window->box_text(i).isEmpty()) << i;
}

// True when every character of `text` is drawn with a glyph of some font (the font's own or a
// fallback one), none with the empty box a font shows for a character it does not hold.
bool draws_with_glyphs(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  for (const QGlyphRun& run : runs)
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  return !runs.isEmpty();
}

// The escape character's picture in the conversion window and the emoji of mails in the body view
// draw as characters, not as empty boxes (the install script installs fonts that hold them).
TEST_F(ConvertWindowTest, TheEscapePictureAndEmojiDrawAsCharacters) {
  ASSERT_TRUE(start());
  log()->action("menu_cnv")->trigger();
  CnvWindow* window = log()->cnv_window();
  ASSERT_FALSE(draws_with_glyphs(window->box(3)->font(), QString(QChar(0xE000))));  // the check sees boxes
  window->box(0)->setPlainText(QStringLiteral("漢字"));
  window->action("menu_SJIS2JIS")->trigger();
  const QString shown = window->box(3)->toPlainText();
  ASSERT_TRUE(shown.startsWith(QChar(0x241B)));
  EXPECT_TRUE(draws_with_glyphs(window->box(3)->font(), shown));
  for (const char* emoji : {"\U0001F600", "\U0001F4F1", "\u2600\u2601\u260E", "\u2764\uFE0F"}) {
    SCOPED_TRACE(emoji);
    EXPECT_TRUE(draws_with_glyphs(log()->body_view()->font(), QString::fromUtf8(emoji)));
  }
}

TEST_F(ConvertWindowTest, ControlCharactersAreShownButCopiedAsTheyAre) {
  ASSERT_TRUE(start());
  log()->action("menu_cnv")->trigger();
  CnvWindow* window = log()->cnv_window();
  window->box(0)->setPlainText(QStringLiteral("漢字"));
  window->action("menu_SJIS2JIS")->trigger();

  const QString real = window->box_text(3);
  EXPECT_TRUE(real.startsWith(QChar(0x1b))) << real.toStdString();
  EXPECT_TRUE(window->box(3)->toPlainText().startsWith(QChar(0x241B)));
  EXPECT_FALSE(window->box(3)->toPlainText().contains(QChar(0x1b)));
  // A copy of all of the box takes the real characters.
  window->box(3)->selectAll();
  window->box(3)->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), real);
  // Box 3 run through the JIS conversion gives the input back.
  window->box(0)->setPlainText(real);
  window->action("menu_JISKIKO2SJIS")->trigger();
  EXPECT_EQ(window->box_text(2), QStringLiteral("漢字"));
}

TEST_F(ConvertWindowTest, TheWindowIsModelessAndClosesWithTheFrame) {
  ASSERT_TRUE(start());
  log()->action("menu_cnv")->trigger();
  QPointer<CnvWindow> window = log()->cnv_window();
  EXPECT_FALSE(window->isModal());
  EXPECT_GE(window->x(), 0);
  EXPECT_GE(window->y(), 0);
  log()->action("menu_cnv")->trigger();  // a second command shows the same window
  EXPECT_EQ(log()->cnv_window(), window.data());
  stop();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace kel::ui::test
