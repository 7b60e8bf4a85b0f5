// Timings of the text editor window with a large result list (Qt timing harness):
//   editor_timing [MB] [FOLDER]
// builds a result list of at least MB megabytes (default 20, counted as UTF-16 in memory, two
// bytes a character) from a generated data file in FOLDER (default /tmp/kelkel_editor_bench),
// with the real list builder and the default display configuration, and writes it as a UTF-8 file.
// Then, through the real Editor, each step followed by a processed event-loop round and a repaint:
//   - taking the list as callers hand it over (clipboard, show_Text) and opening the file;
//   - scrolling: to the end and back, page downs spread over the text, scroll bar jumps;
//   - the find panel: next hits near the end, searches from the top, a term that is missing.
// A step over about 100 ms is a visible stall. Runs on the offscreen platform unless a display is
// set.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/display_config.h"
#include "db/database.h"
#include "db/record_set.h"
#include "db_bench_data.h"
#include "core/progress.h"
#include "search/result_list.h"
#include "text/text_file.h"
#include "ui/app_font.h"
#include "ui/dialogs/dialogs.h"
#include "ui/editor/editor_window.h"
#include "ui/editor/find_panel.h"

namespace fs = std::filesystem;

namespace {

// A term that the list holds only near its end (three times).
const std::u16string kLateTerm = u"最終確認のお知らせ";

double ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The result list of the generated mails, repeated until it holds `chars` characters, with the
// late term in the last records.
std::u16string make_list(const fs::path& folder, std::size_t chars) {
  const fs::path file = folder / "list.mdb";
  constexpr std::int64_t kMails = 16000;
  const fs::path marker = folder / ("mails_" + std::to_string(kMails));
  if (!fs::exists(marker) || !fs::exists(file)) {
    kel::bench::generate_mail_archive(KEL_TEMPLATE_FILE, file, kMails);
    std::ofstream(marker) << kMails;
  }
  kel::db::Database data = kel::db::Database::open(file);
  kel::db::RecordSet list = data.open_record_set(u"ログ");
  kel::DisplayConfig config;
  kel::set_DisplayDefaults(config);
  kel::NullProgressView view;
  kel::ProgressBar bar(view);
  const std::u16string one = kel::search::build_ResultList(bar, list, config);
  std::u16string text;
  text.reserve(chars + one.size() + 1000);
  while (text.size() < chars) text += one;
  // Cut back to the record that ends at the wanted size.
  const std::u16string separator = u"\r\n" + std::u16string(65, u'-');
  text.resize(text.rfind(separator, chars) + separator.size());
  const std::u16string tail = u"\r\n件　名：" + kLateTerm + u"\r\n内　容：\r\n" + kLateTerm + u"です。" + kLateTerm +
                              u"\r\n" + std::u16string(65, u'-');
  text.insert(text.size() - one.size() / 50, tail);
  return text;
}

struct Steps {
  double worst = 0;
  double total = 0;
  int count = 0;
  void add(double took) {
    worst = std::max(worst, took);
    total += took;
    ++count;
  }
};

void print(const char* name, double value) {
  std::printf("%-62s %10.1f\n", name, value);
  std::fflush(stdout);
}

void print_steps(const std::string& name, const Steps& s) {
  print((name + ": steps").c_str(), s.count);
  print((name + ": mean ms").c_str(), s.count > 0 ? s.total / s.count : 0);
  print((name + ": worst ms").c_str(), s.worst);
}

}  // namespace

int main(int argc, char** argv) {
  const double megabytes = argc > 1 ? std::stod(argv[1]) : 20.0;
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/kelkel_editor_bench");
  fs::create_directories(folder);
  if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kelkel"));
  kel::ui::set_ApplicationFont();

  const std::u16string list = make_list(folder, static_cast<std::size_t>(megabytes * 1e6 / 2));
  const fs::path list_file = folder / "list.txt";
  const std::string utf8 = kel::encode_TextFile(list, kel::TextFileCode::Utf8Lf);
  std::ofstream(list_file, std::ios::binary) << utf8;
  std::printf("list: %zu characters (%.1f MB as UTF-16, %.1f MB as UTF-8 file)   platform: %s   (2 shared cores)\n",
              list.size(), list.size() * 2 / 1e6, utf8.size() / 1e6,
              qEnvironmentVariableIsSet("DISPLAY") ? "display" : "offscreen");
  std::printf("%-62s %10s\n", "measure", "value");

  kel::DisplayConfig display;
  kel::set_DisplayDefaults(display);
  QWidget frame;
  frame.resize(1024, 720);
  frame.show();
  kel::ui::DialogScript script;
  kel::ui::Dialogs::set_script(&script);

  // One step: the action, a processed event-loop round and a repaint of the text view.
  kel::ui::Editor* editor = nullptr;
  auto step = [&](const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    QApplication::processEvents();
    if (editor != nullptr) editor->text_view()->viewport()->repaint();
    return ms(timer);
  };

  // ---- Taking the list and opening the file: the first screen, then the event-loop rounds that
  // add the rest until the whole text is in the view.
  const QString shown = QString::fromStdU16String(list);
  auto load = [&](const std::string& name, const std::function<void()>& action) {
    QElapsedTimer whole;
    whole.start();
    print((name + ": first screen (one round), ms").c_str(), step(action));
    Steps rounds;
    while (editor->loading()) rounds.add(step([] {}));
    print((name + ": whole text in the view, ms").c_str(), ms(whole));
    print_steps(name + ": rounds while loading", rounds);
  };
  load("show_Text (clipboard, new window)", [&] { editor = kel::ui::show_Text(display, &frame, shown); });
  QPlainTextEdit* view = editor->text_view();
  print("blocks (lines) in the view", view->document()->blockCount());
  load("show_Text again (window open)", [&] { kel::ui::show_Text(display, &frame, shown); });
  load("開く(&O) of the UTF-8 file", [&] {
    script.answer_file(QString::fromStdString(list_file.string()));
    editor->menu_open_Click();
  });
  if (editor->text() != list) {
    std::fprintf(stderr, "the file did not open whole\n");
    return 1;
  }
  print("typing one character at the end, ms", step([&] {
          view->moveCursor(QTextCursor::End);
          QTest::keyClick(view, Qt::Key_A);
        }));

  // ---- Scrolling.
  Steps ends, pages, jumps;
  for (int i = 0; i < 5; ++i) {
    ends.add(step([&] { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); }));
    ends.add(step([&] { QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier); }));
  }
  QScrollBar* bar = view->verticalScrollBar();
  for (int part = 0; part <= 20; ++part) {
    jumps.add(step([&] { bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * part / 20)); }));
    view->setTextCursor(view->cursorForPosition(QPoint(1, 1)));
    for (int i = 0; i < 10; ++i) pages.add(step([&] { QTest::keyClick(view, Qt::Key_PageDown); }));
  }
  print_steps("Ctrl+End / Ctrl+Home", ends);
  print_steps("scroll bar jumps (21 places)", jumps);
  print_steps("page down (10 at each of 21 places)", pages);

  // ---- The find panel.
  editor->action(QStringLiteral("menu_kensaku"))->trigger();
  kel::ui::FindPanel* panel = editor->find_panel();
  panel->textken()->setText(QString::fromStdU16String(kLateTerm));
  Steps next, top, missing;
  view->moveCursor(QTextCursor::Start);
  for (int i = 0; i < 3; ++i) next.add(step([&] { panel->next_button()->click(); }));
  const auto hit = view->textCursor();
  if (!hit.hasSelection() || hit.selectedText() != QString::fromStdU16String(kLateTerm)) {
    std::fprintf(stderr, "the find panel did not find the term\n");
    return 1;
  }
  next.add(step([&] { panel->next_button()->click(); }));  // no further match: the message
  for (int i = 0; i < 3; ++i) top.add(step([&] { panel->top_button()->click(); }));
  panel->textken()->setText(QStringLiteral("どこにもない語"));
  for (int i = 0; i < 3; ++i) missing.add(step([&] { panel->top_button()->click(); }));
  print_steps("find next (from the top to the late term, then on)", next);
  print_steps("find from the top (late term)", top);
  print_steps("find from the top (missing term)", missing);
  print("messages shown (one expected: search ended)", static_cast<double>(script.messages().size()));

  return 0;
}
