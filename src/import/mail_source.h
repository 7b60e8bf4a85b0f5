#pragma once
// Mail sources besides the transfer folder: an mbox file and a maildir folder. Both are only read;
// nothing in them is changed, moved or deleted.
//
// MboxReader streams the file in buffered reads (memory holds one message, never the file). Only
// a regular file is read (a folder, FIFO or device is refused before anything is read), and only
// one that begins with an envelope line after any empty lines: other bytes are no mbox. A message
// begins at a "From " line that follows an empty line and carries a time of day (hh:mm), as the
// envelope lines mail programs write do; the envelope line is not part of the message, nor is the
// one empty line before the next envelope. Quoted lines ">From ", ">>From " ... lose one ">" (the
// quoting of the mboxrd form, which also reads the mboxo form). Lines end in LF or CR LF, or in a
// lone CR when the file's first line does.
//
// A message is given only when its end was seen: the next envelope, or the end of the file when
// the file has not changed since it was opened. The last message of a file that grew or shrank
// while it was read may be incomplete; it is left for the next run (a note says so). So is the
// last message of an unchanged file unless it ends with an empty line (as mail programs end each
// mail) or the file was last changed kMboxSettleSeconds or more ago (with or without a final line end): a
// writer that appends without a lock may have paused inside it before the read began. Blank
// messages are skipped and counted. A message over the size limit is not held in memory: it is
// given as unreadable, with the limit in its problem text.
//
// MaildirReader reads the files of the folder's cur/ and new/ (not tmp/), each one message, in
// name order; names beginning with "." are skipped. Only files inside the folder are read: a
// symbolic link that leads out of it is skipped and counted. A cur/ or new/ that cannot be read is
// refused with the folder's name and the reason.
//
// Names in errors, notes and failure reports are printable (control characters escaped).

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

struct stat;

namespace kel {

// A source that cannot be read at all; what() is the Japanese message (UTF-8) for the person.
struct MailSourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How long an mbox must have rested before its last mail, not ended by an empty line, is taken.
inline constexpr int kMboxSettleSeconds = 5;

// The largest message a source reads: 256 MB.
inline constexpr std::int64_t kMessageLimitBytes = std::int64_t{256} << 20;

class MailSource {
 public:
  virtual ~MailSource() = default;
  // The next message's bytes into `bytes` (its storage reused); false after the last one. A
  // message that cannot be read gives true with `readable` false, and problem() tells why.
  virtual bool next(std::string& bytes, bool& readable) = 0;
  // Progress: the work done so far and the whole work, in the source's own unit (KiB of an mbox,
  // messages of a maildir); the whole fits in 32 bits.
  virtual std::int64_t done() const = 0;
  virtual std::int64_t total() const = 0;
  // A name of the current message for failure reports (file name, or the mbox and its number).
  virtual std::string current_name() const = 0;
  // Why the current message could not be read; empty when the file could not be read at all.
  virtual std::u16string problem() const { return {}; }
  // What the run should tell besides its counts (messages skipped, one left for the next run).
  virtual std::vector<std::u16string> notes() const { return {}; }
};

class MboxReader final : public MailSource {
 public:
  // Throws MailSourceError when the file cannot be opened, is no regular file or is no mbox.
  explicit MboxReader(const std::filesystem::path& file, std::size_t buffer_bytes = 1 << 20,
                      std::int64_t message_limit = kMessageLimitBytes);
  ~MboxReader() override;
  MboxReader(const MboxReader&) = delete;
  MboxReader& operator=(const MboxReader&) = delete;

  bool next(std::string& bytes, bool& readable) override;
  std::int64_t done() const override { return (consumed_ + 1023) / 1024; }
  std::int64_t total() const override { return (size_ + 1023) / 1024; }
  std::string current_name() const override;
  std::u16string problem() const override { return problem_; }
  std::vector<std::u16string> notes() const override;

  std::int64_t empty_messages() const { return empty_; }
  bool left_unfinished() const { return unfinished_; }

 private:
  // Reads one message's lines into `bytes`; false when its end was not seen.
  bool read_message(std::string& bytes);
  // Appends the next line with its line end to `out`, at most `cap` bytes of it (the rest is read
  // and dropped); false at the end of the bytes to read. line_length_ is the whole line's length.
  bool read_line(std::string& out, std::size_t cap);
  bool fill();
  // At the end of the bytes read: whether the file is as it was at open, or else continues with
  // an envelope after an empty line (then the last message is whole too).
  bool end_is_final(bool previous_empty);
  // The file is as it was at open (`st`): whether its last mail is whole (see above).
  bool last_mail_settled(bool ends_with_empty_line, const struct stat& st);
  // Another program holds the mbox's lock, as a mail delivery program does while it appends.
  bool writer_holds_lock() const;
  std::u16string shown_name() const;

  std::filesystem::path path_;
  int fd_ = -1;
  std::int64_t message_limit_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // unread bytes of buffer_
  std::int64_t size_ = 0;            // at open: bytes appended later are for the next run
  std::int64_t offset_ = 0;          // bytes read from the file
  std::int64_t consumed_ = 0;        // bytes taken from buffer_
  std::int64_t number_ = 0;          // of the current message, from 1
  std::int64_t empty_ = 0;
  std::size_t line_length_ = 0;
  int read_errno_ = 0;
  bool eof_ = false;
  bool cr_lines_ = false;          // lines end in a lone CR
  bool pending_envelope_ = false;  // an envelope was read: a message follows
  bool unfinished_ = false;
  bool writer_locked_ = false;  // the last message was left because a writer held the lock
  // Why the last message of an unchanged file was left.
  enum class Unsettled { No, NoLineEnd, JustChanged } unsettled_ = Unsettled::No;
  std::string scratch_;  // the lines of a message over the limit, one at a time
  std::u16string problem_;
};

class MaildirReader final : public MailSource {
 public:
  // Throws MailSourceError when the folder has neither cur/ nor new/, or one cannot be read.
  explicit MaildirReader(const std::filesystem::path& folder, std::int64_t message_limit = kMessageLimitBytes);
  bool next(std::string& bytes, bool& readable) override;
  std::int64_t done() const override { return static_cast<std::int64_t>(next_); }
  std::int64_t total() const override { return static_cast<std::int64_t>(files_.size()); }
  std::string current_name() const override;
  std::u16string problem() const override { return problem_; }
  std::vector<std::u16string> notes() const override;

  std::int64_t links_outside() const { return links_outside_; }

 private:
  struct Entry {
    std::filesystem::path listed;  // cur/NAME or new/NAME
    std::filesystem::path real;    // the file read (a link's target inside the folder)
  };
  std::filesystem::path root_;  // the folder's real path
  std::vector<Entry> files_;
  std::size_t next_ = 0;
  std::int64_t message_limit_;
  std::int64_t links_outside_ = 0;
  std::u16string problem_;
};

// True when the line (without its line end) is an mbox envelope line: "From " and a time hh:mm.
bool is_MboxEnvelope(std::string_view line);

// The problem text of a message over `limit` bytes ("... 256 MB ...").
std::u16string too_large_Problem(std::int64_t limit);

}  // namespace kel
