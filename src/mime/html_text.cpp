/*
 * Reduces HTML to plain text in one forward scan, without building a tree. Each step at the read
 * position consumes a comment, a tag, a character reference, a blank or an ordinary character.
 * Blanks are only remembered and are written when visible text follows, while line-breaking tags
 * go through one helper that limits empty lines. Lines are joined by a bare LF during the scan,
 * because the helper and the trimming look at the last one or two characters. A final pass turns
 * each LF into CR LF.
 */
#include "mime/html_text.h"

#include <array>
#include <cstdint>

namespace kel::mime {
namespace {

bool is_space_char(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The end of the tag that starts at `i` ("<"): the first ">" outside quoted attribute values. A
// tag still open at the next "<" (broken markup, an unclosed quote) ends just before it; so the
// scan never passes the next "<", which keeps the whole conversion linear.
std::size_t tag_end(std::u16string_view html, std::size_t i) {
  char16_t quote = 0;
  for (std::size_t k = i + 1; k < html.size(); ++k) {
    const char16_t c = html[k];
    if (c == u'<') return k - 1;
    if (quote) {
      // Only the same kind of quote closes the value. In <a title="x > y"> the first ">" is
      // therefore skipped and the second one ends the tag.
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      // A quote opens a value only after "=" (a lone apostrophe in broken markup is text).
      std::size_t b = k;
      while (b > i && is_space_char(html[b - 1])) --b;
      if (b > i && html[b - 1] == u'=') quote = c;
    } else if (c == u'>') {
      return k;
    }
  }
  // The input ended inside the tag; text_Of_Html then drops everything from its "<" on.
  return std::u16string_view::npos;
}

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// The tag's name in lower case, from just after "<" (and "/").
std::u16string tag_name(std::u16string_view html, std::size_t i) {
  std::u16string name;
  // The cap bounds the work on long runs of letters. It must stay above the longest name compared,
  // "blockquote" with 10 letters, and a name cut at 16 matches none of them.
  while (i < html.size() && name.size() < 16) {
    const char16_t c = lower(html[i]);
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) break;
    name.push_back(c);
    ++i;
  }
  return name;
}

// Start and end tags are both asked about here, so text after "</div>" begins a new line as well.
bool breaks_line(const std::u16string& tag) {
  static const std::array<std::u16string_view, 16> tags = {u"br", u"p",     u"div",        u"tr", u"li", u"h1",
                                                           u"h2", u"h3",    u"h4",         u"h5", u"h6", u"ul",
                                                           u"ol", u"table", u"blockquote", u"hr"};
  for (auto t : tags)
    if (tag == t) return true;
  return false;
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

// A character reference at `i` ("&..."): appends it and returns its length, or 0 when it is none.
std::size_t read_reference(std::u16string_view html, std::size_t i, std::u16string& out) {
  const std::size_t semi = html.find(u';', i);
  // The distance limit keeps an ordinary "&" from pairing with a semicolon far away. The last test
  // refuses "&;", whose empty body must not be indexed below.
  if (semi == std::u16string_view::npos || semi - i > 12 || semi == i + 1) return 0;
  const std::u16string_view body = html.substr(i + 1, semi - i - 1);
  if (body[0] == u'#') {
    std::uint32_t cp = 0;
    const bool hex = body.size() > 1 && lower(body[1]) == u'x';
    std::size_t k = hex ? 2 : 1;
    // "&#;" and "&#x;" have no digits and stay as written.
    if (k >= body.size()) return 0;
    for (; k < body.size(); ++k) {
      const char16_t c = lower(body[k]);
      int d = -1;
      if (c >= u'0' && c <= u'9')
        d = c - u'0';
      else if (hex && c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      if (d < 0) return 0;
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      // Holds the value just above the valid range, so more digits cannot overflow it back to a
      // valid one; append_code_point then writes U+FFFD.
      if (cp > 0x10FFFF) cp = 0x110000;
    }
    append_code_point(out, cp);
    return semi - i + 1;
  }
  static const std::array<std::pair<std::u16string_view, char16_t>, 12> names = {{{u"amp", u'&'},
                                                                                  {u"lt", u'<'},
                                                                                  {u"gt", u'>'},
                                                                                  {u"quot", u'"'},
                                                                                  {u"apos", u'\''},
                                                                                  {u"nbsp", u' '},
                                                                                  {u"copy", u'\u00A9'},
                                                                                  {u"reg", u'\u00AE'},
                                                                                  {u"yen", u'\u00A5'},
                                                                                  {u"hellip", u'\u2026'},
                                                                                  {u"mdash", u'\u2014'},
                                                                                  {u"ndash", u'\u2013'}}};
  // Names are compared with their letter case, so "&AMP;" is not found and stays in the text as
  // written.
  for (const auto& [name, c] : names) {
    if (body == name) {
      out.push_back(c);
      return semi - i + 1;
    }
  }
  return 0;
}

}  // namespace

std::u16string text_Of_Html(std::u16string_view html) {
  std::u16string text;  // lines joined by LF while building
  text.reserve(html.size() / 2);
  bool pending_space = false;
  // Ends the current line. The remembered blank is discarded and written ones are removed first,
  // so a line holding only blanks counts as empty.
  auto newline = [&] {
    pending_space = false;
    while (!text.empty() && text.back() == u' ') text.pop_back();
    // At most one empty line in a row, none at the start.
    if (text.empty()) return;
    // Two LFs at the end already make one empty line, so further breaks add nothing.
    if (text.size() >= 2 && text[text.size() - 1] == u'\n' && text[text.size() - 2] == u'\n') return;
    text.push_back(u'\n');
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const char16_t c = html[i];
    if (c == u'<') {
      if (html.substr(i, 4) == u"<!--") {
        const std::size_t end = html.find(u"-->", i + 4);
        // A comment that is never closed swallows the rest of the input.
        i = end == std::u16string_view::npos ? html.size() : end + 3;
        continue;
      }
      const bool closing = i + 1 < html.size() && html[i + 1] == u'/';
      const std::u16string name = tag_name(html, i + (closing ? 2 : 1));
      const std::size_t gt = tag_end(html, i);
      // "<!" is left out so that a doctype is dropped like a tag; an end tag without a name is
      // dropped too.
      if (name.empty() && !closing && (i + 1 >= html.size() || html[i + 1] != u'!')) {
        // A lone "<" is text.
        if (pending_space) text.push_back(u' ');
        pending_space = false;
        text.push_back(c);
        ++i;
        continue;
      }
      i = gt == std::u16string_view::npos ? html.size() : gt + 1;
      if (!closing && (name == u"script" || name == u"style" || name == u"head" || name == u"title")) {
        // Skip to the matching end tag.
        const std::u16string end_tag = u"</" + name;
        std::size_t k = i;
        // The contents are not parsed: "<" or a quote in a script means nothing, and only "</"
        // with the same name ends the skip. Without such an end tag the rest of the input is
        // dropped.
        while (k < html.size()) {
          const std::size_t lt = html.find(u"</", k);
          if (lt == std::u16string_view::npos) {
            k = html.size();
            break;
          }
          if (tag_name(html, lt + 2) == name) {
            const std::size_t e = html.find(u'>', lt);
            k = e == std::u16string_view::npos ? html.size() : e + 1;
            break;
          }
          k = lt + 2;
        }
        i = k;
        continue;
      }
      if (breaks_line(name)) {
        // "a<br>b" gives one LF. "a<p>b" gives two, since the opening paragraph breaks again; in
        // "a</p><p>b" the end tag supplies the first LF and the total is still two.
        newline();
        if (!closing && (name == u"p" || name == u"table" || name == u"blockquote")) {
          // a paragraph starts after an empty line
          if (!text.empty() && text.back() == u'\n') newline();
        }
      }
      continue;
    }
    if (is_space(c)) {
      pending_space = true;
      ++i;
      continue;
    }
    // A blank at the start of the text or of a line is dropped, so source indentation does not
    // show.
    if (pending_space && !text.empty() && text.back() != u'\n') text.push_back(u' ');
    pending_space = false;
    if (c == u'&') {
      // With 0 nothing was appended, and the "&" is written below as an ordinary character.
      const std::size_t used = read_reference(html, i, text);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    // A literal no-break space becomes a blank but skips the collapsing above, so several in a row
    // all stay, except at the end of a line.
    text.push_back(c == u'\u00A0' ? u' ' : c);
    ++i;
  }
  while (!text.empty() && (text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  std::u16string out;
  out.reserve(text.size() + text.size() / 16);
  for (char16_t ch : text) {
    if (ch == u'\n') out.push_back(u'\r');
    out.push_back(ch);
  }
  return out;
}

}  // namespace kel::mime
