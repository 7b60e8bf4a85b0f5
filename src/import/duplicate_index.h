#pragma once
// Memory of the duplicate criteria of the dates that hold many mails, for one import run or move.
//
// check_Duplicate walks the stored mails of the new mail's date one by one; among many mails of
// one date (bulk mailings, broken Date headers, mails without a date) that walk makes a run
// quadratic. Once a walk passes kWalkRows mails, the date's mails are read once into a hash table
// keyed by their subject, sender and recipient (as the check compares them), and the check of a
// mail of that date is a few look-ups in it. The table is kept current with the mails the run
// stores (note_Stored). The answers are exactly the walk's:
// - a hit is confirmed by reading the mail it names and comparing it as the walk does; a mail that
//   has gone or changed (a taken-back record, a rolled-back batch) drops the date's memory and the
//   check walks again;
// - a miss is exact because the table holds every mail the walk would visit: the run's own mails
//   are noted, and a commit by another program (PRAGMA data_version) drops all memory.
// Null stored fields match any criterion and empty criteria are not compared, so each date has
// one table per set of empty criteria (at most eight, built when first needed), keyed by the
// other fields, a null field keyed as null; a look-up tries the criteria with each pattern of
// nulls that the date's mails show. Mails without a date compare exactly (null as empty): one
// table. Memory: about 40 bytes per mail remembered; over max_entries the least recently used
// tables go (the one in use stays, whatever its size).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "db/date_time.h"
#include "db/record_set.h"
#include "db/value.h"

namespace kel {

// The positions of the compared fields in the record set.
struct DuplicateFields {
  int date = -1;
  int subject = -1;
  int sender = -1;
  int recipient = -1;
};
// Throws err::kItemNotFound when the record set lacks one of them.
DuplicateFields duplicate_Fields(const db::RecordSet& logSet);

// One mail's criteria as check_Duplicate compares them: the date read as a date (nullopt: the mail
// has none) and the texts cut as the stored fields would be (empty: not compared).
struct DuplicateProbe {
  std::optional<db::DateTime> date;
  std::u16string subject;
  std::u16string sender;
  std::u16string recipient;
};

// The comparison rules of check_Duplicate, shared by its walk and the index.
// The stored date is the probe's date (both null for a mail without a date).
bool same_MailDate(const db::Value& stored, const std::optional<db::DateTime>& date);
// The record set's current mail matches the probe's subject, sender and recipient.
bool matches_Probe(const db::RecordSet& logSet, const DuplicateFields& fields, const DuplicateProbe& probe);

class DuplicateIndex {
 public:
  // Mails of one date walked before the date is remembered instead.
  static constexpr int kWalkRows = 32;
  static constexpr std::size_t kDefaultMaxEntries = std::size_t{1} << 21;

  explicit DuplicateIndex(std::size_t max_entries = kDefaultMaxEntries) : max_entries_(max_entries) {}

  // check_Duplicate's answer (1 new, 0 duplicate) from the memory of the probe's date, or nullopt
  // when it has none (then the caller walks): the record set is then on the date's first mail, as
  // the caller's seek left it. Moves the record set otherwise.
  std::optional<int> answer(db::RecordSet& logSet, const DuplicateFields& fields, const DuplicateProbe& probe);
  // Reads every mail the walk for the probe would visit (the record set is sought afresh) into the
  // memory for the probe's date and set of empty criteria.
  void remember(db::RecordSet& logSet, const DuplicateFields& fields, const DuplicateProbe& probe);
  // The mail just stored through the record set (its last_modified) joins the memory of its date;
  // nothing to do (and nothing read) while no date is remembered. Moves the record set.
  void note_Stored(db::RecordSet& logSet);

  // Number of mails remembered, over all tables.
  std::size_t entries() const { return entries_; }
  void forget();

 private:
  // Which fields a table keys: bit 0 subject, 1 sender, 2 recipient; kExact: all three, null as
  // empty (mails without a date).
  static constexpr int kExact = 8;
  struct Table {
    std::unordered_map<std::uint64_t, std::int64_t> rows;  // key hash -> a mail with that key
    std::uint8_t null_patterns = 0;                        // bit p: some mail has nulls exactly at p
    std::uint64_t last_use = 0;
  };
  // (has a date, the date, keyed fields)
  using TableKey = std::tuple<bool, db::DateTime, int>;

  void add_row(Table& table, int keyed, const db::RecordSet& logSet, const DuplicateFields& fields);
  void check_outside(db::RecordSet& logSet);
  void limit_memory(const TableKey& keep);

  std::map<TableKey, Table> tables_;
  std::size_t entries_ = 0;
  std::size_t max_entries_;
  std::uint64_t uses_ = 0;
  std::optional<std::int64_t> outside_version_;
};

}  // namespace kel
