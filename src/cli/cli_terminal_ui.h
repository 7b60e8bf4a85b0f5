#pragma once
// The person behind the command-line tool: messages go to standard output (line breaks CR LF and
// CR become "\n"), questions take their default answer and input boxes are cancelled, since the
// tool runs without anyone to ask.

#include <cstdio>
#include <string>

#include "core/user_interface.h"
#include "jcode/utf8.h"

namespace kel::cli {

class TerminalUi : public UserInterface {
 public:
  explicit TerminalUi(std::FILE* out = stdout) : out_(out) {}

  void message(const std::u16string& text, MessageIcon) override { print(text); }
  Answer question(const std::u16string& text, Answer default_answer, MessageIcon) override {
    print(text);
    return default_answer;
  }
  std::optional<std::u16string> input(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }

  int messages_shown() const { return shown_; }

 private:
  void print(const std::u16string& text) {
    std::u16string lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r') {
        lines.push_back(u'\n');
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        lines.push_back(text[i]);
      }
    }
    if (lines.empty() || lines.back() != u'\n') lines.push_back(u'\n');
    std::string bytes = utf8::from_utf16(lines);
    std::fwrite(bytes.data(), 1, bytes.size(), out_);
    std::fflush(out_);
    ++shown_;
  }

  std::FILE* out_;
  int shown_ = 0;
};

}  // namespace kel::cli
