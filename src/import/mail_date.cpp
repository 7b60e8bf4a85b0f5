#include "import/mail_date.h"

#include <array>
#include <cstdint>
#include <vector>

#include "text/criteria_quote.h"
#include "text/text_cleanup.h"

namespace kel {
namespace {

using View = std::u16string_view;
constexpr std::size_t npos = View::npos;

bool is_ascii_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_wide_digit(char16_t c) { return c >= u'０' && c <= u'９'; }
int digit_value(char16_t c) { return is_ascii_digit(c) ? c - u'0' : c - u'０'; }
bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t to_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
bool is_blank(char16_t c) { return c <= u' ' || c == u'\u3000'; }

// ---- norm_MailDate

// Case 1: a message id whose local part begins with YYYYMMDDhhmmss.
void norm_MessageId(std::u16string& text) {
  std::size_t a = text.find(u"199");
  if (a == npos) a = text.find(u"200");
  if (a == npos) {
    text.clear();
    return;
  }
  const View t = text;
  auto piece = [&](std::size_t from, std::size_t count) { return from < t.size() ? t.substr(from, count) : View{}; };
  std::u16string out;
  out.reserve(20);
  out += piece(a, 4);
  out += u'/';
  out += piece(a + 4, 2);
  out += u'/';
  out += piece(a + 6, 2);
  out += u' ';
  out += piece(a + 8, 2);
  out += u':';
  out += piece(a + 10, 2);
  out += u':';
  out += piece(a + 12, 2);
  text = std::move(out);
}

// Position of the first "-" that starts a numeric zone: four digits (no fifth) after a blank, or
// right after a time of day (the blank-delimited word before it holds a ":"). Hyphens of dates
// such as 05-Mar-1999 or 29-04-2017 are not zones.
std::size_t find_ZoneHyphen(View t) {
  bool word_has_colon = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (is_blank(c)) {
      word_has_colon = false;
      continue;
    }
    if (c == u':') word_has_colon = true;
    if (c != u'-') continue;
    const bool four_digits = i + 4 < t.size() && is_ascii_digit(t[i + 1]) && is_ascii_digit(t[i + 2]) &&
                             is_ascii_digit(t[i + 3]) && is_ascii_digit(t[i + 4]) &&
                             (i + 5 >= t.size() || !is_ascii_digit(t[i + 5]));
    const bool after_blank = i == 0 || is_blank(t[i - 1]);
    if (four_digits && (after_blank || word_has_colon)) return i;
  }
  return npos;
}

void cut_Before(std::u16string& text, std::size_t pos) {
  if (pos != npos) text.resize(pos);
}

// Case 2: RFC 822 and Japanese dates.
void norm_DateLine(std::u16string& text) {
  const std::size_t comma = text.find(u',');
  if (comma != npos) text.erase(0, comma + 1);
  cut_Before(text, text.find(u'+'));
  cut_Before(text, find_ZoneHyphen(text));
  cut_Before(text, text.find(u"JST"));
  const std::size_t youbi = text.find(u"曜日");
  if (youbi != npos) {
    const std::size_t from = youbi > 0 ? youbi - 1 : 0;
    text.erase(from, youbi + 2 - from);
  }
  std::size_t p = text.find(u'年');
  if (p != npos) text[p] = u' ';
  p = text.find(u'月');
  if (p != npos) text[p] = u'/';
  p = text.find(u'日');
  if (p != npos) text[p] = u' ';
}

// ---- The date reader

enum class TokenKind : std::uint8_t { Number, Word, Punct };

struct Token {
  TokenKind kind;
  char16_t punct = 0;  // Punct: the character
  int value = 0;       // Number: value, saturated; Word: month 1..12, or a kWord* code
  int digits = 0;      // Number: count of digits
  bool blank_before = false;
  bool used = false;
};

constexpr int kWordOther = 0;
constexpr int kWordAm = 100;
constexpr int kWordPm = 101;
constexpr int kWordEra = 200;  // + index into kEras

// The Japanese eras a mail date may be written in: name, the year of its first year (元年), and
// its last year number.
struct Era {
  View name;
  int first_year;
  int last_number;
};
constexpr std::array<Era, 5> kEras = {Era{u"明治", 1868, 45}, Era{u"大正", 1912, 15}, Era{u"昭和", 1926, 64},
                                      Era{u"平成", 1989, 31}, Era{u"令和", 2019, 99}};

// The era whose name starts at t[i], or -1.
int era_at(View t, std::size_t i) {
  for (std::size_t e = 0; e < kEras.size(); ++e)
    if (t.substr(i, 2) == kEras[e].name) return static_cast<int>(e);
  return -1;
}

// The kanji marks of a time of day: 時 after the hour, 分 after the minutes, 秒 after the seconds.
bool is_time_mark(char16_t c) { return c == u'時' || c == u'分' || c == u'秒'; }

// Month number of an English month name or abbreviation (at least three letters of the full name,
// any letter case), or 0.
int month_of(View lower) {
  static constexpr std::array<View, 12> kMonths = {u"january",   u"february", u"march",    u"april",
                                                   u"may",       u"june",     u"july",     u"august",
                                                   u"september", u"october",  u"november", u"december"};
  if (lower.size() < 3) return 0;
  for (std::size_t m = 0; m < kMonths.size(); ++m) {
    if (lower.size() <= kMonths[m].size() && kMonths[m].substr(0, lower.size()) == lower)
      return static_cast<int>(m) + 1;
  }
  return 0;
}

int word_code(View lower) {
  if (lower == u"am" || lower == u"a") return kWordAm;
  if (lower == u"pm" || lower == u"p") return kWordPm;
  const int month = month_of(lower);
  return month;
}

std::vector<Token> tokenize(View t) {
  std::vector<Token> tokens;
  bool blank = false;
  int comment_depth = 0;
  std::u16string word;
  std::size_t i = 0;
  while (i < t.size()) {
    const char16_t c = t[i];
    if (c == u'(' || c == u'（') {
      ++comment_depth;
      ++i;
      blank = true;
      continue;
    }
    if (comment_depth > 0) {
      if (c == u')' || c == u'）') --comment_depth;
      ++i;
      continue;
    }
    if (is_ascii_digit(c) || is_wide_digit(c)) {
      Token tok{TokenKind::Number};
      tok.blank_before = blank;
      std::int64_t v = 0;
      while (i < t.size() && (is_ascii_digit(t[i]) || is_wide_digit(t[i]))) {
        if (v < 100000000) v = v * 10 + digit_value(t[i]);
        ++tok.digits;
        ++i;
      }
      tok.value = static_cast<int>(v);
      tokens.push_back(tok);
      blank = false;
      continue;
    }
    if (is_ascii_letter(c)) {
      word.clear();
      while (i < t.size() && is_ascii_letter(t[i])) {
        if (word.size() < 16) word.push_back(to_lower(t[i]));
        ++i;
      }
      // "a.m." / "p.m."
      if ((word == u"a" || word == u"p") && i + 1 < t.size() && t[i] == u'.' && to_lower(t[i + 1]) == u'm') {
        i += 2;
        if (i < t.size() && t[i] == u'.') ++i;
        word += u'm';
      }
      Token tok{TokenKind::Word};
      tok.blank_before = blank;
      tok.value = word_code(word);
      tokens.push_back(tok);
      blank = false;
      continue;
    }
    if (const int era = era_at(t, i); era >= 0) {
      Token tok{TokenKind::Word};
      tok.blank_before = blank;
      tok.value = kWordEra + era;
      tokens.push_back(tok);
      blank = false;
      i += 2;
      // 元年, the first year of the era (its 年 is a blank by now).
      while (i < t.size() && is_blank(t[i])) ++i;
      if (i < t.size() && t[i] == u'元') {
        Token first{TokenKind::Number};
        first.value = 1;
        first.digits = 1;
        tokens.push_back(first);
        ++i;
      }
      continue;
    }
    if (is_time_mark(c)) {
      Token tok{TokenKind::Punct};
      tok.blank_before = blank;
      tok.punct = c;
      tokens.push_back(tok);
      blank = false;
      ++i;
      continue;
    }
    if (c == u'午' && i + 1 < t.size() && (t[i + 1] == u'前' || t[i + 1] == u'後')) {
      Token tok{TokenKind::Word};
      tok.blank_before = blank;
      tok.value = t[i + 1] == u'前' ? kWordAm : kWordPm;
      tokens.push_back(tok);
      blank = false;
      i += 2;
      continue;
    }
    if (c == u'/' || c == u'-' || c == u'.' || c == u':' || c == u',' || c == u'／' || c == u'：') {
      Token tok{TokenKind::Punct};
      tok.blank_before = blank;
      tok.punct = c == u'／' ? u'/' : c == u'：' ? u':' : c;
      tokens.push_back(tok);
      blank = false;
      ++i;
      continue;
    }
    // Blanks and every other character (Japanese weekdays, stray symbols) only separate.
    blank = true;
    ++i;
  }
  return tokens;
}

bool is_punct(const std::vector<Token>& tk, std::size_t i, char16_t p) {
  return i < tk.size() && tk[i].kind == TokenKind::Punct && tk[i].punct == p;
}
bool is_number(const std::vector<Token>& tk, std::size_t i, int max_digits) {
  return i < tk.size() && tk[i].kind == TokenKind::Number && tk[i].digits <= max_digits;
}

struct TimeOfDay {
  bool found = false;
  bool valid = true;
  int hour = 0, minute = 0, second = 0;
};

// The first "h:m" or "h:m:s" (parts of 1 or 2 digits), or "h時", "h時m分", "h時m分s秒", with AM/PM
// after it or 午前/午後 before it.
TimeOfDay read_Time(std::vector<Token>& tk) {
  TimeOfDay time;
  for (std::size_t i = 0; i + 1 < tk.size(); ++i) {
    std::size_t last = 0;
    if (is_number(tk, i, 2) && is_punct(tk, i + 1, u'時')) {
      time.hour = tk[i].value;
      last = i + 1;
      if (is_number(tk, i + 2, 2) && is_punct(tk, i + 3, u'分')) {
        time.minute = tk[i + 2].value;
        last = i + 3;
        if (is_number(tk, i + 4, 2) && is_punct(tk, i + 5, u'秒')) {
          time.second = tk[i + 4].value;
          last = i + 5;
        }
      }
    } else if (i + 2 < tk.size() && is_number(tk, i, 2) && is_punct(tk, i + 1, u':') && is_number(tk, i + 2, 2)) {
      time.hour = tk[i].value;
      time.minute = tk[i + 2].value;
      last = i + 2;
      if (is_punct(tk, i + 3, u':') && is_number(tk, i + 4, 2)) {
        time.second = tk[i + 4].value;
        last = i + 4;
        if (is_punct(tk, i + 5, u'.') && is_number(tk, i + 6, 9) && !tk[i + 5].blank_before) last = i + 6;
      }
    } else {
      continue;
    }
    time.found = true;
    for (std::size_t k = i; k <= last; ++k) tk[k].used = true;
    int ampm = 0;
    if (last + 1 < tk.size() && tk[last + 1].kind == TokenKind::Word &&
        (tk[last + 1].value == kWordAm || tk[last + 1].value == kWordPm)) {
      ampm = tk[last + 1].value;
      tk[last + 1].used = true;
    } else if (i > 0 && tk[i - 1].kind == TokenKind::Word &&
               (tk[i - 1].value == kWordAm || tk[i - 1].value == kWordPm)) {
      ampm = tk[i - 1].value;
      tk[i - 1].used = true;
    }
    if (ampm != 0) {
      if (time.hour > 12) {
        time.valid = false;
      } else if (ampm == kWordAm) {
        if (time.hour == 12) time.hour = 0;
      } else if (time.hour != 12) {
        time.hour += 12;
      }
    }
    if (time.hour > 23 || time.minute > 59 || time.second > 59) time.valid = false;
    return time;
  }
  return time;
}

struct NumberRef {
  int value = 0;
  int digits = 0;
  bool present = false;
};

NumberRef take(std::vector<Token>& tk, std::size_t i) {
  tk[i].used = true;
  return NumberRef{tk[i].value, tk[i].digits, true};
}

// First unused number at or after `from`.
std::size_t next_Number(const std::vector<Token>& tk, std::size_t from) {
  for (std::size_t i = from; i < tk.size(); ++i) {
    if (tk[i].kind == TokenKind::Number && !tk[i].used) return i;
  }
  return npos;
}

struct DateParts {
  NumberRef year, month, day;
};

// A Japanese era and its year number ("平成11", "令和元"): the year in full, written as four
// digits. false when there is no era; nullopt-like `valid` false when the era has no fitting year.
bool read_EraYear(std::vector<Token>& tk, DateParts& d, bool& valid) {
  for (std::size_t i = 0; i < tk.size(); ++i) {
    if (tk[i].kind != TokenKind::Word || tk[i].value < kWordEra) continue;
    const Era& era = kEras[static_cast<std::size_t>(tk[i].value - kWordEra)];
    tk[i].used = true;
    valid = is_number(tk, i + 1, 2) && tk[i + 1].value >= 1 && tk[i + 1].value <= era.last_number;
    if (valid) {
      tk[i + 1].used = true;
      d.year = NumberRef{era.first_year + tk[i + 1].value - 1, 4, true};
    }
    return true;
  }
  return false;
}

// Day, month name, year; month name, day, year; year, month name, day.
bool read_NamedMonth(std::vector<Token>& tk, DateParts& d) {
  std::size_t m = npos;
  for (std::size_t i = 0; i < tk.size(); ++i) {
    if (tk[i].kind == TokenKind::Word && tk[i].value >= 1 && tk[i].value <= 12) {
      m = i;
      break;
    }
  }
  if (m == npos) return false;
  d.month = NumberRef{tk[m].value, 2, true};
  tk[m].used = true;
  // A number just before the month name (only "-", "." or blanks between).
  std::size_t before = npos;
  for (std::size_t i = m; i > 0; --i) {
    const Token& t = tk[i - 1];
    if (t.kind == TokenKind::Punct && (t.punct == u'-' || t.punct == u'.')) continue;
    if (t.kind == TokenKind::Number && !t.used) before = i - 1;
    break;
  }
  if (before != npos && tk[before].digits <= 3 && tk[before].value <= 31) {
    d.day = take(tk, before);
    const std::size_t y = next_Number(tk, m + 1);
    if (y == npos) return true;
    d.year = take(tk, y);
    return true;
  }
  if (before != npos && tk[before].digits == 4) {
    d.year = take(tk, before);
    const std::size_t day = next_Number(tk, m + 1);
    if (day != npos) d.day = take(tk, day);
    return true;
  }
  const std::size_t day = next_Number(tk, m + 1);
  if (day == npos) return true;
  d.day = take(tk, day);
  const std::size_t y = next_Number(tk, day + 1);
  if (y != npos) d.year = take(tk, y);
  return true;
}

bool is_date_separator(char16_t p) { return p == u'/' || p == u'-' || p == u'.'; }

// Numeric dates: a/b/c with "/", "-" or "."; or month/day with a year elsewhere (or already
// known from an era).
bool read_NumericDate(std::vector<Token>& tk, DateParts& d) {
  const bool year_known = d.year.present;
  for (std::size_t i = 0; i + 2 < tk.size(); ++i) {
    if (tk[i].kind != TokenKind::Number || tk[i].used) continue;
    if (!(tk[i + 1].kind == TokenKind::Punct && is_date_separator(tk[i + 1].punct))) continue;
    if (!(tk[i + 2].kind == TokenKind::Number && !tk[i + 2].used)) continue;
    const char16_t sep = tk[i + 1].punct;
    const bool triple =
        is_punct(tk, i + 3, sep) && i + 4 < tk.size() && tk[i + 4].kind == TokenKind::Number && !tk[i + 4].used;
    if (triple && year_known) return false;  // an era before a full date: which year is meant is unclear
    if (triple) {
      NumberRef a = take(tk, i), b = take(tk, i + 2), c = take(tk, i + 4);
      if (a.digits >= 3 || a.value > 31) {
        d.year = a, d.month = b, d.day = c;
      } else if (c.digits >= 3 || c.value > 31) {
        const bool month_first = sep == u'/' ? (a.value <= 12) : (b.value > 12 && a.value <= 12);
        if (month_first) {
          d.month = a, d.day = b;
        } else {
          d.day = a, d.month = b;
        }
        d.year = c;
      } else {
        d.year = a, d.month = b, d.day = c;  // yy/mm/dd, the Japanese order
      }
      return true;
    }
    if (sep == u'.' || tk[i].digits > 2 || tk[i + 2].digits > 2) continue;
    // month/day: the year is the nearest unused number before, else the next one after.
    d.month = take(tk, i);
    d.day = take(tk, i + 2);
    if (year_known) return true;
    for (std::size_t k = i; k > 0; --k) {
      if (tk[k - 1].kind == TokenKind::Number && !tk[k - 1].used) {
        d.year = take(tk, k - 1);
        return true;
      }
    }
    const std::size_t y = next_Number(tk, i + 3);
    if (y != npos) d.year = take(tk, y);
    return true;
  }
  return false;
}

int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

int full_year(const NumberRef& y) {
  if (y.digits <= 2) return y.value < 30 ? 2000 + y.value : 1900 + y.value;
  return y.value;
}

void append_number(std::u16string& out, int value, int min_digits) {
  char16_t buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 12);
  for (int k = n; k < min_digits; ++k) out.push_back(u'0');
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

void norm_MailDate(std::u16string& text) {
  if (text.find(u'<') != npos) {
    norm_MessageId(text);
  } else {
    norm_DateLine(text);
  }
}

std::optional<MailDateTime> read_MailDate(std::u16string_view text) {
  std::vector<Token> tk = tokenize(text);
  const TimeOfDay time = read_Time(tk);
  if (time.found && !time.valid) return std::nullopt;
  DateParts d;
  bool era_valid = true;
  if (read_EraYear(tk, d, era_valid)) {
    if (!era_valid || !read_NumericDate(tk, d)) return std::nullopt;
  } else if (!read_NamedMonth(tk, d) && !read_NumericDate(tk, d)) {
    return std::nullopt;
  }
  if (!d.year.present || !d.month.present || !d.day.present) return std::nullopt;
  // Years are written with two or four digits.
  if (d.year.digits != 2 && d.year.digits != 4) return std::nullopt;
  MailDateTime v;
  v.year = full_year(d.year);
  v.month = d.month.value;
  v.day = d.day.value;
  v.hour = time.hour;
  v.minute = time.minute;
  v.second = time.second;
  if (v.year < 100 || v.month < 1 || v.month > 12 || v.day < 1 || v.day > days_in_month(v.year, v.month))
    return std::nullopt;
  return v;
}

std::u16string format_DateText(const MailDateTime& v) {
  std::u16string out;
  out.reserve(20);
  append_number(out, v.year, 4);
  out.push_back(u'/');
  append_number(out, v.month, 2);
  out.push_back(u'/');
  append_number(out, v.day, 2);
  out.push_back(u' ');
  append_number(out, v.hour, 1);
  out.push_back(u':');
  append_number(out, v.minute, 1);
  out.push_back(u':');
  append_number(out, v.second, 2);
  return out;
}

std::u16string make_DateText(std::u16string_view value) {
  std::u16string text(value);
  norm_MailDate(text);
  text = quote_Criteria(text);
  const std::optional<MailDateTime> date = read_MailDate(text);
  if (!date) return {};
  return trim_Blanks(format_DateText(*date), kTrimBoth);
}

}  // namespace kel
