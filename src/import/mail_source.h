#pragma once
// Mail sources besides the transfer folder: an mbox file and a maildir folder. Both are only read;
// nothing in them is changed, moved or deleted.
//
// MboxReader streams the file in buffered reads (memory holds one message, never the file). A
// message begins at a "From " line that starts the file or follows an empty line and carries a
// time of day (hh:mm), as the envelope lines mail programs write do; the envelope line is not part
// of the message, nor is the one empty line before the next envelope. Quoted lines ">From ",
// ">>From " ... lose one ">" (the quoting of the mboxrd form, which also reads the mboxo form).
//
// MaildirReader reads the files of the folder's cur/ and new/ (not tmp/), each one message, in
// name order; names beginning with "." are skipped.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kel {

class MailSource {
 public:
  virtual ~MailSource() = default;
  // The next message's bytes into `bytes` (its storage reused); false after the last one. A
  // message that cannot be read gives true with `readable` false.
  virtual bool next(std::string& bytes, bool& readable) = 0;
  // Progress: the work done so far and the whole work, in the source's own unit (KiB of an mbox,
  // messages of a maildir); the whole fits in 32 bits.
  virtual std::int64_t done() const = 0;
  virtual std::int64_t total() const = 0;
  // A name of the current message for failure reports (file name, or the mbox and its number).
  virtual std::string current_name() const = 0;
};

class MboxReader final : public MailSource {
 public:
  // Throws std::runtime_error when the file cannot be opened.
  explicit MboxReader(const std::filesystem::path& file, std::size_t buffer_bytes = 1 << 20);
  ~MboxReader() override;
  bool next(std::string& bytes, bool& readable) override;
  std::int64_t done() const override { return (consumed_ + 1023) / 1024; }
  std::int64_t total() const override { return (size_ + 1023) / 1024; }
  std::string current_name() const override;

 private:
  bool next_message(std::string& bytes, bool& readable, bool& envelope);
  bool read_line(std::string& line);  // with its line end; false at the end of the file
  bool fill();

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // unread bytes of buffer_
  std::int64_t size_ = 0;
  std::int64_t consumed_ = 0;
  std::int64_t number_ = 0;  // of the current message, from 1
  bool eof_ = false;
  bool started_ = false;  // the first envelope (or text) has been met
  std::string line_;
  bool have_line_ = false;  // line_ holds a line read ahead
};

class MaildirReader final : public MailSource {
 public:
  // Throws std::runtime_error when the folder has neither cur/ nor new/.
  explicit MaildirReader(const std::filesystem::path& folder);
  bool next(std::string& bytes, bool& readable) override;
  std::int64_t done() const override { return static_cast<std::int64_t>(next_); }
  std::int64_t total() const override { return static_cast<std::int64_t>(files_.size()); }
  std::string current_name() const override;

 private:
  std::vector<std::filesystem::path> files_;
  std::size_t next_ = 0;
};

// True when the line (without its line end) is an mbox envelope line: "From " and a time hh:mm.
bool is_MboxEnvelope(std::string_view line);

}  // namespace kel
