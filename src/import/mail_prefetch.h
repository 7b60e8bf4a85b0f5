#pragma once
// Reads and cuts the mail files of one format row ahead of the database work, on a worker thread:
// for each listed file, in list order, the bytes, the check text test, the JIS conversion (when the
// format asks for it), the encoded words and cut_LogText. Reading and cutting change nothing, so
// doing them early gives the same result as doing them file by file; the caller still reports the
// failures, checks duplicates and stores, in order, on its own thread. At most `depth` mails (and
// about `max_bytes` of text) wait at a time.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "db/original_table.h"
#include "import/import_format.h"
#include "import/log_cut.h"
#include "import/transfer_folder.h"

namespace kel {

struct PreparedMail {
  ReadStatus status = ReadStatus::Ok;
  bool taken = false;                          // the file holds the format's check text
  MailCut cut;                                 // when taken
  std::optional<db::StoredOriginal> original;  // the file's bytes packed, when taken and kept
  std::size_t text_size = 0;
};

// The cut of one mail as its format reads it: the MIME reading of the bytes, or the text (already
// decoded by mail_Text) JIS-converted when the format asks and its encoded words decoded.
MailCut cut_MailText(const ImportFormat& format, const RuleTable& rules, std::string_view bytes, std::u16string text);

// Everything done to one file before the database: read, decode, convert, cut.
PreparedMail prepare_Mail(const std::filesystem::path& path, const ImportFormat& format, const RuleTable& rules,
                          std::string& buffer);

class MailPrefetcher {
 public:
  // With `keep_bytes`, each taken mail also carries its file's bytes, packed on the worker thread
  // (PreparedMail::original), so that the packing runs beside the database work.
  MailPrefetcher(std::filesystem::path folder, const FileNameList& files, ImportFormat format, RuleTable rules,
                 std::size_t depth = 64, std::size_t max_bytes = 16u << 20, bool keep_bytes = false);
  ~MailPrefetcher();  // stops reading ahead and waits for the worker
  MailPrefetcher(const MailPrefetcher&) = delete;
  MailPrefetcher& operator=(const MailPrefetcher&) = delete;

  // The next file's result, in list order (blocks until it is ready). Call at most files.size()
  // times.
  PreparedMail next();

 private:
  void work();

  std::filesystem::path folder_;
  const FileNameList& files_;
  ImportFormat format_;
  RuleTable rules_;
  std::size_t depth_;
  std::size_t max_bytes_;
  bool keep_bytes_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<PreparedMail> queue_;
  std::size_t queued_bytes_ = 0;
  bool cancelled_ = false;
  std::thread worker_;
};

}  // namespace kel
