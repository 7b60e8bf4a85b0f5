#pragma once
// The one way the core talks to a person: messages, yes/no questions, an input box and the
// progress hook. The desktop program implements it with dialogs, the command-line tool with the
// terminal, tests with scripted answers.

#include <optional>
#include <string>

namespace kel {

enum class MessageIcon { None, Information, Exclamation, Critical, Question };

enum class Answer { Yes, No };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // A modal message with an OK button. Lines are joined by CR or CR LF as the caller builds them.
  virtual void message(const std::u16string& text, MessageIcon icon = MessageIcon::None) = 0;

  // A Yes/No question; `default_answer` is the button that Enter presses.
  virtual Answer question(const std::u16string& text, Answer default_answer = Answer::Yes,
                          MessageIcon icon = MessageIcon::None) = 0;

  // An input box with a prompt and a proposed text; nullopt when the user cancels. (Cancel and an
  // empty answer both give an empty text on the original platform; callers that rely on that
  // treat nullopt and an empty text alike.)
  virtual std::optional<std::u16string> input(const std::u16string& prompt, const std::u16string& title,
                                              const std::u16string& proposal) = 0;

  // Lets pending window events run during long work (repaint, the STOP button). Called often.
  virtual void process_events() {}
};

}  // namespace kel
