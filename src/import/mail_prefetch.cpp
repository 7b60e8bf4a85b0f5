#include "import/mail_prefetch.h"

#include <algorithm>

#include "jcode/jis_conversion.h"
#include "jcode/mime_decoding.h"
#include "mime/mime_reading.h"
#include "originals/original_codec.h"

namespace kel {
namespace {

// A read buffer this large is given back after each file instead of being kept for the next.
constexpr std::size_t kReleasedBufferBytes = std::size_t{16} << 20;

}  // namespace

MailCut cut_MailText(const ImportFormat& format, const RuleTable& rules, std::string_view bytes, std::u16string text) {
  if (format.reads_mime()) {
    // The MIME reading starts from the bytes: the text's storage is given back first.
    std::u16string().swap(text);
    text = mime::read_MimeMail(bytes);
  } else {
    if (format.converts_jis()) text = conv_JisToSjis(text);
    text = decode_EncodedWords(text);
  }
  return cut_LogText(rules, text);
}

PreparedMail prepare_Mail(const std::filesystem::path& path, const ImportFormat& format, const RuleTable& rules,
                          std::string& buffer) {
  PreparedMail mail;
  mail.status = read_FileBytes(path, buffer);
  if (mail.status != ReadStatus::Ok) return mail;
  // The MIME reading starts from the bytes: the whole text is made only to test a check text or
  // for a format that cuts the text itself.
  std::u16string text;
  if (!format.takes_every_text() || !format.reads_mime()) text = mail_Text(buffer);
  if (!format.takes(text)) return mail;
  mail.taken = true;
  mail.text_size = std::max(text.size() * sizeof(char16_t), buffer.size());
  mail.cut = cut_MailText(format, rules, buffer, std::move(text));
  return mail;
}

MailPrefetcher::MailPrefetcher(std::filesystem::path folder, const FileNameList& files, ImportFormat format,
                               RuleTable rules, std::size_t depth, std::size_t max_bytes, bool keep_bytes)
    : folder_(std::move(folder)),
      files_(files),
      format_(std::move(format)),
      rules_(std::move(rules)),
      depth_(depth == 0 ? 1 : depth),
      max_bytes_(max_bytes),
      keep_bytes_(keep_bytes),
      worker_([this] { work(); }) {}

MailPrefetcher::~MailPrefetcher() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  room_.notify_all();
  worker_.join();
}

PreparedMail MailPrefetcher::next() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [&] { return !queue_.empty(); });
  PreparedMail mail = std::move(queue_.front());
  queue_.pop_front();
  queued_bytes_ -= mail.text_size;
  lock.unlock();
  room_.notify_one();
  return mail;
}

void MailPrefetcher::work() {
  std::string buffer;
  originals::OriginalPacker packer;
  for (std::size_t k = 0; k < files_.size(); ++k) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(
          lock, [&] { return cancelled_ || queue_.empty() || (queue_.size() < depth_ && queued_bytes_ < max_bytes_); });
      if (cancelled_) return;
    }
    PreparedMail mail = prepare_Mail(folder_ / std::string(files_[k]), format_, rules_, buffer);
    if (keep_bytes_ && mail.taken) {
      mail.original = packer.pack(buffer);
      mail.text_size += mail.original->data.size();
    }
    // The storage of a very large file is not kept while its mail waits to be stored.
    if (buffer.capacity() >= kReleasedBufferBytes) std::string().swap(buffer);
    {
      std::lock_guard lock(mutex_);
      queued_bytes_ += mail.text_size;
      queue_.push_back(std::move(mail));
    }
    ready_.notify_one();
  }
}

}  // namespace kel
