/*
 * Walks the mail records of a database and hands each one out as finished mail bytes. RecordReader
 * fetches a record with its stored original and either unpacks that or has a mail built from the
 * fields. run_export owns the loop, the progress calls, the stop flag and the handling of database
 * errors, and passes each mail to a callback. export_Mbox supplies a callback that gathers
 * messages in a buffer for the sink, export_Eml one that writes a file per record. A callback
 * returns false to end the run.
 */
#include "export/mail_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/connection.h"
#include "db/criteria.h"
#include "db/db_error.h"
#include "db/original_table.h"
#include "export/mail_builder.h"
#include "export/mbox_format.h"
#include "jcode/utf8.h"
#include "originals/original_codec.h"

namespace kel::mail_export {
namespace {

// Compared after a whole message was appended, so a piece given to the sink can be larger than
// this.
constexpr std::size_t kFlushBytes = 1u << 20;

// The progress bar is given 32-bit numbers; a larger count stays at INT32_MAX instead of wrapping.
std::int32_t clamp32(std::int64_t n) { return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX)); }

// One record as it goes out: its mail bytes and what the mbox envelope needs.
struct OutgoingMail {
  std::int64_t id = 0;
  std::string bytes;
  std::string sender;
  std::optional<db::DateTime> date;
  // At most one of these two is set. With `damaged`, a stored original was there but did not
  // unpack, and `bytes` holds the built mail.
  bool original = false;
  bool damaged = false;
};

// Reads the records with their originals in one statement per run (all) or per ID (a selection).
class RecordReader {
 public:
  // Builds the SQL text once for both ways of reading. The reader keeps references to the
  // connection and to `ids`, so both must outlive it.
  RecordReader(db::Database& database, const std::optional<std::vector<std::int64_t>>& ids)
      : connection_(*database.connection()), ids_(ids) {
    static const char16_t* const kFields[] = {u"差出人", u"日時", u"宛先", u"ＣＣ", u"件名", u"内容"};
    const db::TableSchema schema = database.table_schema(u"ログ");
    std::string list = "l.rowid";
    for (const char16_t* field : kFields) {
      bool present = false;
      for (const db::FieldInfo& f : schema.fields) present = present || f.name == field;
      // A field the table lacks is selected as NULL, which keeps the column numbers used in read()
      // fixed: 0 the ID, 1 to 6 the fields, 7 to 9 the original.
      list += present ? ", l." + db::quote_identifier(field) : std::string(", NULL");
    }
    const bool originals = db::has_OriginalTable(connection_);
    list += originals ? ", o.compression, o.size, o.data" : ", NULL, NULL, NULL";
    const std::string mails = connection_.table(u"ログ")->quoted_name;  // the base table of the view
    // The LEFT JOIN keeps records that have no original; their columns 7 to 9 are NULL.
    sql_ = "SELECT " + list + " FROM " + mails + " l" +
           (originals ? std::string(" LEFT JOIN \"") + db::kOriginalTable + "\" o ON o.ID = l.rowid" : std::string());
    sql_ += ids_ ? " WHERE l.rowid = ?1" : " ORDER BY l.rowid";
    if (ids_) {
      // Counts the IDs asked for, including those without a record, so the progress of a selection
      // can end below this total.
      total_ = static_cast<std::int64_t>(ids_->size());
    } else {
      db::Statement count = connection_.prepare("SELECT count(*) FROM " + mails);
      if (count.step()) total_ = count.column_int64(0);
    }
  }

  std::int64_t total() const { return total_; }

  // The next record; false after the last. Throws db::DbError.
  bool next(OutgoingMail& mail) {
    if (!ids_) {
      // Prepared on the first call and stepped by later ones, so the whole table is one running
      // query.
      if (!statement_) statement_.emplace(connection_.prepare(sql_));
      return statement_->step() && read(*statement_, mail);
    }
    while (position_ < ids_->size()) {
      db::Statement s = connection_.prepare(sql_);
      // The position moves on before the step, so an ID without a record is passed over by the
      // next turn of the loop.
      s.bind_int64(1, (*ids_)[position_++]);
      if (s.step()) return read(s, mail);
    }
    return false;
  }

 private:
  bool read(db::Statement& s, OutgoingMail& mail) {
    // run_export reuses one OutgoingMail for all records; without the reset, the flags of the
    // record before would stay set.
    mail = OutgoingMail{};
    mail.id = s.column_int64(0);
    auto text = [&](int column) { return std::string(s.column_bytes(column)); };
    mail.sender = text(1);
    mail.date = db::parse_storage_date(s.column_bytes(2));
    if (!s.column_is_null(7)) {
      db::StoredOriginal stored;
      stored.compression = text(7);
      stored.size = s.column_int64(8);
      const void* blob = sqlite3_column_blob(s.handle(), 9);
      // SQLite returns a null pointer for an empty blob; `data` then stays empty.
      if (blob)
        stored.data.assign(static_cast<const char*>(blob),
                           static_cast<std::size_t>(sqlite3_column_bytes(s.handle(), 9)));
      originals::Unpacked unpacked = packer_.unpack(stored);
      if (unpacked.status == originals::UnpackStatus::Ok) {
        mail.bytes = std::move(unpacked.bytes);
        mail.original = true;
        return true;
      }
      // No return here: the record goes on to be built from its fields below.
      mail.damaged = true;
    }
    MailFields fields;
    fields.sender = mail.sender;
    fields.date = mail.date;
    fields.recipient = text(3);
    fields.cc = text(4);
    fields.subject = text(5);
    fields.body = text(6);
    mail.bytes = build_Mail(fields);
    return true;
  }

  db::Connection& connection_;
  const std::optional<std::vector<std::int64_t>>& ids_;
  std::string sql_;
  std::optional<db::Statement> statement_;
  std::size_t position_ = 0;
  std::int64_t total_ = 0;
  originals::OriginalPacker packer_;
};

void count(ExportResult& result, const OutgoingMail& mail) {
  ++result.records;
  if (mail.original)
    ++result.originals;
  else
    ++result.built;
  if (mail.damaged) ++result.damaged;
}

// Runs `body` over every record with progress and STOP; engine errors become ReadFailed.
template <class Body>
ExportResult run_export(db::Database& database, const std::optional<std::vector<std::int64_t>>& ids,
                        ProgressBar* progress, Body&& body) {
  ExportResult result;
  // Cleared first, so a stop left over from an earlier run does not end this one before its first
  // record.
  stopFlag = 0;
  try {
    // Constructing the reader already queries the database, so it has to stand inside the try.
    RecordReader reader(database, ids);
    if (progress) progress->dsp_ProgressBar(ProgressBar::kStart, clamp32(reader.total()));
    OutgoingMail mail;
    std::int64_t done = 0;
    while (stopFlag == 0 && reader.next(mail)) {
      if (!body(mail, result)) break;
      if (progress) progress->dsp_ProgressBar(clamp32(++done));
    }
    // A status the callback has set, such as WriteFailed, is kept even when STOP was pressed too.
    if (stopFlag != 0 && result.status == ExportStatus::Ok) result.status = ExportStatus::Stopped;
  } catch (const db::DbError& e) {
    result.status = ExportStatus::ReadFailed;
    result.error = u"データを読むことができません。\r" + e.description();
  }
  // Placed after the catch, so the progress bar is ended after a read error as well.
  if (progress) progress->dsp_ProgressBar(ProgressBar::kEnd);
  return result;
}

// Returns 0 or the errno value. Without `replace`, O_EXCL makes the check for an existing file and
// its creation one step; O_NOFOLLOW refuses to write through a symbolic link at the file name.
int write_new_file(const std::filesystem::path& path, std::string_view data, bool replace) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return errno;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close(), which may change errno.
      const int error = errno;
      ::close(fd);
      return error;
    }
    // write() may take fewer bytes than offered; the loop goes on with the rest.
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

std::u16string eml_Exists_Question(std::int64_t id) {
  return utf8::to_utf16(std::to_string(id)) + u".eml は既にあります。上書きしますか？";
}

ExportResult export_Mbox(db::Database& database, const ExportSink& sink,
                         const std::optional<std::vector<std::int64_t>>& ids, ProgressBar* progress) {
  std::string out;
  bool written = true;
  auto flush = [&] {
    // Once the sink has refused a piece, `written` stays false and the sink is not called again.
    if (!out.empty() && written) written = sink(out);
    out.clear();
    return written;
  };
  ExportResult result = run_export(database, ids, progress, [&](const OutgoingMail& mail, ExportResult& r) {
    append_MboxMessage(out, mbox_Envelope(mail.sender, mail.date), mail.bytes);
    count(r, mail);
    return out.size() < kFlushBytes || flush();
  });
  // Hands over what is still in the buffer, also after a stop or a read error. A sink that failed
  // during the loop is reported here too, as `written` is still false; only ReadFailed keeps its
  // own message.
  if (!flush() && result.status != ExportStatus::ReadFailed) {
    result.status = ExportStatus::WriteFailed;
    result.error = u"書き出し先に書き込めません。";
  }
  return result;
}

ExportResult export_Eml(db::Database& database, const std::filesystem::path& folder, UserInterface& ui,
                        const std::optional<std::vector<std::int64_t>>& ids, ProgressBar* progress) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    ExportResult result;
    result.status = ExportStatus::WriteFailed;
    result.error = u"書き出し先のフォルダがありません。";
    return result;
  }
  return run_export(database, ids, progress, [&](const OutgoingMail& mail, ExportResult& r) {
    const std::filesystem::path path = folder / (std::to_string(mail.id) + ".eml");
    int error = write_new_file(path, mail.bytes, false);
    // The question is asked only after the exclusive create has found the name taken. Any answer
    // but Yes counts the record as skipped, and the run goes on.
    if (error == EEXIST) {
      if (ui.question(eml_Exists_Question(mail.id), Answer::No) != Answer::Yes) {
        ++r.skipped;
        return true;
      }
      error = write_new_file(path, mail.bytes, true);
    }
    if (error != 0) {
      r.status = ExportStatus::WriteFailed;
      r.error =
          utf8::to_utf16(path.filename().string()) + u" を書き出せません。\r" + utf8::to_utf16(std::strerror(error));
      return false;
    }
    count(r, mail);
    return true;
  });
}

}  // namespace kel::mail_export
