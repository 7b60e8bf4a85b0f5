/*
 * Builds and runs a fixed-size options dialog, with values_ as the working copy between the
 * controls and the two configuration objects. The constructor makes the controls first, then loads
 * values_ and shows it through set_koumoku, set_col and set_suu, which serve again after an
 * initial-values button has changed the display configuration. Typed texts and check marks stay in
 * the controls until read_Controls collects them, while a chosen colour goes straight into
 * values_. Command2_Click decides the outcome: it collects, checks the folders, and then stores,
 * discards or ends the program.
 */
#include "ui/options/option_window.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "ui/browser/shared_state.h"
#include "ui/browser/twips.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/start_folder.h"

namespace kel::ui {

namespace {

// In twips, 1/1440 inch: at 96 dpi the size would come to 628 by 343 pixels.
constexpr double kWidth = 9420, kHeight = 5145;

// Packs a colour with red in the lowest byte, the layout of values_.colours: red 255, green 128,
// blue 0 gives 0x0080FF. Alpha is dropped.
std::uint32_t bgr_of(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
         (static_cast<std::uint32_t>(colour.blue()) << 16);
}

QString q(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// Returns a reference to one function object shared by the whole process, so assigning to the
// result replaces the action for later calls too. The default, std::exit, does not unwind the
// stack: local objects of the running functions are not destroyed.
std::function<void()>& OptionSet::end_program() {
  static std::function<void()> end = [] { std::exit(0); };
  return end;
}

// The three references are kept, not copied, so settings, display and dialogs must outlive the
// window.
OptionSet::OptionSet(AppSettings& settings, DisplayConfig& display, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), settings_(settings), display_(display), dialogs_(dialogs) {
  setObjectName(QStringLiteral("optionset"));
  setWindowTitle(QStringLiteral("オプション"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(twips_to_px(this, kWidth), twips_to_px(this, kHeight));

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("SSTab1"));
  // The order matters twice: Command2_Click goes back to the folder tab by index 0, and
  // make_NumberTab must run last because it connects the initial-values buttons the two tabs
  // before it create.
  tabs_->addTab(make_FolderTab(), QStringLiteral("フォルダ"));
  tabs_->addTab(make_FieldTab(), QStringLiteral("結果表示"));
  tabs_->addTab(make_ColourTab(), QStringLiteral("色"));
  tabs_->addTab(make_NumberTab(), QStringLiteral("その他"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const char* captions[2] = {"設定(&O)", "中止(C)"};
  for (int k = 0; k < 2; ++k) {
    command2_[k] = new QPushButton(QString::fromUtf8(captions[k]), this);
    command2_[k]->setObjectName(QStringLiteral("Command2_%1").arg(k));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
    // would then press one. The other push buttons here switch it off as well.
    command2_[k]->setAutoDefault(false);
    connect(command2_[k], &QPushButton::clicked, this, [this, k] { Command2_Click(k); });
    buttons->addWidget(command2_[k]);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);

  // Loading: the folder texts, then the three tabs from the display configuration.
  values_ = options::load_Options(settings_, display_);
  text1_9_->setText(q(values_.homeADR));
  text1_[0]->setText(q(values_.folders[0]));
  text1_[1]->setText(q(values_.folders[1]));
  keep_originals_->setChecked(values_.keepOriginals);
  // These three refresh their part of values_ from display_ themselves before filling the
  // controls.
  set_koumoku();
  set_col();
  set_suu();
}

// The controls are made without a parent; adding them to the grid gives them to the tab, and
// addTab gives the tab to the tab widget. Folder i takes two rows, its caption in 2 + 2i and its
// box with the browse button in 3 + 2i, so folder 1 sits in rows 4 and 5.
QWidget* OptionSet::make_FolderTab() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  grid->addWidget(new QLabel(QStringLiteral("サポートページ")), 0, 0);
  text1_9_ = new QLineEdit;
  text1_9_->setObjectName(QStringLiteral("Text1_9"));
  grid->addWidget(text1_9_, 1, 0, 1, 2);
  for (int i = 0; i < 2; ++i) {
    label1_[i] = new QLabel(q(std::u16string(i == 0 ? options::kDataFolderLabel : options::kTransferFolderLabel)));
    label1_[i]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    text1_[i] = new QLineEdit;
    text1_[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
    command1_[i] = new QPushButton(QStringLiteral("参照"));
    command1_[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
    command1_[i]->setAutoDefault(false);
    connect(command1_[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    grid->addWidget(label1_[i], 2 + 2 * i, 0);
    grid->addWidget(text1_[i], 3 + 2 * i, 0);
    grid->addWidget(command1_[i], 3 + 2 * i, 1);
  }
  grid->setRowStretch(7, 1);
  return tab;
}

QWidget* OptionSet::make_FieldTab() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  grid->setVerticalSpacing(2);
  const char* headings[5] = {"項目名", "表示名", "項目名表示", "項目表示", "表示順"};
  for (int c = 0; c < 5; ++c) grid->addWidget(new QLabel(QString::fromUtf8(headings[c])), 0, c);
  for (int i = 0; i < options::kShownFieldRows; ++i) {
    label2_[i] = new QLabel;
    label2_[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
    label2_[i]->setFrameShape(QFrame::Box);
    text2_[i] = new QLineEdit;
    text2_[i]->setObjectName(QStringLiteral("Text2_%1").arg(i));
    check1_[i] = new QCheckBox;
    check1_[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
    check2_[i] = new QCheckBox;
    check2_[i]->setObjectName(QStringLiteral("Check2_%1").arg(i));
    text3_[i] = new QLineEdit;
    text3_[i]->setObjectName(QStringLiteral("Text3_%1").arg(i));
    text3_[i]->setMaximumWidth(twips_to_px(this, 600));
    grid->addWidget(label2_[i], i + 1, 0);
    grid->addWidget(text2_[i], i + 1, 1);
    grid->addWidget(check1_[i], i + 1, 2, Qt::AlignCenter);
    grid->addWidget(check2_[i], i + 1, 3, Qt::AlignCenter);
    grid->addWidget(text3_[i], i + 1, 4);
  }
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("データの区切り")));
  // The separator box shares the array of the display-name boxes, in the extra last slot. The
  // fixed 7 relies on kShownFieldRows being 7: with fewer rows it would lie outside the array,
  // with more it would replace a row's box.
  text2_[7] = new QLineEdit;
  text2_[7]->setObjectName(QStringLiteral("Text2_7"));
  row->addWidget(text2_[7], 1);
  command5_[0] = new QPushButton(QStringLiteral("初期値"));
  command5_[0]->setObjectName(QStringLiteral("Command5_0"));
  row->addWidget(command5_[0]);
  grid->addLayout(row, options::kShownFieldRows + 1, 0, 1, 5);
  return tab;
}

QWidget* OptionSet::make_ColourTab() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  grid->addWidget(new QLabel(QStringLiteral("背　景")), 0, 1, 1, 2, Qt::AlignCenter);
  grid->addWidget(new QLabel(QStringLiteral("文　字")), 0, 3, 1, 2, Qt::AlignCenter);
  for (int i = 0; i < kAreaCount; ++i) {
    label4_[i] = new QLabel;
    label4_[i]->setObjectName(QStringLiteral("Label4_%1").arg(i));
    grid->addWidget(label4_[i], i + 1, 0);
    // Index k runs over backgrounds first, then text colours: area i has its background at i and
    // its text colour at i + kAreaCount. Swatches, buttons and values_.colours share this
    // numbering.
    for (int k : {i, i + kAreaCount}) {
      picture1_[k] = new QFrame;
      picture1_[k]->setObjectName(QStringLiteral("Picture1_%1").arg(k));
      picture1_[k]->setFrameShape(QFrame::Box);
      // Without this the frame would not paint the palette's Window colour, which show_Swatch
      // sets.
      picture1_[k]->setAutoFillBackground(true);
      picture1_[k]->setFixedSize(twips_to_px(this, 900), twips_to_px(this, 300));
      command4_[k] = new QPushButton(QStringLiteral("色の設定"));
      command4_[k]->setObjectName(QStringLiteral("Command4_%1").arg(k));
      command4_[k]->setAutoDefault(false);
      connect(command4_[k], &QPushButton::clicked, this, [this, k] { Command4_Click(k); });
      const int column = k < kAreaCount ? 1 : 3;
      grid->addWidget(picture1_[k], i + 1, column);
      grid->addWidget(command4_[k], i + 1, column + 1);
    }
  }
  command5_[1] = new QPushButton(QStringLiteral("初期値"));
  command5_[1]->setObjectName(QStringLiteral("Command5_1"));
  grid->addWidget(command5_[1], kAreaCount + 1, 4);
  return tab;
}

QWidget* OptionSet::make_NumberTab() {
  auto* tab = new QWidget;
  auto* grid = new QGridLayout(tab);
  const char* captions[2] = {"履歴の数", "文字数変更の既定値"};
  for (int i = 0; i < 2; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(captions[i])), i, 0);
    text4_[i] = new QLineEdit;
    text4_[i]->setObjectName(QStringLiteral("Text4_%1").arg(i));
    text4_[i]->setMaximumWidth(twips_to_px(this, 900));
    grid->addWidget(text4_[i], i, 1);
    auto* spin_box = new QWidget;
    spin_box->setObjectName(QStringLiteral("SpinButton1_%1").arg(i));
    auto* arrows = new QVBoxLayout(spin_box);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // Counts down so that the up arrow enters the layout first and stands on top; it is still
    // stored at index 1, where spin_button looks for it.
    for (int up = 1; up >= 0; --up) {
      auto* arrow = new QToolButton;
      arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      arrow->setObjectName(QStringLiteral("SpinButton1_%1_%2").arg(i).arg(up ? "up" : "down"));
      arrow->setFixedSize(twips_to_px(this, 255), twips_to_px(this, 150));
      connect(arrow, &QToolButton::clicked, this, [this, i, up] { spin(i, up ? 1 : -1); });
      arrows->addWidget(arrow);
      spin1_[i][up] = arrow;
    }
    grid->addWidget(spin_box, i, 2, Qt::AlignLeft);
  }
  keep_originals_ = new QCheckBox(q(std::u16string(options::kKeepOriginalsCaption)));
  keep_originals_->setObjectName(QStringLiteral("keepOriginals"));
  grid->addWidget(keep_originals_, 2, 0, 1, 3);
  grid->setColumnStretch(3, 1);
  command5_[2] = new QPushButton(QStringLiteral("初期値"));
  command5_[2]->setObjectName(QStringLiteral("Command5_2"));
  grid->addWidget(command5_[2], 4, 3, Qt::AlignRight);
  grid->setRowStretch(3, 1);
  // Connects the initial-values buttons of all three tabs, so slots 0 and 1 must already be filled
  // here.
  for (int tab_index = 0; tab_index < 3; ++tab_index) {
    command5_[tab_index]->setAutoDefault(false);
    connect(command5_[tab_index], &QPushButton::clicked, this, [this, tab_index] { Command5_Click(tab_index); });
  }
  return tab;
}

QToolButton* OptionSet::spin_button(int i, bool up) const { return spin1_[static_cast<std::size_t>(i)][up ? 1 : 0]; }

// A frame at left 100 and 1000 wide puts a 628 wide window at 100 + 186 = 286. For a frame
// narrower than the window the offset is negative, and the window sticks out evenly on both sides.
void OptionSet::centre_Over(const QRect& frame) {
  move(frame.left() + (frame.width() - width()) / 2, frame.top() + (frame.height() - height()) / 2);
}

// Replaces what is on the tab, so edits not yet stored are lost there; the other tabs keep theirs.
void OptionSet::set_koumoku() {
  options::set_koumoku(values_, display_);
  for (int i = 0; i < options::kShownFieldRows; ++i) {
    const options::FieldRowTexts& row = values_.rows[static_cast<std::size_t>(i)];
    label2_[i]->setText(q(row.fieldName));
    text2_[i]->setText(q(row.label));
    check1_[i]->setChecked(row.showLabel);
    check2_[i]->setChecked(row.showValue);
    text3_[i]->setText(q(row.order));
  }
  text2_[7]->setText(q(values_.separator));
}

// Colours chosen but not yet stored give way to those of the display configuration.
void OptionSet::set_col() {
  options::set_col(values_, display_);
  for (int i = 0; i < kAreaCount; ++i) label4_[i]->setText(q(values_.areaNames[static_cast<std::size_t>(i)]));
  for (int k = 0; k < 2 * kAreaCount; ++k) show_Swatch(k);
}

void OptionSet::set_suu() {
  options::set_suu(values_, display_);
  for (int i = 0; i < 2; ++i) text4_[i]->setText(q(values_.numbers[static_cast<std::size_t>(i)]));
}

void OptionSet::show_Swatch(int k) {
  QPalette palette = picture1_[k]->palette();
  palette.setColor(QPalette::Window, colour_of(values_.colours[static_cast<std::size_t>(k)]));
  picture1_[k]->setPalette(palette);
}

// Brings values_ up to date with the controls. Colours are left out because Command4_Click has
// already put them there. Orders and numbers are taken as typed, without parsing.
void OptionSet::read_Controls() {
  values_.homeADR = text1_9_->text().toStdU16String();
  for (int i = 0; i < 2; ++i) values_.folders[i] = text1_[i]->text().toStdU16String();
  for (int i = 0; i < options::kShownFieldRows; ++i) {
    options::FieldRowTexts& row = values_.rows[static_cast<std::size_t>(i)];
    row.fieldName = label2_[i]->text().toStdU16String();
    row.label = text2_[i]->text().toStdU16String();
    row.showLabel = check1_[i]->isChecked();
    row.showValue = check2_[i]->isChecked();
    row.order = text3_[i]->text().toStdU16String();
  }
  values_.separator = text2_[7]->text().toStdU16String();
  for (int i = 0; i < kAreaCount; ++i) values_.areaNames[i] = label4_[i]->text().toStdU16String();
  for (int i = 0; i < 2; ++i) values_.numbers[i] = text4_[i]->text().toStdU16String();
  values_.keepOriginals = keep_originals_->isChecked();
}

// Both buttons first collect the controls and pass the folder check, so "中止(C)" too stays in the
// window while a folder in the boxes is refused.
void OptionSet::Command2_Click(int k) {
  read_Controls();
  // Negative when both folders pass; otherwise the index of the refused one, which picks the
  // message and the box to focus.
  const int bad = options::check_Folders(values_);
  for (int i = 0; i < 2; ++i) text1_[i]->setText(q(values_.folders[i]));
  if (bad >= 0) {
    dialogs_.message(options::bad_folder_message(bad));
    tabs_->setCurrentIndex(0);
    text1_[bad]->setFocus();
    return;
  }
  // Cancelling closes at once if the folders in force are usable. If not, the person is asked: Yes
  // goes on to store the values just as "設定(&O)" does, and another answer ends the program.
  if (k == 1) {
    if (options::folders_in_force_usable(settings_)) {
      reject();
      return;
    }
    if (dialogs_.question(std::u16string(options::kUnusableFoldersQuestion), Answer::Yes, MessageIcon::Exclamation) !=
        Answer::Yes) {
      reject();
      // The first call fetches the function, the second runs it. A replacement that returns comes
      // to the return below, so nothing is stored.
      end_program()();
      return;
    }
  }
  options::store_Options(values_, settings_, display_);
  accept();
}

// The defaults must be written before the tab is refilled, or it would show the old values.
// "中止(C)" afterwards does not bring the previous ones back.
void OptionSet::Command5_Click(int tab) {
  if (tab == 0) {
    set_FieldRowDefaults(display_);
    set_koumoku();
  } else if (tab == 1) {
    set_ColourDefaults(display_);
    set_col();
  } else {
    set_NumberDefaults(display_);
    set_suu();
  }
}

// Cancelling the colour dialog changes nothing. A chosen colour reaches the display configuration
// only when the options are stored.
void OptionSet::Command4_Click(int k) {
  const std::optional<QColor> chosen = dialogs_.choose_colour(colour_of(values_.colours[static_cast<std::size_t>(k)]));
  if (!chosen) return;
  values_.colours[static_cast<std::size_t>(k)] = bgr_of(*chosen);
  show_Swatch(k);
}

void OptionSet::Command1_Click(int i) {
  const QString current = text1_[i]->text();
  // The test for empty text is needed because QDir takes an empty path as the current directory,
  // which exists.
  const QString start = QDir(current).exists() && !current.isEmpty() ? current : start_Folder(FileKind::Folder);
  const std::optional<QString> chosen = dialogs_.choose_folder(QStringLiteral("ディレクトリの設定"), start);
  if (!chosen) return;
  remember_Folder(FileKind::Folder, *chosen);
  // Trailing slashes are cut, but a lone one stays so that the root remains a path: "/data//"
  // becomes "/data", "/" is kept.
  QString path = *chosen;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  text1_[i]->setText(path);
}

// Counts from the text in the box, not from values_, so a number just typed is the starting point.
void OptionSet::spin(int i, int delta) {
  text4_[i]->setText(q(options::spin_Text(text4_[i]->text().toStdU16String(), delta)));
}

}  // namespace kel::ui
