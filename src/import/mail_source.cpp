#include "import/mail_source.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "import/transfer_folder.h"

namespace kel {
namespace {

std::string_view without_line_end(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_MboxEnvelope(std::string_view line) {
  if (!line.starts_with("From ") || line.size() > 1000) return false;
  for (std::size_t i = 5; i + 2 < line.size(); ++i)
    if (line[i] == ':' && is_digit(line[i - 1]) && is_digit(line[i + 1]) && is_digit(line[i + 2])) return true;
  return false;
}

MboxReader::MboxReader(const std::filesystem::path& file, std::size_t buffer_bytes)
    : path_(file), buffer_(std::max<std::size_t>(buffer_bytes, 4096)) {
  file_ = std::fopen(file.c_str(), "rb");
  // The error's number goes with it, so that a front end can say it in the person's words.
  if (!file_) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  size_ = ec ? 0 : static_cast<std::int64_t>(size);
}

MboxReader::~MboxReader() {
  if (file_) std::fclose(file_);
}

bool MboxReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a line longer than the buffer
  const std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

bool MboxReader::read_line(std::string& line) {
  line.clear();
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    if (lf) {
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
      line.append(start, n);
      begin_ += n;
      consumed_ += static_cast<std::int64_t>(n);
      return true;
    }
    // No line end in the buffer: take what is there and read more.
    line.append(start, end_ - begin_);
    consumed_ += static_cast<std::int64_t>(end_ - begin_);
    begin_ = end_ = 0;
    if (!fill()) return !line.empty();
  }
}

bool MboxReader::next(std::string& bytes, bool& readable) {
  // Blank text before the first envelope is no message.
  bool envelope = false;
  while (next_message(bytes, readable, envelope)) {
    if (envelope || bytes.find_first_not_of(" \t\r\n") != std::string::npos) return true;
    --number_;
  }
  return false;
}

bool MboxReader::next_message(std::string& bytes, bool& readable, bool& envelope) {
  bytes.clear();
  readable = true;
  envelope = false;
  // Find the envelope of the next message (text before the first one is a message of its own
  // when it is not blank).
  if (!have_line_ && !read_line(line_)) return false;
  have_line_ = false;
  if (is_MboxEnvelope(without_line_end(line_))) {
    envelope = true;
    if (!read_line(line_)) {  // an envelope at the very end: an empty message
      ++number_;
      return true;
    }
  }
  ++number_;
  bool previous_empty = false;
  std::size_t last_line_start = 0;
  for (;;) {
    const std::string_view content = without_line_end(line_);
    if (previous_empty && is_MboxEnvelope(content)) {
      // The empty line before the envelope belongs to the mbox, not to the message.
      bytes.resize(last_line_start);
      have_line_ = true;
      return true;
    }
    last_line_start = bytes.size();
    std::size_t skip = 0;
    if (line_.starts_with('>')) {
      std::size_t k = 0;
      while (k < line_.size() && line_[k] == '>') ++k;
      if (std::string_view(line_).substr(k).starts_with("From ")) skip = 1;
    }
    bytes.append(line_, skip, std::string::npos);
    previous_empty = content.empty();
    if (!read_line(line_)) return true;
  }
}

std::string MboxReader::current_name() const { return path_.filename().string() + " #" + std::to_string(number_); }

MaildirReader::MaildirReader(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  bool any = false;
  for (const char* sub : {"cur", "new"}) {
    const fs::path dir = folder / sub;
    if (!fs::is_directory(dir, ec)) continue;
    any = true;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with('.')) continue;
      if (it->is_regular_file(ec)) files_.push_back(it->path());
    }
  }
  if (!any) throw std::runtime_error(folder.string() + " is not a maildir folder (no cur/ or new/)");
  std::sort(files_.begin(), files_.end());
}

bool MaildirReader::next(std::string& bytes, bool& readable) {
  if (next_ >= files_.size()) return false;
  readable = read_FileBytes(files_[next_++], bytes) == ReadStatus::Ok;
  return true;
}

std::string MaildirReader::current_name() const {
  if (next_ == 0) return {};
  const auto& p = files_[next_ - 1];
  return p.parent_path().filename().string() + "/" + p.filename().string();
}

}  // namespace kel
