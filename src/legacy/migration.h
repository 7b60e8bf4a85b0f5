#pragma once
// Bringing a legacy data file (Jet 3 / Jet 4) over into a new data file: a copy of the template
// whose tables "ログ", "format" and "名称" get the legacy file's rows, value by value (the row
// numbers "ID" included), written through the data-file adapter. The new file is built under a
// scratch name beside the target, passes the data file test and only then takes the target's name
// (never replacing a file). The legacy file is only read. On failure or STOP nothing is left.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kel::legacy {

// The tables a data file holds, in the order they are brought over.
inline constexpr std::u16string_view kLogTable = u"ログ";
inline constexpr std::u16string_view kFormatTable = u"format";
inline constexpr std::u16string_view kNameTable = u"名称";
inline constexpr std::u16string_view kSenderField = u"差出人";

enum class LegacyKind {
  NotLegacy,       // not a legacy file at all (no signature)
  LegacyDataFile,  // a legacy file whose table "ログ" has the field "差出人"
  OtherLegacy,     // a legacy file without such a table
  Unreadable,      // the signature, but the library cannot read it
};
LegacyKind inspect_legacy_file(const std::filesystem::path& path);

// The name for the converted file beside `legacy`: its stem & "_new.mdb", or "_new2.mdb",
// "_new3.mdb", ... the first that names no existing file (ignoring letter case).
std::filesystem::path converted_path(const std::filesystem::path& legacy);

// How a run is shown and stopped: `progress` gets the progress protocol (-3 with the total number
// of rows, after each row the number done, -4, -2); `stop_requested` is asked after each row.
// `prepare_file` runs on the new file once every row is in it and it is closed, before it is
// tested and takes the target's name (the search's word index is built there); it may show its
// own step on the panel. Should it throw, the conversion fails and nothing is left.
struct MigrationHooks {
  std::function<void(std::int32_t sw, std::int32_t leng)> progress;
  std::function<bool()> stop_requested;
  std::function<void(const std::filesystem::path& file)> prepare_file;
  // Names the run on the panel (the conversion of a data file of the earlier layout uses it).
  std::function<void(const std::u16string& text)> label;
};

struct TableCount {
  std::u16string table;
  std::int64_t rows = 0;
  bool from_template = false;  // the legacy file has no such table: the template's rows stay
};

struct MigrationResult {
  bool succeeded = false;
  bool stopped = false;  // STOP was pressed; nothing was made
  std::u16string error;  // why it failed, for people
  std::vector<TableCount> tables;
  std::vector<std::u16string> notes;  // columns that have no place in the data file, dates out of range
};

// Converts `legacy` into a new data file at `target` (which must not exist and must be named
// ".mdb") made from the template at `template_path`. Rows the legacy file states but cannot give,
// and rows whose "ID" repeats an earlier row's (only the first is brought over), are noted.
MigrationResult migrate_legacy_file(const std::filesystem::path& legacy, const std::filesystem::path& target,
                                    const std::filesystem::path& template_path, const MigrationHooks& hooks = {});

// The question before a conversion, the message of a failed one.
std::u16string convert_question(std::u16string_view legacy_path, std::u16string_view target_path);
std::u16string convert_failed_message(std::u16string_view reason);

}  // namespace kel::legacy
