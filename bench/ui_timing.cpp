// Timings of the desktop program over a data file of a million mails (Qt timing harness):
//   ui_timing [MAILS] [FOLDER]
// makes (once) FOLDER/data/Kel.mdb with MAILS generated mails (default 1,000,000; FOLDER default
// /tmp/kelkel_ui_bench), then measures in one run of the real main window:
//   - process start to the painted window showing the first record;
//   - next, previous, last and a jump by the position box, each until repainted;
//   - scrolling the data sheet from top to bottom (rows read, resident memory);
//   - re-sorting by each key button and by the direction commands, until repainted;
//   - a search through the search window that marks nearly every mail, the moves and a re-sort
//     with its hits shown, "検索条件クリアー(&C)" with those marks standing, and a search with few
//     hits right after it, each until repainted;
//   - the export of the view to mbox through the menu command.
// Runs on the offscreen platform unless a display is set.

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/store/settings_store.h"
#include "db_bench_data.h"
#include "jcode/utf8.h"
#include "ui/app_font.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/log_window.h"
#include "ui/browser/navigation_bar.h"
#include "ui/dialogs/dialogs.h"
#include "ui/frame/mdi_form.h"
#include "ui/search/kensaku_frm.h"

namespace fs = std::filesystem;

namespace {

// Seconds since this process started (its start time from /proc, against the boot clock).
double seconds_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  std::vector<std::string> fields;
  std::size_t pos = close + 2;
  while (pos < line.size()) {
    const std::size_t next = line.find(' ', pos);
    fields.push_back(line.substr(pos, next - pos));
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  const double start_ticks = std::stod(fields.at(19));  // field 22 of the file
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec + now.tv_nsec / 1e9 - start_ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key) + 1));
  }
  return -1;
}

double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

struct Figures {
  std::vector<std::pair<std::string, double>> rows;
  void add(const std::string& name, double value) {
    rows.emplace_back(name, value);
    std::printf("%-58s %10.1f\n", name.c_str(), value);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const double at_main = seconds_since_process_start();
  const long mails = argc > 1 ? std::stol(argv[1]) : 1000000;
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/kelkel_ui_bench");
  const fs::path home = folder / "home";
  const fs::path data = home / "data";
  const fs::path file = data / "Kel.mdb";
  const fs::path marker = folder / ("mails_" + std::to_string(mails));
  fs::create_directories(data);
  fs::create_directories(folder / "config");
  fs::copy_file(KEL_TEMPLATE_FILE, home / "Kel.org", fs::copy_options::overwrite_existing);
  if (!fs::exists(marker) || !fs::exists(file)) {
    // Generating is not part of the figures: the program is started again afterwards.
    kel::bench::generate_mail_archive(KEL_TEMPLATE_FILE, file, mails);
    std::ofstream(marker) << mails;
    std::fprintf(stderr, "data file ready; run again to measure\n");
    execv("/proc/self/exe", argv);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("KELKEL_HOME", QByteArray::fromStdString(home.string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "config").string()));
  fs::remove(home / "kelkel.ini");  // every run starts from the default data file

  Figures figures;
  std::printf("mails: %ld   platform: %s   (2 shared cores)\n", mails,
              qEnvironmentVariableIsSet("DISPLAY") ? "display" : "offscreen");
  std::printf("%-58s %10s\n", "measure", "value");

  // ---- Start to the painted first record.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kelkel"));
  kel::ui::set_ApplicationFont();
  kel::frame::MDIForm1 frame(kel::program_home_at(kel::utf8::to_utf16(home.string())));
  if (!frame.load()) return 1;
  frame.resize(1024, 720);
  frame.show();
  kel::ui::LogWindow* log = frame.log();
  QApplication::processEvents();
  log->repaint();
  const double started = seconds_since_process_start();
  figures.add("process start to main, ms", at_main * 1000);
  figures.add("process start to painted first record, ms", started * 1000);
  figures.add("records in the view", log->view_count());
  if (log->count_text()->text() != QStringLiteral("1/%1").arg(mails)) {
    std::fprintf(stderr, "unexpected position box: %s\n", qPrintable(log->count_text()->text()));
    return 1;
  }

  // ---- Moves, each until repainted.
  auto timed = [&](const std::string& name, const std::function<void()>& action, int repeats) {
    double worst = 0, total = 0;
    for (int i = 0; i < repeats; ++i) {
      QElapsedTimer timer;
      timer.start();
      action();
      log->repaint();
      const double took = ms(timer);
      worst = std::max(worst, took);
      total += took;
    }
    figures.add(name + ", mean ms", total / repeats);
    figures.add(name + ", worst ms", worst);
  };
  timed(
      "next", [&] { log->navigate(kel::ui::NavigationBar::Next); }, 50);
  timed(
      "previous", [&] { log->navigate(kel::ui::NavigationBar::Previous); }, 50);
  timed(
      "last",
      [&] {
        log->navigate(kel::ui::NavigationBar::First);
        log->navigate(kel::ui::NavigationBar::Last);
      },
      10);
  int jump = 0;
  timed(
      "jump by the position box",
      [&] {
        log->count_text()->setText(QString::number(1 + (jump++ * 97331L) % mails));
        log->jump_ToPosition();
      },
      20);

  // ---- The data sheet from top to bottom.
  log->action(QStringLiteral("menu_list"))->trigger();
  QApplication::processEvents();
  const long rss_before = status_kb("VmRSS:");
  QScrollBar* bar = log->data_sheet()->verticalScrollBar();
  QElapsedTimer scroll;
  scroll.start();
  constexpr int kSteps = 2000;
  double worst_step = 0;
  for (int step = 0; step <= kSteps; ++step) {
    QElapsedTimer one;
    one.start();
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * step / kSteps));
    log->data_sheet()->viewport()->repaint();
    worst_step = std::max(worst_step, ms(one));
  }
  figures.add("data sheet: 2001 scroll positions top to bottom, total ms", ms(scroll));
  figures.add("data sheet: worst scroll step (repainted), ms", worst_step);
  figures.add("data sheet: rows read from the view", static_cast<double>(log->data_sheet()->log_model()->rows_read()));
  figures.add("resident memory before scrolling, MB", rss_before / 1024.0);
  figures.add("resident memory after scrolling, MB", status_kb("VmRSS:") / 1024.0);
  bar->setValue(0);
  log->action(QStringLiteral("menu_list"))->trigger();

  // ---- Re-sorting.
  const char* keys[6] = {"ID", "差出人", "日時", "件名", "宛先", "CC"};
  for (int k : {3, 1, 2, 4, 5, 0}) {
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(log->key_button(k), Qt::LeftButton);
    log->repaint();
    figures.add(std::string("re-sort by key button ") + keys[k] + ", ms", ms(timer));
  }
  {
    QElapsedTimer timer;
    timer.start();
    log->action(QStringLiteral("menu_sort_des"))->trigger();
    log->repaint();
    figures.add("re-sort descending (key ID), ms", ms(timer));
  }
  {
    QTest::mouseClick(log->key_button(2), Qt::LeftButton);
    QElapsedTimer timer;
    timer.start();
    log->action(QStringLiteral("menu_sort_ase"))->trigger();
    log->repaint();
    figures.add("re-sort ascending (key 日時), ms", ms(timer));
  }
  figures.add("peak resident memory, MB", status_kb("VmHWM:") / 1024.0);

  // ---- Searches through the search window, the view with the hits, and clearing the search.
  {
    kel::ui::DialogScript script;  // a message (no hits) is recorded instead of waiting
    kel::ui::Dialogs::set_script(&script);
    log->action(QStringLiteral("menu_kenskau"))->trigger();
    kel::ui::KensakuFrm* window = log->search_window();
    auto search_for = [&](const QString& term, const std::string& name) {
      window->Text1(0)->setText(term);
      QElapsedTimer timer;
      timer.start();
      QTest::mouseClick(window->SSCommand1(), Qt::LeftButton);
      log->repaint();
      figures.add(name + ", ms", ms(timer));
      figures.add(name + ", records in the view", log->view_count());
    };
    search_for(QStringLiteral("お"), "search marking nearly every mail (内容 お)");
    timed(
        "next with the hits shown", [&] { log->navigate(kel::ui::NavigationBar::Next); }, 50);
    timed(
        "last with the hits shown",
        [&] {
          log->navigate(kel::ui::NavigationBar::First);
          log->navigate(kel::ui::NavigationBar::Last);
        },
        10);
    {
      QElapsedTimer timer;
      timer.start();
      QTest::mouseClick(log->key_button(3), Qt::LeftButton);
      log->repaint();
      figures.add("re-sort by key button 件名 with the hits shown, ms", ms(timer));
      QTest::mouseClick(log->key_button(0), Qt::LeftButton);
    }
    {
      QElapsedTimer timer;
      timer.start();
      log->action(QStringLiteral("menu_serch_cls"))->trigger();
      log->repaint();
      figures.add("検索条件クリアー with nearly every mail marked, ms", ms(timer));
      figures.add("records in the view after clearing", log->view_count());
    }
    search_for(QStringLiteral("ぞざ"), "search with few hits right after (内容 ぞざ)");
    window->close();
    kel::ui::Dialogs::set_script(nullptr);
  }

  // ---- The export of the view's mails to mbox (built from the fields: the generated records
  // have no kept originals), the save dialog answered by a script.
  {
    const fs::path mbox = folder / "export.mbox";
    fs::remove(mbox);
    kel::ui::DialogScript script;
    script.answer_save(kel::ui::SaveChoice{QString::fromStdString(mbox.string()), 0});
    kel::ui::Dialogs::set_script(&script);
    QElapsedTimer timer;
    timer.start();
    log->action(QStringLiteral("menu_export_mbox"))->trigger();
    const double took = ms(timer);
    kel::ui::Dialogs::set_script(nullptr);
    figures.add("export of the view to mbox (menu to message), ms", took);
    figures.add("export of the view to mbox, mails per second", log->view_count() / (took / 1000.0));
    figures.add("export of the view to mbox, MB", static_cast<double>(fs::file_size(mbox)) / (1024.0 * 1024.0));
    fs::remove(mbox);
  }

  QElapsedTimer closing;
  closing.start();
  frame.close();
  figures.add("shut-down (saves, data file closed), ms", ms(closing));
  return 0;
}
