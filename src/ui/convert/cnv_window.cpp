/*
 * Shows one input box and five result boxes, and converts the input text between character codes.
 * The menu items and the start button all end in convert(), which reads box 0 and puts the result
 * of conversion i into box i + 1 and into results_. The layout is fixed: positions in twips are
 * turned into pixels once, in the constructor, below the menu bar. Background colours are applied
 * there and again at each activation of the window.
 */
#include "ui/convert/cnv_window.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/browser/shared_state.h"
#include "ui/browser/twips.h"
#include "ui/convert/code_conversions.h"
#include "ui/convert/control_picture_box.h"
#include "ui/shell/window_place.h"

namespace kel::ui {

namespace {

struct Place {
  int left, top, width, height;
};

// Boxes 0-5 and their labels, in twips below the menu bar.
constexpr Place kBoxes[6] = {{120, 690, 4545, 1695},  {120, 2685, 4545, 1695},  {120, 4695, 4545, 1695},
                             {4740, 690, 4545, 1725}, {4740, 2685, 4545, 1695}, {4740, 4695, 4545, 1695}};
constexpr Place kLabels[6] = {{120, 450, 4545, 240},  {120, 2445, 4545, 240},  {120, 4455, 4545, 240},
                              {4740, 450, 4545, 240}, {4740, 2445, 4545, 240}, {4740, 4455, 4545, 240}};
// Label i + 1 describes conversion i, so this order has to follow kCodeConversions.
const char* const kLabelTexts[6] = {"テキスト",       "JIS → Shift JIS",         "JIS(KI･KO) → Shift JIS",
                                    "Shift JIS→ JIS", "Shift JIS → ISO-2022-jp", "ISO-2022-JP → Shift JIS"};

void set_background(QWidget* widget, std::uint32_t bgr) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour_of(bgr));
  widget->setPalette(palette);
}

}  // namespace

CnvWindow::CnvWindow(const DisplayConfig& display, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      display_(display) {
  setObjectName(QStringLiteral("cnv"));
  setWindowTitle(QStringLiteral("convert"));
  // Closing destroys the window, so a plain pointer to it must not be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);

  menuBar_ = new QMenuBar(this);
  auto* file = menuBar_->addMenu(QStringLiteral("ファイル(&F)"));
  QAction* open = file->addAction(QStringLiteral("データを開く(&O)"));
  open->setObjectName(QStringLiteral("menu_open"));
  open->setVisible(false);
  file->addSeparator()->setVisible(false);
  file->addSeparator()->setVisible(false);
  QAction* end = file->addAction(QStringLiteral("終了(&X)"));
  end->setObjectName(QStringLiteral("menu_end"));
  connect(end, &QAction::triggered, this, &QWidget::close);
  auto* conversions = menuBar_->addMenu(QStringLiteral("変換"));
  for (int i = 0; i < static_cast<int>(kCodeConversions.size()); ++i) {
    QAction* item = conversions->addAction(QString::fromUtf8(kCodeConversions[i].caption));
    item->setObjectName(QString::fromLatin1(kCodeConversions[i].name));
    // The index is captured by value, because the loop variable is gone when the item is clicked.
    connect(item, &QAction::triggered, this, [this, i] { convert(i); });
  }

  // The menu bar is not in a layout, so its height is added to each top edge by hand. The size
  // hint is used because the window has not been laid out yet.
  const int menu_height = menuBar_->sizeHint().height();
  auto px = [this](int twips) { return twips_to_px(this, twips); };
  auto* line = new QFrame(this);  // Line1
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(0, menu_height + px(30), px(9390), 2);

  command1_ = new QPushButton(QStringLiteral("変換開始"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setGeometry(px(7200), menu_height + px(120), px(2115), px(465));
  connect(command1_, &QPushButton::clicked, this, &CnvWindow::Command1_Click);

  QFont label_font(QStringLiteral("ＭＳ Ｐゴシック"));
  label_font.setPointSize(12);
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(QString::fromUtf8(kLabelTexts[i]), this);
    label->setObjectName(QStringLiteral("Label1_%1").arg(i));
    label->setFont(label_font);
    const Place& l = kLabels[i];
    // Moved up and made taller by the same 40 twips, which gives the 12-point text room while the
    // bottom edge still meets the box: 450 + 240 = 690 for label 0.
    label->setGeometry(px(l.left), menu_height + px(l.top) - px(40), px(l.width), px(l.height) + px(40));
    QPlainTextEdit* box = nullptr;
    if (i == 3) {
      // Box 3 is held twice: in boxes_ for placing, colours and focus, and in box3_ because
      // convert() fills it through set_text().
      box = box3_ = new ControlPictureBox(this);
    } else {
      box = new QPlainTextEdit(this);
      box->setReadOnly(i != 0);  // results; box 0 takes the text
    }
    box->setObjectName(QStringLiteral("RichTextBox1_%1").arg(i));
    const Place& b = kBoxes[i];
    box->setGeometry(px(b.left), menu_height + px(b.top), px(b.width), px(b.height));
    box->installEventFilter(this);
    boxes_[i] = box;
  }
  // The lowest boxes end at 4695 + 1695 = 6390 twips; 120 more leave a margin below them.
  setFixedSize(px(9390), menu_height + px(6390 + 120));
  apply_Colours();
}

QAction* CnvWindow::action(const QString& name) const { return findChild<QAction*>(name); }

// Results come from results_, the exact converted string, since a text box can change line breaks
// and similar characters when its text is read back.
QString CnvWindow::box_text(int i) const { return i == 0 ? boxes_[0]->toPlainText() : results_[i]; }

// The index runs from 0 to 4, as index + 1 must be one of the result boxes 1 to 5. Conversion 2 is
// the one that lands in box 3.
void CnvWindow::convert(int index) {
  const QString result = QString::fromStdU16String(convert_BoxText(index, boxes_[0]->toPlainText().toStdU16String()));
  results_[index + 1] = result;
  if (index + 1 == 3) {
    box3_->set_text(result);
  } else {
    boxes_[index + 1]->setPlainText(result);
  }
}

void CnvWindow::Command1_Click() {
  for (int i = 0; i < static_cast<int>(kCodeConversions.size()); ++i) convert(i);
}

void CnvWindow::apply_Colours() {
  set_background(boxes_[0], display_.background(kAreaCodeInput));
  for (int i = 1; i < 6; ++i) set_background(boxes_[i], display_.background(kAreaCodeOutput));
}

bool CnvWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) apply_Colours();
  return QWidget::event(event);
}

bool CnvWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // A box that takes the focus has all its text selected: a paste replaces it, a copy takes all.
    if (auto* box = qobject_cast<QPlainTextEdit*>(watched)) {
      // Delayed until the current event is done, because the mouse press that gave the focus would
      // otherwise set the cursor and clear the selection. With the box as context, the call is
      // dropped if the box is destroyed first.
      QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void show_CnvWindow(CnvWindow* window, QWidget* frame) {
  place_Centred(window, frame);
  window->show();
  // An already open window may lie behind others, and show() alone would not bring it forward.
  window->raise();
  window->activateWindow();
}

}  // namespace kel::ui
