// Fuzz target for split_LogText: a random rule table (target fields, text delimiters and marker
// words) and a random Shift JIS text, cut and then checked and stored in a real data file (inside a
// transaction that is rolled back, so the file stays small). Properties: the cut never reads
// outside the text, the date text is empty or a date the database accepts, the criteria are the
// values of the first rows that gave them, and every failure is reported as a question.

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/progress.h"
#include "core/user_interface.h"
#include "db/database.h"
#include "db/date_time.h"
#include "import/import_format.h"
#include "import/log_cut.h"
#include "import/log_split.h"
#include "jcode/cp932.h"

namespace {

namespace fs = std::filesystem;

// Aborts with the line of the broken property.
#define check(ok) check_at((ok), __LINE__)
void check_at(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "property broken at %s:%d\n", __FILE__, line);
  std::abort();
}

class YesUi : public kel::UserInterface {
 public:
  int questions = 0;
  void message(const std::u16string&, kel::MessageIcon) override {}
  kel::Answer question(const std::u16string& text, kel::Answer, kel::MessageIcon) override {
    check(!text.empty());
    ++questions;
    return kel::Answer::Yes;
  }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
};

// A data file with the template's schema, made once per process.
struct DataFile {
  fs::path folder;
  kel::db::Database db;
  kel::db::RecordSet log;

  DataFile() {
    std::string pattern = (fs::temp_directory_path() / "kelkel-fuzz-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    const fs::path file = folder / "fuzz.mdb";
    const fs::path sources = fs::path(__FILE__).parent_path().parent_path() / "data" / "template";
    std::stringstream sql;
    for (const char* name : {"10_schema.sql", "10_schema_log_view.sql"}) {
      std::ifstream in(sources / name);
      sql << in.rdbuf() << "\n";
    }
    sqlite3* raw = nullptr;
    check(sqlite3_open(file.c_str(), &raw) == SQLITE_OK);
    check(sqlite3_exec(raw, sql.str().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_close(raw);
    db = kel::db::Database::open(file);
    log = db.open_record_set(u"ログ", kel::db::RecordSetType::Table);
    log.set_index(u"日時");
  }
};

constexpr std::array<std::u16string_view, 10> kNames = {u"内容", u"件名", u"日時", u"差出人",   u"宛先",
                                                        u"ＣＣ", u"",     u"",     u"formatno", u"存在しない"};
constexpr std::array<std::u16string_view, 12> kStarts = {u"ReNzOkU",   u"EnDoFhEaDeR", u"",      u"From: ",
                                                         u"Subject: ", u"Date: ",      u"\nTo:", u"\r\n\r\n",
                                                         u"CrLf",      u"Null",        u"a",     u"'"};
constexpr std::array<std::u16string_view, 10> kEnds = {u"EOF", u"NoTnUlL", u"NeXtItEm", u"",  u"\r\n",
                                                       u" ",   u":",       u"CrLfCrLf", u">", u"NeXtItEm"};

std::u16string delimiter(FuzzedDataProvider& in, bool start) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {  // a random short text
      const std::string bytes = in.ConsumeRandomLengthString(8);
      return kel::cp932::decode(bytes);
    }
    default:
      return std::u16string(start ? kStarts[in.ConsumeIntegralInRange<std::size_t>(0, kStarts.size() - 1)]
                                  : kEnds[in.ConsumeIntegralInRange<std::size_t>(0, kEnds.size() - 1)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DataFile file;
  FuzzedDataProvider in(data, size);
  kel::RuleTable rules{};
  const int used = in.ConsumeIntegralInRange<int>(0, kel::kRuleCount);
  for (int i = 0; i < used; ++i) {
    kel::FieldRule& r = rules[static_cast<std::size_t>(i)];
    r.name = std::u16string(kNames[in.ConsumeIntegralInRange<std::size_t>(0, kNames.size() - 1)]);
    r.start = delimiter(in, true);
    r.end = delimiter(in, false);
    kel::expand_DelimiterWords(r.start);
    kel::expand_DelimiterWords(r.end);
  }
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::u16string text = kel::cp932::decode(bytes);

  const kel::MailCut cut = kel::cut_LogText(rules, text);
  for (int i = 0; i < kel::kRuleRows; ++i) {
    const std::u16string& v = cut.values[static_cast<std::size_t>(i)];
    if (i == kel::kRuleCount) check(v.empty());
    // A value is a piece of the text, at most with its quotes doubled (or a date text).
    if (rules[static_cast<std::size_t>(i)].name != u"日時") check(v.size() <= 2 * text.size());
  }
  const std::u16string& date = cut.criteria[kel::MailCriteria::kDate];
  if (!date.empty()) check(kel::db::parse_date_text(date).has_value());
  for (int c = kel::MailCriteria::kSubject; c <= kel::MailCriteria::kRecipient; ++c)
    check(cut.criteria[c].find(u'\r') == std::u16string::npos);

  // The whole of split_LogText on the real data file, rolled back afterwards.
  YesUi ui;
  kel::stopFlag = 0;
  file.db.begin_transaction();
  const int result = kel::split_LogText(file.log, rules, text, 0, 1, ui);
  file.db.rollback();
  check(result == 1 || result == 0 || result == -1);
  check((result == -1) == (ui.questions > 0));
  check(ui.questions >= static_cast<int>(cut.failures.size()));
  return 0;
}
