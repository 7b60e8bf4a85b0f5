// How well the template's "eml" format reads real mail: every message of the shared corpus is cut
// as the import cuts it and compared with an independent reading made with Python's email package
// (data/corpus_expected.tsv, see data/make_corpus_expected.py). Prints the share of messages whose
// subject, sender, date and body come out right. Set KEL_CORPUS_REPORT to a file path to get the
// list of messages that differ, and KEL_CORPUS_DUMP to a folder to get the bodies as cut (Shift
// JIS, one file per message, named by its line in the expected file).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "corpus.h"
#include "db/database.h"
#include "import/import_driver.h"
#include "import/log_cut.h"
#include "import/mail_store.h"
#include "import/transfer_folder.h"
#include "import_test_support.h"
#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using testing::u8;

// Turns each pair of hex digits into one byte, so "4142" gives "AB". An odd last digit is dropped,
// and std::stoi throws on a pair that does not start with a hex digit. Hex lets a field hold tabs
// and line ends without splitting its row.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The 64-bit FNV-1a hash as 16 lower-case hex digits with leading zeros, because it is compared as
// text with body_fnv. No bytes at all give "cbf29ce484222325".
std::string fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The bytes must be unsigned: a negative char would be sign-extended and change the upper bits
  // of h as well.
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  // Sixteen digits and the closing zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Makes one quote of each pair, reading from the left: two quotes give one, three give two, and a
// single quote stays.
std::u16string undouble_quotes(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'') ++i;
  }
  return out;
}

// Drops blanks, tabs and the full-width blank U+3000. Line ends stay, so a field broken over lines
// still differs.
std::u16string without_blanks(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\u3000') out.push_back(c);
  return out;
}

// One row of the expected file. read_expected fills it by position, so the order of the fields
// here must follow the columns.
struct Expected {
  std::string file;
  std::u16string subject, sender;
  std::string date, body_fnv, body_line;
  bool jis_words = false;
  // "prefix" means that body_fnv covers only the first body_bytes bytes of the body; with another
  // kind it covers the whole body.
  std::string body_kind;
  std::size_t body_bytes = 0;
};

std::vector<Expected> read_expected() {
  std::ifstream in(fs::path(KEL_TEST_DATA_DIR) / "corpus_expected.tsv");
  std::vector<Expected> rows;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    // std::getline gives no cell for an empty last column, so short rows are filled up to nine
    // cells before they are read by index.
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    while (f.size() < 9) f.emplace_back();
    // std::stoul throws on empty text, hence the 0 for a row without a body size.
    rows.push_back({f[0], utf8::to_utf16(from_hex(f[1])), utf8::to_utf16(from_hex(f[2])), f[3], f[4], from_hex(f[5]),
                    f[6] == "1", f[7], f[8].empty() ? 0 : static_cast<std::size_t>(std::stoul(f[8]))});
  }
  return rows;
}

// The template's "eml" rules, loaded as the import loads them.
RuleTable template_rules(const fs::path& folder) {
  const fs::path data = testing::make_data_file(folder);
  db::Database db = db::Database::open(data);
  db::RecordSet formats = db.open_record_set(u"format");
  db::RecordSet names = db.open_record_set(u"名称");
  testing::ScriptedUi ui;
  RuleTable rules{};
  for (formats.move_first(); !formats.eof(); formats.move_next()) {
    const ImportFormat f = read_ImportFormat(formats);
    // If several rows have this extension, the last one wins.
    if (f.extension == u"eml") rules = load_FieldRules(f, names, ui);
  }
  formats.close();
  names.close();
  db.close();
  return rules;
}

// The index found here also picks the field's text in MailCut::values. The result is -1 when no
// rule has the name, so callers must check it before they use it as an index.
int row_of(const RuleTable& rules, std::u16string_view name) {
  for (int i = 0; i < kRuleCount; ++i)
    if (rules[static_cast<std::size_t>(i)].name == name) return i;
  return -1;
}

// Counts of messages read right. The _blanks counts compare subject and sender without their
// blanks; date and body have to match exactly in both totals.
struct Tally {
  int total = 0, subject = 0, subject_blanks = 0, sender = 0, sender_blanks = 0, date = 0, body = 0, all = 0,
      all_blanks = 0;
  void print(const char* title) const {
    // An empty tally prints 0.0 instead of dividing by zero; 45 of 60 prints 75.0.
    auto pct = [&](int n) { return total ? 100.0 * n / total : 0.0; };
    std::printf(
        "%s (%d messages)\n  subject %.1f %% (%.1f %% ignoring blanks)\n  sender  %.1f %% (%.1f %% ignoring blanks)\n"
        "  date    %.1f %%\n  body    %.1f %%\n  all four %.1f %% (%.1f %% ignoring blanks)\n",
        title, total, pct(subject), pct(subject_blanks), pct(sender), pct(sender_blanks), pct(date), pct(body),
        pct(all), pct(all_blanks));
  }
};

TEST(CorpusMeasure, TemplateFormatReadsRealMail) {
  KEL_SKIP_WITHOUT_CORPUS("the share of real mails the template's eml format reads right");
  const std::vector<Expected> expected = read_expected();
  // read_expected does not report a file it cannot open, it just returns no rows; that case ends
  // here.
  ASSERT_GT(expected.size(), 1000u);
  testing::TempFolder folder;
  const RuleTable rules = template_rules(folder.path());
  const int subject_row = row_of(rules, u"件名"), sender_row = row_of(rules, u"差出人"),
            date_row = row_of(rules, u"日時"), body_row = row_of(rules, u"内容");
  ASSERT_GE(subject_row, 0);
  ASSERT_GE(sender_row, 0);
  ASSERT_GE(date_row, 0);
  ASSERT_GE(body_row, 0);

  const char* report_path = std::getenv("KEL_CORPUS_REPORT");
  std::ofstream report;
  if (report_path) report.open(report_path);

  const char* dump_folder = std::getenv("KEL_CORPUS_DUMP");

  Tally all, jis;
  std::string bytes;
  int line = 1;
  for (const Expected& e : expected) {
    ++line;
    ASSERT_EQ(read_FileBytes(corpus::file(e.file), bytes), ReadStatus::Ok) << e.file;
    const std::u16string text = decode_EncodedWords(conv_JisToSjis(mail_Text(bytes)));
    const MailCut cut = cut_LogText(rules, text);
    // As stored: text fields cut to 255 Shift JIS bytes; the quotes of the subject undoubled.
    const std::u16string subject = cut_ToByteLength(undouble_quotes(cut.values[subject_row]), 255);
    const std::u16string sender = cut_ToByteLength(cut.values[sender_row], 255);
    // The expected text goes through the same cut, so a long field does not count as wrong only
    // because it is stored shortened.
    const std::u16string want_subject = cut_ToByteLength(e.subject, 255);
    const std::u16string want_sender = cut_ToByteLength(e.sender, 255);
    const bool ok_subject = subject == want_subject;
    // The blanks are removed after the cut to 255 bytes. In a long field extra blanks use up some
    // of those bytes, so its end can still differ.
    const bool ok_subject_blanks = without_blanks(subject) == without_blanks(want_subject);
    const bool ok_sender = sender == want_sender;
    const bool ok_sender_blanks = without_blanks(sender) == without_blanks(want_sender);
    const bool ok_date = u8(cut.values[date_row]) == e.date;
    const std::u16string& body = cut.values[body_row];
    const std::string body_bytes = cp932::encode(body);
    // substr stops at the end of the text, so a body shorter than body_bytes is hashed whole.
    const bool ok_body = e.body_kind == "prefix"
                             ? fnv1a64(std::string_view(body_bytes).substr(0, e.body_bytes)) == e.body_fnv
                             : fnv1a64(body_bytes) == e.body_fnv;
    if (dump_folder) testing::write_bytes(fs::path(dump_folder) / (std::to_string(line) + ".body"), body_bytes);
    // Every message counts in the first tally, and in the second only if its row has jis_words
    // set.
    for (Tally* t : {&all, e.jis_words ? &jis : nullptr}) {
      if (!t) continue;
      ++t->total;
      t->subject += ok_subject;
      t->subject_blanks += ok_subject_blanks;
      t->sender += ok_sender;
      t->sender_blanks += ok_sender_blanks;
      t->date += ok_date;
      t->body += ok_body;
      t->all += ok_subject && ok_sender && ok_date && ok_body;
      t->all_blanks += ok_subject_blanks && ok_sender_blanks && ok_date && ok_body;
    }
    if (report && !(ok_subject && ok_sender && ok_date && ok_body)) {
      report << e.file << "\n";
      if (!ok_subject) report << "  subject: " << u8(subject) << "\n     want: " << u8(want_subject) << "\n";
      if (!ok_sender) report << "  sender:  " << u8(sender) << "\n     want: " << u8(want_sender) << "\n";
      if (!ok_date) report << "  date:    " << u8(cut.values[date_row]) << "\n     want: " << e.date << "\n";
      if (!ok_body) {
        // Only the first line of the body is shown. Without a CR, find gives npos and substr takes
        // the whole body.
        report << "  body:    " << u8(body.substr(0, body.find(u'\r'))) << "\n     want: " << e.body_line << "\n";
      }
    }
  }
  all.print("all messages");
  jis.print("messages whose encoded words are ISO-2022-JP or none");
  // A guard against regressions of the format or the cutting, well below the measured shares.
  EXPECT_GT(all.date, all.total * 9 / 10);
  // The limit is rounded down: of 1005 messages more than 904 must be right. With no such messages
  // the check fails, as 0 is not greater than 0.
  EXPECT_GT(jis.subject_blanks, jis.total * 9 / 10);
  EXPECT_GT(jis.sender_blanks, jis.total * 9 / 10);
  EXPECT_GT(all.body, all.total * 8 / 10);
}

}  // namespace
}  // namespace kel
