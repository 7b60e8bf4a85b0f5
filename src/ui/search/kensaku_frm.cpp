#include "ui/search/kensaku_frm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "app/display_config.h"
#include "ui/browser/twips.h"

namespace kel::ui {
namespace {

// Red sits in the lowest byte and blue in the third: 0x00C0FFFF gives red 0xFF, green 0xFF, blue
// 0xC0, a light yellow.
QColor colour_of(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

struct BoxPlace {
  int x, y, width;  // twips inside the frame
};
// Boxes by index: 内容, 件名, 差出人, 日時, 宛先.
constexpr BoxPlace kBoxes[5] = {
    {690, 900, 5700}, {3690, 240, 2700}, {690, 240, 2500}, {690, 570, 2500}, {3690, 570, 2700}};

}  // namespace

KensakuFrm::KensakuFrm(QWidget* frame, std::function<void(int)> run_command)
    // Being a tool window of the frame keeps it above the frame only; the editor window, a
    // window of the frame too, would cover it once it shows the result list.
    : QWidget(frame, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      run_command_(std::move(run_command)) {
  setObjectName(QStringLiteral("KensakuFrm"));
  setWindowTitle(QStringLiteral("検索"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto px = [this](double twips) { return twips_to_px(this, twips); };
  setFixedSize(px(8460), px(1845));

  frame_box_ = new QGroupBox(QStringLiteral("　条  件　"), this);
  frame_box_->setObjectName(QStringLiteral("Frame1"));
  frame_box_->setGeometry(px(90), px(120), px(6525), px(1290));
  // Made in the order Tab visits them, rows top to bottom and left to right: 差出人, 件名, 日時,
  // 宛先, 内容; the first of them has the focus when the window opens.
  for (int j : {2, 1, 3, 4, 0}) {
    const BoxPlace& b = kBoxes[j];
    auto* label = new QLabel(QString::fromStdU16String(std::u16string(search::kBoxFields[static_cast<std::size_t>(j)])),
                             frame_box_);
    label->setObjectName(QStringLiteral("Label1_%1").arg(j));
    label->setGeometry(b.x == 690 ? px(60) : px(3090), px(b.y), px(600), px(300));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->installEventFilter(this);
    auto* box = new QLineEdit(frame_box_);
    box->setObjectName(QStringLiteral("Text1_%1").arg(j));
    box->setGeometry(px(b.x), px(b.y), px(b.width), px(300));
    box->installEventFilter(this);
    label_[static_cast<std::size_t>(j)] = label;
    text_[static_cast<std::size_t>(j)] = box;
  }
  // The frame's caption takes the height of its font: with a tall font its border line would run
  // through the first row, so the rows (and what lies below them) move down to the frame's inside.
  frame_box_->ensurePolished();
  const int shift = std::max(0, frame_box_->contentsRect().top() - px(kBoxes[2].y));
  if (shift > 0) {
    for (std::size_t j = 0; j < 5; ++j) {
      label_[j]->move(label_[j]->pos() + QPoint(0, shift));
      text_[j]->move(text_[j]->pos() + QPoint(0, shift));
    }
    frame_box_->resize(frame_box_->width(), frame_box_->height() + shift);
    setFixedSize(width(), height() + shift);
  }

  check_ = new QCheckBox(QStringLiteral("大文字小文字を区別する"), this);
  check_->setObjectName(QStringLiteral("Check1"));
  check_->setGeometry(px(240), px(1500) + shift, px(2145) + px(200), px(285));
  auto* group = new QButtonGroup(this);
  const char* const captions[3] = {"AND", "OR", "＝"};
  const int lefts[3] = {2670, 3470, 4270};
  for (int i = 0; i < 3; ++i) {
    auto* option = new QRadioButton(QString::fromUtf8(captions[i]), this);
    option->setObjectName(QStringLiteral("Option1_%1").arg(i));
    option->setGeometry(px(lefts[i]) + px(200), px(1500) + shift, px(780), px(285));
    group->addButton(option, i);
    option_[static_cast<std::size_t>(i)] = option;
  }
  option_[0]->setChecked(true);

  auto button = [&](const char* name, const char* caption, int top) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(px(6750), px(top), px(1590), px(390));
    b->setAutoDefault(false);
    return b;
  };
  start_ = button("SSCommand1", "検索開始(&F)", 180);
  list_ = button("SSCommand5", "検索結果一覧(&V)", 630);
  clear_ = button("SSCommand7", "条件ｸﾘｱ(&C)", 1080);
  connect(start_, &QPushButton::clicked, this, [this] { hand_Over(1); });
  connect(list_, &QPushButton::clicked, this, [this] { hand_Over(5); });
  connect(clear_, &QPushButton::clicked, this, [this] {
    for (QLineEdit* box : text_) box->clear();
    hand_Over(7);
  });
}

void KensakuFrm::apply_Colours(const DisplayConfig& display) {
  const QColor background = colour_of(display.background(kAreaSearch));
  const QColor text = colour_of(display.text_colour(kAreaSearch));
  for (QLineEdit* box : text_) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    box->setPalette(p);
  }
}

void KensakuFrm::place_Centred(const QWidget* frame) {
  const QRect f = frame->frameGeometry();
  const QRect mine = frameGeometry();
  // Both rectangles include the window decoration, as move() does. With a frame at left 100, 1000
  // wide, and this window 600 wide, the new left is 100 + 200 = 300.
  move(f.left() + (f.width() - mine.width()) / 2, f.top() + (f.height() - mine.height()) / 2);
}

search::BoxTexts KensakuFrm::boxes() const {
  search::BoxTexts out;
  for (std::size_t j = 0; j < 5; ++j) out[j] = text_[j]->text().toStdU16String();
  return out;
}

// Anything other than a checked OR or ＝ counts as AND.
search::Mode KensakuFrm::mode() const {
  if (option_[2]->isChecked()) return search::Mode::Equal;
  return option_[1]->isChecked() ? search::Mode::Or : search::Mode::And;
}

bool KensakuFrm::case_sensitive() const { return check_->isChecked(); }

void KensakuFrm::hand_Over(std::int16_t code) {
  // Set before the callback runs, so pendingSearchCommand() already tells the code during the run.
  // It keeps the last code until the window closes.
  pending_ = code;
  // The run disables the buttons, which takes the focus from a clicked one; the person goes on
  // where they were.
  const QPointer<QWidget> had_focus = focusWidget();
  if (run_command_) run_command_(code);
  // Only the local pointer is used after the callback: if the window was closed and destroyed
  // during the run, it is null and nothing is touched. A widget still disabled or hidden does not
  // get the focus.
  if (had_focus && had_focus->isEnabled() && had_focus->isVisible()) had_focus->setFocus(Qt::OtherFocusReason);
}

QPushButton* KensakuFrm::button_ForAccessKey(const QKeyEvent& key) const {
  // Alt must be the only modifier apart from the keypad flag, so Ctrl+Alt+F finds no button.
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return nullptr;
  const QKeySequence pressed(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key.key())));
  // The access key comes from the caption itself: "検索開始(&F)" yields Alt+F. Changing a caption's
  // letter changes the key with it.
  for (QPushButton* button : {start_, list_, clear_})
    if (QKeySequence::mnemonic(button->text()) == pressed) return button;
  return nullptr;
}

bool KensakuFrm::event(QEvent* event) {
  // The buttons' access keys belong to this window: without taking them here first, the frame's
  // menu bar, whose shortcuts a tool window shares, opens its ファイル(&F) or 表示(&V) menu.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (QPushButton* button = button_ForAccessKey(*key)) {
      key->accept();
      // One key press arrives as both event types. Accepting the ShortcutOverride keeps it from
      // the menu shortcuts, and the click waits for the KeyPress, so the command runs once. A
      // disabled button still swallows its key.
      if (event->type() == QEvent::KeyPress && button->isEnabled()) button->click();
      return true;
    }
  }
  return QWidget::event(event);
}

bool KensakuFrm::eventFilter(QObject* watched, QEvent* event) {
  for (int j = 0; j < 5; ++j) {
    if (watched == label_[static_cast<std::size_t>(j)] && event->type() == QEvent::MouseButtonRelease) {
      text_[static_cast<std::size_t>(j)]->setFocus(Qt::MouseFocusReason);
      return true;
    }
    if (watched != text_[static_cast<std::size_t>(j)]) continue;
    if (event->type() == QEvent::FocusIn) {
      // Selected after the click that gave the focus has placed the cursor.
      QLineEdit* box = text_[static_cast<std::size_t>(j)];
      // The box is the timer's context, so the call is dropped if the box is destroyed first.
      QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Return is the main key and Enter the keypad's. This path does not pass through the start
      // button, so its disabled state has no effect here; the main window's run_Search() itself
      // returns during a long run.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        hand_Over(1);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void KensakuFrm::closeEvent(QCloseEvent* event) {
  pending_ = 0;
  QWidget::closeEvent(event);
}

}  // namespace kel::ui
