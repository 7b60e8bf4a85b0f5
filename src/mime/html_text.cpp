#include "mime/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "mime/html_entities.h"

namespace kel::mime {
namespace {

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool is_alpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool is_alnum(char16_t c) { return is_alpha(c) || (c >= u'0' && c <= u'9'); }

// Quoted attribute values longer than this are taken as never closed.
constexpr std::size_t kMaxQuoted = 4096;

// The end of the tag that starts at `i` ("<"): the first ">" outside quoted attribute values (a
// value may hold "<" and ">" and span lines). A tag still open at the next "<" outside a value
// (broken markup, a quote never closed) ends just before it. Every scan is bounded by the next
// "<" or kMaxQuoted, which keeps the whole conversion linear.
std::size_t tag_end(std::u16string_view html, std::size_t i) {
  for (std::size_t k = i + 1; k < html.size(); ++k) {
    const char16_t c = html[k];
    if (c == u'<') return k - 1;
    if (c == u'"' || c == u'\'') {
      // A quote opens a value only after "=" (a lone apostrophe in broken markup is text).
      std::size_t b = k;
      while (b > i && is_space(html[b - 1])) --b;
      if (b == i || html[b - 1] != u'=') continue;
      const std::size_t close = html.substr(0, std::min(html.size(), k + 1 + kMaxQuoted)).find(c, k + 1);
      if (close != std::u16string_view::npos) {
        k = close;
        continue;
      }
      // Never closed: the tag ends at the next ">" or before the next "<".
      for (++k; k < html.size(); ++k) {
        if (html[k] == u'<') return k - 1;
        if (html[k] == u'>') return k;
      }
      return std::u16string_view::npos;
    } else if (c == u'>') {
      return k;
    }
  }
  return std::u16string_view::npos;
}

// The tag's name in lower case, from just after "<" (and "/").
std::u16string tag_name(std::u16string_view html, std::size_t i) {
  std::u16string name;
  while (i < html.size() && name.size() < 16) {
    const char16_t c = lower(html[i]);
    if (!is_alnum(c)) break;
    name.push_back(c);
    ++i;
  }
  return name;
}

bool one_of(const std::u16string& name, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool breaks_line(const std::u16string& tag) {
  return one_of(
      tag, {u"br",         u"p",   u"div",   u"tr",      u"li",     u"h1",       u"h2",      u"h3",      u"h4",
            u"h5",         u"h6",  u"ul",    u"ol",      u"dl",     u"dt",       u"dd",      u"table",   u"caption",
            u"blockquote", u"hr",  u"pre",   u"address", u"center", u"form",     u"section", u"article", u"header",
            u"footer",     u"nav", u"aside", u"figure",  u"main",   u"fieldset", u"legend",  u"body"});
}

// Elements whose content is never shown (text_Of_Html keeps an end-tag finder for each).
bool hides_content(const std::u16string& tag) { return one_of(tag, {u"script", u"style", u"title"}); }

// The first "<" at or after `from` that starts a tag or markup declaration, or npos.
std::size_t next_tag(std::u16string_view html, std::size_t from) {
  for (std::size_t k = html.find(u'<', from); k != std::u16string_view::npos; k = html.find(u'<', k + 1)) {
    if (k + 1 < html.size() && (is_alpha(html[k + 1]) || html[k + 1] == u'/' || html[k + 1] == u'!')) return k;
  }
  return std::u16string_view::npos;
}

// Finds the next occurrence of something at or after a position that only grows, remembering the
// last answer: repeated searches for what is not there (many tags never closed) stay linear.
template <typename Find>
class NextFinder {
 public:
  explicit NextFinder(Find find) : find_(find) {}
  std::size_t at_or_after(std::size_t from) {
    if (!searched_ || (found_ != std::u16string_view::npos && found_ < from)) {
      found_ = find_(from);
      searched_ = true;
    }
    return found_;
  }

 private:
  Find find_;
  bool searched_ = false;
  std::size_t found_ = std::u16string_view::npos;
};

// The position of the next end tag "</name" at or after `from`, or npos.
std::size_t find_end_tag(std::u16string_view html, std::size_t from, std::u16string_view name) {
  for (std::size_t lt = html.find(u"</", from); lt != std::u16string_view::npos; lt = html.find(u"</", lt + 2))
    if (tag_name(html, lt + 2) == name) return lt;
  return std::u16string_view::npos;
}

void append_code_point(std::u16string& out, std::uint32_t cp) {
  // NUL, lone surrogates and values out of range become U+FFFD, so a numeric reference cannot put
  // broken UTF-16 into the text.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp >= 0x10000) {
    // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and
    // whose lower ten bits 0x200 give 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Numeric references to 0x80-0x9F mean the windows-1252 characters there (as browsers read them).
std::uint32_t windows1252_fix(std::uint32_t cp) {
  static constexpr std::array<std::uint16_t, 32> kC1 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return cp >= 0x80 && cp <= 0x9F ? kC1[cp - 0x80] : cp;
}

const HtmlEntity* find_entity(std::u16string_view name) {
  const HtmlEntity* end = kHtmlEntities + kHtmlEntityCount;
  const HtmlEntity* at =
      std::lower_bound(kHtmlEntities, end, name, [](const HtmlEntity& e, std::u16string_view n) { return e.name < n; });
  return at != end && at->name == name ? at : nullptr;
}

// A numeric reference at `i` ("&#..."), ";" optional: appends it and returns its length, or 0.
std::size_t read_numeric_reference(std::u16string_view html, std::size_t i, std::u16string& out) {
  const bool hex = i + 2 < html.size() && lower(html[i + 2]) == u'x';
  std::size_t k = i + (hex ? 3 : 2);
  const std::size_t digits_start = k;
  std::uint32_t cp = 0;
  for (; k < html.size(); ++k) {
    const char16_t c = lower(html[k]);
    int d = -1;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    if (d < 0) break;
    cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
  }
  if (k == digits_start) return 0;
  if (k < html.size() && html[k] == u';') ++k;
  append_code_point(out, windows1252_fix(cp));
  return k - i;
}

// A character reference at `i` ("&..."): appends it and returns its length, or 0 when it is none.
// Without ";" only the names a browser also reads so are taken (those of Latin-1 and markup).
std::size_t read_reference(std::u16string_view html, std::size_t i, std::u16string& out) {
  if (i + 1 < html.size() && html[i + 1] == u'#') return read_numeric_reference(html, i, out);
  std::size_t k = i + 1;
  while (k < html.size() && k - i <= 32 && is_alnum(html[k])) ++k;
  const HtmlEntity* entity = find_entity(html.substr(i + 1, k - i - 1));
  if (!entity) return 0;
  const bool semicolon = k < html.size() && html[k] == u';';
  if (!semicolon && entity->code_point > 0xFF) return 0;
  append_code_point(out, entity->code_point);
  return k - i + (semicolon ? 1 : 0);
}

// The text being built: lines joined by LF, blanks collapsed outside pre.
class TextBuilder {
 public:
  explicit TextBuilder(std::size_t reserve) { text_.reserve(reserve); }

  void blank() { pending_space_ = true; }

  // A block starts or ends: the text goes on at the start of a line.
  void newline() {
    trim();
    if (!text_.empty() && text_.back() != u'\n') text_.push_back(u'\n');
  }

  // <br>: a line ends, even an empty one (at most one empty line in a row, none at the start).
  void line_break() {
    trim();
    if (text_.empty() || ends_with_empty_line()) return;
    text_.push_back(u'\n');
  }

  // A paragraph is set off by an empty line.
  void paragraph() {
    newline();
    if (!text_.empty() && !ends_with_empty_line()) text_.push_back(u'\n');
  }

  // Before visible text: the blank that collapsed white space left, unless a line starts here.
  std::u16string& visible() {
    if (pending_space_ && !text_.empty() && text_.back() != u'\n') text_.push_back(u' ');
    pending_space_ = false;
    return text_;
  }

  std::u16string finish() {
    while (!text_.empty() && (text_.back() == u'\n' || text_.back() == u' ')) text_.pop_back();
    std::u16string out;
    out.reserve(text_.size() + text_.size() / 16);
    for (char16_t ch : text_) {
      if (ch == u'\n') out.push_back(u'\r');
      out.push_back(ch);
    }
    return out;
  }

 private:
  void trim() {
    pending_space_ = false;
    while (!text_.empty() && text_.back() == u' ') text_.pop_back();
  }
  bool ends_with_empty_line() const {
    return text_.size() >= 2 && text_[text_.size() - 1] == u'\n' && text_[text_.size() - 2] == u'\n';
  }

  std::u16string text_;
  bool pending_space_ = false;
};

}  // namespace

std::u16string text_Of_Html(std::u16string_view html) {
  TextBuilder text(html.size() / 2);
  int pre_depth = 0;
  bool after_pre_start = false;  // a line break right after <pre> is not shown
  auto end_finder = [html](std::u16string_view name) {
    return NextFinder([html, name](std::size_t from) { return find_end_tag(html, from, name); });
  };
  auto script_end = end_finder(u"script");
  auto style_end = end_finder(u"style");
  auto title_end = end_finder(u"title");
  NextFinder comment_end([html](std::size_t from) { return html.find(u"-->", from); });
  // Where the content of a hidden element that starts at `from` ends: after its end tag; when it
  // is never closed, at the next tag (a browser would hide the rest of the page, the mail's text).
  auto hidden_content_end = [&](std::size_t from, const std::u16string& name) {
    auto& finder = name == u"script" ? script_end : name == u"style" ? style_end : title_end;
    const std::size_t lt = finder.at_or_after(from);
    if (lt != std::u16string_view::npos) {
      const std::size_t gt = html.find(u'>', lt);
      return gt == std::u16string_view::npos ? html.size() : gt + 1;
    }
    const std::size_t k = next_tag(html, from);
    return k == std::u16string_view::npos ? html.size() : k;
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const char16_t c = html[i];
    if (c == u'<') {
      if (html.substr(i, 4) == u"<!--") {
        std::size_t end = comment_end.at_or_after(i + 4);
        if (end != std::u16string_view::npos) {
          i = end + 3;
        } else {
          end = html.find(u'>', i + 4);
          i = end == std::u16string_view::npos ? html.size() : end + 1;
        }
        continue;
      }
      const bool closing = i + 1 < html.size() && html[i + 1] == u'/';
      const bool declaration = i + 1 < html.size() && (html[i + 1] == u'!' || html[i + 1] == u'?');
      const std::u16string name = tag_name(html, i + (closing ? 2 : 1));
      if (name.empty() && !closing && !declaration) {
        // A lone "<" is text.
        text.visible().push_back(c);
        ++i;
        continue;
      }
      const std::size_t gt = tag_end(html, i);
      i = gt == std::u16string_view::npos ? html.size() : gt + 1;
      if (declaration || name.empty()) continue;
      if (!closing && hides_content(name)) {
        i = hidden_content_end(i, name);
        continue;
      }
      if (name == u"pre") {
        pre_depth = closing ? std::max(0, pre_depth - 1) : pre_depth + 1;
        after_pre_start = !closing;
      }
      if (name == u"br") {
        text.line_break();
      } else if (name == u"p" || (!closing && (name == u"table" || name == u"blockquote"))) {
        text.paragraph();
      } else if (breaks_line(name)) {
        text.newline();
      } else if (!closing && (name == u"td" || name == u"th")) {
        text.blank();
      }
      continue;
    }
    if (is_space(c) && pre_depth > 0) {
      if (c == u'\n') {
        if (!after_pre_start) text.visible().push_back(u'\n');
      } else if (c != u'\r') {
        text.visible().push_back(u' ');
      }
      after_pre_start = false;
      ++i;
      continue;
    }
    after_pre_start = false;
    if (is_space(c)) {
      text.blank();
      ++i;
      continue;
    }
    std::u16string& out = text.visible();
    if (c == u'&') {
      const std::size_t used = read_reference(html, i, out);
      if (used > 0) {
        if (out.back() == u'\u00A0') out.back() = u' ';
        i += used;
        continue;
      }
    }
    out.push_back(c == u'\u00A0' ? u' ' : c);
    ++i;
  }
  return text.finish();
}

}  // namespace kel::mime
