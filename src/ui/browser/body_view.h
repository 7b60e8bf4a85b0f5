#pragma once
// RichTextBox1, the body view: a plain-text editor for the 内容 field. It gives back exactly the
// text it was given (CR LF, lone CR or LF, trailing blanks, private-use characters) until the user
// edits it; after an edit the text comes back with CR LF line ends.

#include <QPlainTextEdit>
#include <string>

namespace kel::ui {

class BodyView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit BodyView(QWidget* parent = nullptr);

  // Shows `text` (a reposition); raises bodyTextChanged like any other change of the text.
  void set_body(const std::u16string& text);
  // The text as it would be stored: the given text while unedited, else the edited text.
  std::u16string body() const;
  // True when the user changed the text since set_body (an edit undone again counts as none).
  bool user_edited() const;
  // The text was stored: it counts as the given, unedited text from now on.
  void mark_saved(const std::u16string& text);

 signals:
  void focusGained();
  void focusLost();
  void bodyTextChanged();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  std::u16string given_;
};

}  // namespace kel::ui
