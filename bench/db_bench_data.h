/*
 * Fills a copy of the template database with pseudo-random mails through the plain SQLite C API,
 * in one pass: prepare the file, save and drop the indexes, insert the mails, mark some, build the
 * indexes again. Errors don't come back to the caller: a failed SQLite call goes through the
 * shared check, which ends the whole process with status 2. A caller that must survive this runs
 * the generator in a child process, as the database benchmark does.
 */
#pragma once
// The benchmark data file: a generated archive of many mails (bodies around 1.5 KB of mixed
// Japanese and ASCII text), written from the template in one transaction with the indexes built
// afterwards. It lives outside the repository (default /tmp/kelkel_bench_1m.mdb).

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kel::bench {

// SQLITE_ROW and SQLITE_DONE count as success because the result of sqlite3_step comes through
// here too, not just that of open, prepare and exec.
inline void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "generator: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(2);
  }
}

// Takes several statements separated by semicolons; on failure the whole SQL text serves as the
// label in the message.
inline void exec(sqlite3* db, const std::string& sql) {
  check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
}

// Writes `mails` mails into a copy of `template_path` at `path`. Every 10th mail is marked (Flg).
inline void generate_mail_archive(const std::filesystem::path& template_path, const std::filesystem::path& path,
                                  std::int64_t mails) {
  auto start = std::chrono::steady_clock::now();
  // copy_file without options fails when the target exists, so an old archive has to go first;
  // removing a missing file is no error.
  std::filesystem::remove(path);
  std::filesystem::copy_file(template_path, path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db, "open");
  // Without a journal nothing can be rolled back, so a run that breaks off leaves a partial file.
  // The negative cache size is in KiB, about 200 MB.
  exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-200000");
  // Written as the program writes: into the mails' table and the marks' table, without the
  // triggers that note changes by other programs.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  // The indexes are dropped and made again at the end: one sort each instead of a million updates.
  std::vector<std::string> index_sql;
  {
    sqlite3_stmt* s = nullptr;
    // Indexes with NULL sql are those SQLite makes itself for UNIQUE or PRIMARY KEY; they can't be
    // dropped or created by hand.
    sqlite3_prepare_v2(db,
                       "SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name='kel_mail' AND sql IS NOT NULL",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
      index_sql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
  }
  // These names must match the saved list: an index saved but not dropped here makes its CREATE
  // fail at the end, and a name the template lacks fails at once.
  exec(db,
       "DROP INDEX \"日時\"; DROP INDEX \"ログ_差出人\"; DROP INDEX \"ログ_件名\"; DROP INDEX \"ログ_宛先\"; "
       "DROP INDEX \"ログ_ＣＣ\"");

  // The fixed seed makes the same build produce the same mails on every run.
  std::mt19937_64 random(20240601);
  const char* words[] = {"お世話になっております。",
                         "よろしくお願いいたします。",
                         "会議の日程について",
                         "資料を添付します。",
                         "ご確認ください。",
                         "The meeting is moved to Friday.",
                         "Please find the report attached.",
                         "本件につきまして",
                         "見積書",
                         "納期は来週です。",
                         "Thanks, ",
                         "明日の打ち合わせ",
                         "以下の通りご連絡します。",
                         "Re: ",
                         "弊社の新製品について",
                         "ログ作成",
                         "宛先を確認して下さい。"};
  const int word_count = sizeof words / sizeof words[0];
  auto pick = [&](int n) { return static_cast<int>(random() % n); };

  exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO \"kel_mail\" (\"差出人\", \"日時\", \"宛先\", \"ＣＣ\", \"件名\", \"内容\", "
                           "\"formatno\") VALUES (?, ?, ?, ?, ?, ?, 1)",
                           -1, &insert, nullptr),
        db, "prepare");
  std::int64_t seconds = 0;  // from 2000/01/01, about 10 years for a million mails
  std::string body, subject, sender, to, cc;
  char date[32];
  for (std::int64_t i = 0; i < mails; ++i) {
    // Steps of 1 to 600 seconds, so no two mails share a value of seconds.
    seconds += 1 + pick(600);
    std::int64_t day = seconds / 86400, rest = seconds % 86400;
    // A simplified calendar of 365-day years. The day stays within 1 to 28, so the date is valid
    // in any month, but it doesn't always rise with the row: yday 27 gives 01-28, yday 28 gives
    // 01-01 again, and yday 31 gives 02-04.
    int year = 2000 + static_cast<int>(day / 365), yday = static_cast<int>(day % 365);
    int month = 1 + yday / 31 % 12, mday = 1 + yday % 28;
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", year, month, mday, static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    sender = "user" + std::to_string(pick(5000)) + "@example" + std::to_string(pick(50)) + ".jp";
    to = "dest" + std::to_string(pick(2000)) + "@example.co.jp";
    cc = pick(4) == 0 ? "cc" + std::to_string(pick(300)) + "@example.jp" : "";
    subject = std::string(words[pick(word_count)]) + words[pick(word_count)] + " No." + std::to_string(pick(100000));
    body.clear();
    // The limit is drawn anew on each round: below 1400 bytes the body always grows, from 1599 on
    // it always stops. Sizes are UTF-8 bytes, not characters.
    while (body.size() < 1400 + static_cast<std::size_t>(pick(200))) {
      body += words[pick(word_count)];
      if (pick(4) == 0) body += "\r\n";
    }
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so these buffers must stay
    // unchanged until the step below has run.
    sqlite3_bind_text(insert, 1, sender.data(), static_cast<int>(sender.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, date, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, to.data(), static_cast<int>(to.size()), SQLITE_STATIC);
    // Bindings survive sqlite3_reset, so a mail without a copy address needs an explicit NULL to
    // replace the one bound before.
    if (cc.empty())
      sqlite3_bind_null(insert, 4);
    else
      sqlite3_bind_text(insert, 4, cc.data(), static_cast<int>(cc.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, subject.data(), static_cast<int>(subject.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  // Picks row ids 1, 11, 21 and so on.
  exec(db, "INSERT INTO \"kel_mark\" (\"id\") SELECT rowid FROM \"kel_mail\" WHERE rowid % 10 = 1");
  exec(db, "COMMIT");
  for (const std::string& sql : index_sql) exec(db, sql);
  exec(db, "PRAGMA journal_mode=DELETE");
  sqlite3_close(db);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "generated %lld mails into %s (%.0f MB) in %.1f s\n", static_cast<long long>(mails),
               path.c_str(), std::filesystem::file_size(path) / 1e6, took);
}

}  // namespace kel::bench
