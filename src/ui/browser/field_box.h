#pragma once
// Text2(0..5), a field box of the record view: shows one field of the current record, selects its
// whole text when it gains the focus, and tells whether the user changed it (only a change made
// by the user is ever written back).

#include <QLineEdit>
#include <string>

namespace kel::ui {

class FieldBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit FieldBox(int index, QWidget* parent = nullptr);

  int index() const { return index_; }

  // Shows a value of the current record; the box counts as unedited afterwards.
  void show_value(const std::u16string& text);
  // The text the box was given by show_value.
  const std::u16string& shown_value() const { return shown_; }
  // True when the user typed into the box and its text now differs from the value shown.
  bool user_changed() const;
  // Replaces the text without changing whether it counts as edited (the 日時 box's rewrite).
  void rewrite_text(const QString& text);

 signals:
  void left(int index);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int index_;
  std::u16string shown_;
};

}  // namespace kel::ui
