// An import with the originals kept, killed (SIGKILL) while it stores mails: every mail is either
// stored with its original, byte for byte, or still a file in the transfer folder; no record is
// without its original and the data file is whole.

#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <set>
#include <thread>

#include "cli_run.h"

namespace kel::cli::test {
namespace {

// A time of day of its own per mail (mails of one date are told apart by a linear search).
std::string clock(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
  return text;
}

std::string mail_bytes(int i) {
  // Big enough (an attachment of 6 KB) that the run is still storing when it is killed.
  std::string attachment;
  for (int line = 0; line < 80; ++line)
    attachment += std::string(76, static_cast<char>('A' + (i + line) % 26)) + "\r\n";
  return "From: sender" + std::to_string(i) + "@example.jp\r\nTo: to@example.jp\r\nSubject: killed run " +
         std::to_string(i) + "\r\nDate: Fri, 05 Mar 1999 " + clock(i) +
         " +0900\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
         "mail " +
         std::to_string(i) +
         "\r\n--B\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         attachment + "--B--\r\n";
}

TEST(ImportKillTest, AKilledRunLosesNoMailAndKeepsEveryOriginal) {
  constexpr int kMails = 6000;
  CliHome home;
  copy_template(home / "Kel.mdb");
  fs::create_directories(home / "mail");
  std::map<std::string, int> number_of;  // mail bytes -> its number
  for (int i = 0; i < kMails; ++i) {
    write_bytes(home / "mail" / ("m" + std::to_string(i) + ".eml"), mail_bytes(i));
    number_of[mail_bytes(i)] = i;
  }
  const std::string data = (home / "Kel.mdb").string();
  const CliResult killed =
      home.run({"import", "--data", data, "--transfer", (home / "mail").string(), "--keep-originals", "yes"}, "",
               [&](pid_t pid) {
                 // Killed once the first files are gone, that is, in the middle of storing.
                 for (int i = 0; i < 4000 && fs::exists(home / "mail" / "m0.eml"); ++i)
                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
                 ::kill(pid, SIGKILL);
               });
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.out << killed.err;

  std::set<int> left;
  for (const auto& entry : fs::directory_iterator(home / "mail"))
    left.insert(std::stoi(entry.path().stem().string().substr(1)));

  // The data file as the next program finds it: whole, every record with its original.
  const CliResult check = home.run({"check", data});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  fs::create_directories(home / "eml");
  const CliResult exported = home.run({"export", data, "--format", "eml", "--out", (home / "eml").string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  int stored = 0;
  std::set<int> stored_numbers;
  for (const auto& entry : fs::directory_iterator(home / "eml")) {
    ++stored;
    const auto found = number_of.find(read_bytes(entry.path()));
    ASSERT_NE(found, number_of.end()) << entry.path() << ": not byte-equal to any mail file";
    EXPECT_TRUE(stored_numbers.insert(found->second).second) << "stored twice: " << found->second;
  }
  EXPECT_NE(exported.err.find(std::to_string(stored) + " mails (" + std::to_string(stored) + " originals, 0 built"),
            std::string::npos)
      << exported.err;
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, kMails) << "the run ended before it was killed";
  for (int i = 0; i < kMails; ++i)
    EXPECT_TRUE(stored_numbers.count(i) == 1 || left.count(i) == 1) << "mail " << i << " was lost";

  // The next run stores the rest, with their originals, and nothing twice.
  const CliResult rest =
      home.run({"import", "--data", data, "--transfer", (home / "mail").string(), "--keep-originals", "yes"});
  ASSERT_EQ(rest.status, 0) << rest.err;
  fs::remove_all(home / "eml");
  fs::create_directories(home / "eml");
  const CliResult all = home.run({"export", data, "--format", "eml", "--out", (home / "eml").string()});
  EXPECT_NE(all.err.find(std::to_string(kMails) + " mails (" + std::to_string(kMails) + " originals, 0 built"),
            std::string::npos)
      << rest.out << all.err;
}

}  // namespace
}  // namespace kel::cli::test
