#include "import/mail_source.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/printable_name.h"
#include "jcode/utf8.h"
#include "text/system_error_text.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kEnvelopeMax = 1000;  // an envelope line is never longer

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  // Taken off after the line feed, so "\r\n" and "\n" endings both leave the bare content and a
  // line of "\r\n" counts as empty.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string shown(const fs::path& path) { return printable_Name(path.string()); }

// Why a file or folder could not be used, in words for the person.
std::string reason_Text(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "読み取りの権限がありません";
    case ENOENT:
      return "見つかりません";
    case ENOTDIR:
      return "フォルダではありません";
    case ELOOP:
      return "シンボリックリンクが循環しています";
    case EIO:
      return "入出力エラーです";
    default: {
      // Japanese first, the system's own words after it.
      std::string text = utf8::from_utf16(describe_SystemError(std::error_code(error, std::generic_category())));
      if (text.size() >= 3 && text.compare(text.size() - 3, 3, "。") == 0) text.resize(text.size() - 3);
      return text;
    }
  }
}

std::string kind_Name(mode_t mode) {
  if (S_ISDIR(mode)) return "フォルダ";
  if (S_ISFIFO(mode)) return "FIFO（名前付きパイプ）";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "デバイス";
  if (S_ISSOCK(mode)) return "ソケット";
  return "通常のファイルではないもの";
}

std::string size_Text(std::int64_t bytes) {
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
  return std::to_string(bytes) + " バイト";
}

// Whether `real` lies inside the folder `root` (both real paths).
bool is_Inside(const fs::path& real, const fs::path& root) {
  const std::string& r = root.native();
  const std::string& p = real.native();
  return p.size() > r.size() && p.compare(0, r.size(), r) == 0 && (r.ends_with('/') || p[r.size()] == '/');
}

// Reads a regular file of at most `limit` bytes; false with the problem set otherwise. A link is
// not followed: the caller names the real file.
bool read_Message(const fs::path& file, std::int64_t limit, std::string& bytes, std::u16string& problem) {
  bytes.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && st.st_size > limit) {
    problem = too_large_Problem(limit);
    ok = false;
  }
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) {
        if (static_cast<std::int64_t>(used) > limit) {  // it grew past the limit while read
          problem = too_large_Problem(limit);
          ok = false;
          break;
        }
        bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(limit) + 1));
      }
      const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ok = false;
      if (got <= 0) break;
      used += static_cast<std::size_t>(got);
    }
    bytes.resize(ok ? used : 0);
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool is_MboxEnvelope(std::string_view line) {
  if (!line.starts_with("From ") || line.size() > kEnvelopeMax) return false;
  for (std::size_t i = 5; i + 2 < line.size(); ++i)
    if (line[i] == ':' && is_digit(line[i - 1]) && is_digit(line[i + 1]) && is_digit(line[i + 2])) return true;
  return false;
}

std::u16string too_large_Problem(std::int64_t limit) {
  return utf8::to_utf16("メールの大きさが上限の " + size_Text(limit) + " を超えているため読み込みません。");
}

// ---- MboxReader

MboxReader::MboxReader(const fs::path& file, std::size_t buffer_bytes, std::int64_t message_limit)
    : path_(file),
      message_limit_(std::max<std::int64_t>(message_limit, 1)),
      buffer_(std::max<std::size_t>(buffer_bytes, 4096)) {
  auto refuse = [&](const std::string& message) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw MailSourceError(message);
  };
  // Not blocking: opening a FIFO must not wait for a writer.
  fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) refuse("mbox ファイル " + shown(file) + " を開くことができません（" + reason_Text(errno) + "）。");
  struct stat st {};
  if (::fstat(fd_, &st) != 0)
    refuse("mbox ファイル " + shown(file) + " を読み込むことができません（" + reason_Text(errno) + "）。");
  if (!S_ISREG(st.st_mode))
    refuse(shown(file) + " は" + kind_Name(st.st_mode) + "です。mbox として読み込めるのは通常のファイルだけです。");
  size_ = st.st_size;

  // The file's first line end tells how its lines end: a lone CR, or LF (also after CR).
  if (fill()) {
    const char* start = buffer_.data();
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', end_));
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', end_));
    if (cr && (!lf || cr < lf)) cr_lines_ = cr + 1 < start + end_ ? cr[1] != '\n' : offset_ == size_;
  }
  // Empty lines may come first; then an envelope, or this is no mbox.
  for (;;) {
    scratch_.clear();
    if (!read_line(scratch_, kEnvelopeMax + 1)) break;
    const std::string_view content = without_line_end(scratch_);
    if (content.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (line_length_ <= kEnvelopeMax && is_MboxEnvelope(content)) {
      pending_envelope_ = true;
      break;
    }
    refuse(shown(file) + " は mbox ファイルではありません（最初の行が \"From \" で始まる区切り行ではありません）。");
  }
  if (read_errno_ != 0)
    refuse("mbox ファイル " + shown(file) + " を読み込むことができません（" + reason_Text(read_errno_) + "）。");
}

MboxReader::~MboxReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool MboxReader::fill() {
  begin_ = end_ = 0;
  if (eof_) return false;
  const std::int64_t left = size_ - offset_;
  ssize_t n = 0;
  if (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(buffer_)));
    do {
      n = ::read(fd_, buffer_.data(), want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) read_errno_ = errno;
  }
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  offset_ += n;
  return true;
}

bool MboxReader::read_line(std::string& out, std::size_t cap) {
  line_length_ = 0;
  bool any = false;
  const char eol = cr_lines_ ? '\r' : '\n';
  for (;;) {
    if (begin_ == end_ && !fill()) return any;
    any = true;
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* found = std::memchr(start, eol, available);
    const std::size_t n = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) + 1 : available;
    if (line_length_ < cap) out.append(start, std::min(n, cap - line_length_));
    line_length_ += n;
    begin_ += n;
    consumed_ += static_cast<std::int64_t>(n);
    if (found) return true;
  }
}

bool MboxReader::writer_holds_lock() const {
  // A mail delivery program locks the mbox while it appends a mail: a lock file beside it, an
  // fcntl write lock or an flock.
  std::error_code ec;
  if (fs::exists(fs::path(path_.string() + ".lock"), ec)) return true;
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return true;
  if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  ::flock(fd_, LOCK_UN);
  return false;
}

bool MboxReader::end_is_final(bool previous_empty) {
  if (read_errno_ != 0 || offset_ != size_) return false;  // a read failed, or the file shrank
  if (writer_holds_lock()) {
    writer_locked_ = true;
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < size_) return false;
  if (st.st_size == size_) return last_mail_settled(previous_empty, st);
  // The file grew: the message is whole when what was added begins with the next envelope.
  if (!previous_empty) return false;
  char next[kEnvelopeMax + 1];
  const ssize_t n = ::pread(fd_, next, sizeof next, size_);
  if (n <= 0) return false;
  const std::string_view added(next, static_cast<std::size_t>(n));
  const std::size_t eol = added.find(cr_lines_ ? '\r' : '\n');
  return eol != std::string_view::npos && is_MboxEnvelope(without_line_end(added.substr(0, eol + 1)));
}

bool MboxReader::last_mail_settled(bool ends_with_empty_line, const struct stat& st) {
  // Mail programs end every mail of an mbox with an empty line.
  if (ends_with_empty_line) return true;
  // Otherwise a writer that appends without a lock may have paused inside the mail before the
  // read began: the mail is taken once the file has rested a while (its end is then the file's,
  // whether or not its last line has a line end, as a file made by hand may not).
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const double age =
      static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) + static_cast<double>(now.tv_nsec - st.st_mtim.tv_nsec) / 1e9;
  if (age >= static_cast<double>(kMboxSettleSeconds)) return true;
  char last = 0;
  const bool line_end = size_ > 0 && ::pread(fd_, &last, 1, size_ - 1) == 1 && last == (cr_lines_ ? '\r' : '\n');
  unsettled_ = line_end ? Unsettled::JustChanged : Unsettled::NoLineEnd;
  return false;
}

bool MboxReader::read_message(std::string& bytes) {
  const auto limit = static_cast<std::size_t>(message_limit_);
  bool previous_empty = false;
  bool too_large = false;
  std::size_t last_line_start = 0;
  for (;;) {
    // Past the limit only the current line is kept, to see the next envelope.
    std::string& into = too_large ? scratch_ : bytes;
    if (too_large) scratch_.clear();
    const std::size_t from = into.size();
    const std::size_t cap = too_large ? kEnvelopeMax + 1 : limit + 1 - from;
    if (!read_line(into, cap)) {
      // A message over the limit is not read either way, only said to be too large; a blank one
      // is skipped whatever follows it.
      const bool whole = too_large || is_blank(bytes) || end_is_final(previous_empty);
      // What follows is the next envelope: the empty line before it belongs to the mbox.
      if (whole && !too_large && previous_empty && offset_ == size_) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && st.st_size > size_) bytes.resize(last_line_start);
      }
      if (too_large) problem_ = too_large_Problem(message_limit_);
      return whole;
    }
    const std::string_view content = without_line_end(std::string_view(into).substr(from));
    if (previous_empty && line_length_ <= kEnvelopeMax && is_MboxEnvelope(content)) {
      // The empty line before the envelope belongs to the mbox, not to the message.
      if (!too_large) bytes.resize(last_line_start);
      if (too_large) problem_ = too_large_Problem(message_limit_);
      pending_envelope_ = true;
      return true;
    }
    previous_empty = content.empty();
    if (!too_large) {
      std::size_t k = from;
      while (k < bytes.size() && bytes[k] == '>') ++k;
      if (k > from && bytes.compare(k, 5, "From ") == 0) bytes.erase(from, 1);
      if (bytes.size() > limit) {
        too_large = true;
        std::string().swap(bytes);
      }
    }
    last_line_start = from;
  }
}

bool MboxReader::next(std::string& bytes, bool& readable) {
  // The storage of a very large message is not kept for the small ones after it.
  if (bytes.capacity() > buffer_.size() * 64) std::string().swap(bytes);
  for (;;) {
    bytes.clear();
    readable = true;
    problem_.clear();
    if (!pending_envelope_) return false;
    pending_envelope_ = false;
    ++number_;
    if (!read_message(bytes)) {
      // Its end was not seen: the file is being written, or a read failed. Nothing of it is
      // given; the next run reads it whole.
      unfinished_ = true;
      bytes.clear();
      problem_.clear();
      return false;
    }
    if (!problem_.empty()) {
      readable = false;
      return true;
    }
    if (!is_blank(bytes)) return true;
    ++empty_;
  }
}

std::u16string MboxReader::shown_name() const { return utf8::to_utf16(shown(path_.filename())); }

std::string MboxReader::current_name() const { return shown(path_.filename()) + " #" + std::to_string(number_); }

std::vector<std::u16string> MboxReader::notes() const {
  std::vector<std::u16string> notes;
  if (empty_ > 0) notes.push_back(utf8::to_utf16("空のメール " + std::to_string(empty_) + " 通を読み飛ばしました。"));
  if (unfinished_ && read_errno_ != 0) {
    notes.push_back(shown_name() + utf8::to_utf16(" の読み込み中にエラーが発生しました（" + reason_Text(read_errno_) +
                                                  "）。それより後のメールは読み込んでいません。"));
  } else if (unfinished_ && writer_locked_) {
    notes.push_back(shown_name() +
                    utf8::to_utf16(" には他のプログラムが書き込み中です。最後のメールは書き終わりが確認できないため"
                                   "読み込んでいません（次回の読み込みで取り込みます）。"));
  } else if (unfinished_ && unsettled_ != Unsettled::No) {
    notes.push_back(
        shown_name() +
        utf8::to_utf16(" の最後のメールは書き込みの途中かもしれないため読み込んでいません（" +
                       std::string(unsettled_ == Unsettled::NoLineEnd
                                       ? "最後の行が改行で終わっていません"
                                       : "空行で終わっておらず、ファイルが " + std::to_string(kMboxSettleSeconds) +
                                             " 秒以内に変更されています") +
                       "）。次回の読み込みで取り込みます。"));
  } else if (unfinished_) {
    notes.push_back(shown_name() +
                    utf8::to_utf16(" は読み込み中に変更されました。最後のメールは終わりが確認できないため"
                                   "読み込んでいません（次回の読み込みで取り込みます）。"));
  }
  return notes;
}

// ---- MaildirReader

MaildirReader::MaildirReader(const fs::path& folder, std::int64_t message_limit) : message_limit_(message_limit) {
  auto cannot_read = [](const fs::path& dir, int error) {
    throw MailSourceError("maildir のフォルダ " + shown(dir) + " を読み込むことができません（" + reason_Text(error) +
                          "）。");
  };
  std::error_code ec;
  root_ = fs::canonical(folder, ec);
  if (ec) cannot_read(folder, ec.value());
  bool any = false;
  for (const char* sub : {"cur", "new"}) {
    const fs::path dir = folder / sub;
    const fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) continue;
    if (ec) cannot_read(dir, ec.value());
    if (!fs::is_directory(status)) cannot_read(dir, ENOTDIR);
    any = true;
    const fs::path dir_real = fs::canonical(dir, ec);
    if (ec) cannot_read(dir, ec.value());
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with('.')) continue;
      std::error_code entry_error;
      const fs::file_status own = it->symlink_status(entry_error);
      if (entry_error) continue;
      fs::path real = dir_real / it->path().filename();
      if (fs::is_symlink(own)) {
        real = fs::canonical(it->path(), entry_error);
        if (entry_error) continue;  // a link to nothing
      }
      if (!is_Inside(real, root_)) {
        ++links_outside_;
        continue;
      }
      if (fs::is_regular_file(real, entry_error)) files_.push_back({it->path(), real});
    }
    if (ec) cannot_read(dir, ec.value());
  }
  if (!any) throw MailSourceError(shown(folder) + " は maildir フォルダではありません（cur/ も new/ もありません）。");
  std::sort(files_.begin(), files_.end(), [](const Entry& a, const Entry& b) { return a.listed < b.listed; });
}

bool MaildirReader::next(std::string& bytes, bool& readable) {
  problem_.clear();
  if (next_ >= files_.size()) return false;
  readable = read_Message(files_[next_++].real, message_limit_, bytes, problem_);
  return true;
}

std::string MaildirReader::current_name() const {
  if (next_ == 0) return {};
  const fs::path& p = files_[next_ - 1].listed;
  return shown(p.parent_path().filename() / p.filename());
}

std::vector<std::u16string> MaildirReader::notes() const {
  if (links_outside_ == 0) return {};
  return {utf8::to_utf16("フォルダの外を指すシンボリックリンク " + std::to_string(links_outside_) +
                         " 個は読み込みませんでした。")};
}

}  // namespace kel
