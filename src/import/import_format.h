#pragma once
// Import formats and their field rules.
//
// An ImportFormat is one row of the template's table "format": which files it takes (extension,
// check text), whether they go through the JIS conversion, and ten field rules. A FieldRule names
// the field of "ログ" that receives the cut text (empty: the rule only cuts) and its start and end
// delimiters. The rules of one format are handed to the cutting as a RuleTable of 11 rows; row 10
// always stays empty.
//
// Delimiters may be marker words instead of texts to search for (see the k*Marker constants);
// before use each delimiter goes through expand_DelimiterWords ("CrLf" -> CR LF, "Null" -> "").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

inline constexpr int kRuleCount = 10;  // rules 0..9 of a format
inline constexpr int kRuleRows = 11;   // rows 0..10 of a rule table; row 10 stays empty

// Marker words of the delimiters.
inline constexpr std::u16string_view kContinueMarker = u"ReNzOkU";       // start: after the previous cut
inline constexpr std::u16string_view kHeaderEndMarker = u"EnDoFhEaDeR";  // start: past the furthest cut
inline constexpr std::u16string_view kEofMarker = u"EOF";                // end: the end of the text
inline constexpr std::u16string_view kNulMarker = u"NoTnUlL";            // end: between NUL characters
inline constexpr std::u16string_view kNextItemMarker = u"NeXtItEm";      // end: end of the (folded) line
// A start delimiter that begins with this word names a header line: the rest of the delimiter
// (such as "Subject:") is looked for only at the start of a line of the mail's own header block,
// the lines from the first one up to the first empty line. So "Resent-Date:" is no "Date: ", and
// the headers of a forwarded or bounced mail in the body are never taken.
inline constexpr std::u16string_view kHeaderLineMarker = u"HeAdEr";

// The value of "コード変換" that asks for the JIS conversion of the whole file.
inline constexpr std::u16string_view kJisToSjisConversion = u"ＪＩＳ->Ｓｊｉｓ";
// The value of "コード変換" that reads each file as a MIME message (mime::read_MimeMail): decoded
// header fields, the body as text, attachment names. The encoded-word decoding of the other
// values is then not applied again.
inline constexpr std::u16string_view kMimeReading = u"MIME";

// Field names of "ログ" that the cutting treats specially.
inline constexpr std::u16string_view kFieldSender = u"差出人";
inline constexpr std::u16string_view kFieldDate = u"日時";
inline constexpr std::u16string_view kFieldRecipient = u"宛先";
inline constexpr std::u16string_view kFieldCc = u"ＣＣ";
inline constexpr std::u16string_view kFieldSubject = u"件名";
inline constexpr std::u16string_view kFieldBody = u"内容";
inline constexpr std::u16string_view kFieldFormatNo = u"formatno";

struct FieldRule {
  std::u16string name;   // target field of "ログ"; empty when the rule has none
  std::u16string start;  // start delimiter (text or marker), already expanded
  std::u16string end;    // end delimiter (text or marker), already expanded

  bool operator==(const FieldRule&) const = default;
};

using RuleTable = std::array<FieldRule, kRuleRows>;

// One row of "format" as read from the template. Null columns are nullopt.
struct ImportFormat {
  std::int32_t id = 0;                                                     // "id", stored into "formatno"
  bool active = false;                                                     // "巡回"
  std::u16string extension;                                                // "file", without the dot
  std::array<std::optional<std::int64_t>, kRuleCount> name_ids{};          // "名称0".."名称9"
  std::array<std::optional<std::u16string>, 2 * kRuleCount> delimiters{};  // "区切り0".."区切り19"
  std::optional<std::u16string> check;                                     // "check"
  std::u16string code_conversion;                                          // "コード変換"

  // True when a file with this text is taken: no check text, an empty one, or one the text holds
  // (exact, case-sensitive).
  bool takes(std::u16string_view text) const;
  // True when every text is taken (no check text): the text need not be made to decide.
  bool takes_every_text() const { return !check || check->empty(); }
  bool converts_jis() const { return code_conversion == kJisToSjisConversion; }
  bool reads_mime() const { return code_conversion == kMimeReading; }
};

// Rewrites a delimiter: every "CrLf" becomes CR LF and every "Null" is deleted (exact,
// case-sensitive, one pass from left to right).
void expand_DelimiterWords(std::u16string& delimiter);

// The criteria of the duplicate check, indexes as the cutting fills them: 1 date text, 2 subject,
// 3 sender, 4 recipient (0 unused). An empty text is not compared.
struct MailCriteria {
  static constexpr int kDate = 1;
  static constexpr int kSubject = 2;
  static constexpr int kSender = 3;
  static constexpr int kRecipient = 4;

  std::array<std::u16string, 5> texts{};

  std::u16string& operator[](int i) { return texts[static_cast<std::size_t>(i)]; }
  const std::u16string& operator[](int i) const { return texts[static_cast<std::size_t>(i)]; }
};

}  // namespace kel
