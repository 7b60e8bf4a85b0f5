/*
 * Builds the chooser in code and keeps its drive, folder and file lists in step with one folder.
 * Folder changes pass through set_Folder, whether they start in the drive list, the folder list or
 * the constructor: it tests that the folder can be read, stores it in folder_ and then refills the
 * lists. A file is taken only in menu_close_Click, which joins folder_ with the selected name. The
 * tip runs apart from this: eventFilter turns mouse moves into pointer_Over calls, tipState_
 * decides whether DSP_GAID2 runs, and timer2_ hides the tip again.
 */
#include "ui/shell/select_file.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

#include "app/program_home.h"
#include "text/system_error_text.h"
#include "ui/browser/twips.h"
#include "ui/dialogs/dialogs.h"

namespace kel::ui {

namespace {

// Holds a folder row's full path, since the row's text is only the indented last name.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr double kWidth = 4965, kHeight = 4365;

void place(QWidget* widget, double left, double top, double width, double height) {
  widget->setGeometry(twips_to_px(widget, left), twips_to_px(widget, top), twips_to_px(widget, width),
                      twips_to_px(widget, height));
}

filechooser::PlaceRoots user_roots(const std::u16string& data_folder) {
  filechooser::PlaceRoots roots;
  roots.home = QDir::homePath().toStdU16String();
  roots.data_folder = data_folder;
  return roots;
}

}  // namespace

SelectFile::SelectFile(const std::u16string& data_folder, QWidget* parent) : QDialog(parent) {
  build(user_roots(data_folder));
}

SelectFile::SelectFile(const filechooser::PlaceRoots& roots, QWidget* parent) : QDialog(parent) { build(roots); }

// Order matters here: the fixed size comes before the bars because they take width(), and
// set_Folder comes last because it needs the widgets and places_. If the start folder cannot be
// read, folder_ and both lists stay empty.
void SelectFile::build(const filechooser::PlaceRoots& roots) {
  roots_ = roots;
  chosenDataFile_.clear();
  setObjectName(QStringLiteral("SelectFile"));
  setWindowTitle(QStringLiteral("ファイル選択"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(twips_to_px(this, kWidth), twips_to_px(this, kHeight));

  // Menu "ﾌｧｲﾙ(&F)": "閉じる(&X)" and the hidden "キャンセル".
  menuBar_ = new QMenuBar(this);
  QMenu* file = menuBar_->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  QAction* close = file->addAction(QStringLiteral("閉じる(&X)"));
  close->setObjectName(QStringLiteral("menu_close"));
  connect(close, &QAction::triggered, this, &SelectFile::menu_close_Click);
  QAction* no = file->addAction(QStringLiteral("キャンセル"));
  no->setObjectName(QStringLiteral("menu_No"));
  no->setVisible(false);
  connect(no, &QAction::triggered, this, &SelectFile::menu_No_Click);
  const int menu_height = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, width(), menu_height);

  toolbar_ = new QToolBar(QStringLiteral("Toolbar1"), this);
  toolbar_->setObjectName(QStringLiteral("Toolbar1"));
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->addSeparator();
  QAction* redo = toolbar_->addAction(
      QIcon::fromTheme(QStringLiteral("edit-undo"), style()->standardIcon(QStyle::SP_ArrowBack)), QString());
  redo->setObjectName(QStringLiteral("Toolbar1_redo"));
  redo->setProperty("key", QStringLiteral("redo"));
  redo->setToolTip(QStringLiteral("キャンセル"));
  connect(redo, &QAction::triggered, this, &SelectFile::menu_No_Click);
  toolbar_->addSeparator();
  QAction* shut = toolbar_->addAction(
      QIcon::fromTheme(QStringLiteral("window-close"), style()->standardIcon(QStyle::SP_DialogCloseButton)), QString());
  shut->setObjectName(QStringLiteral("Toolbar1_close"));
  shut->setProperty("key", QStringLiteral("close"));
  shut->setToolTip(QStringLiteral("閉じる"));
  connect(shut, &QAction::triggered, this, &SelectFile::menu_close_Click);
  toolbar_->setGeometry(0, menu_height, width(), toolbar_->sizeHint().height());

  // The frame's layout hangs on this height. With bars of 900 twips, top is 960 and inner is 4365
  // - 960 - 420 = 2985; the pattern box then ends at 2545 + 315 = 2860, level with the file list's
  // 300 + 2560.
  const double top = px_to_twips(this, menu_height + toolbar_->sizeHint().height()) + 60;
  auto* frame = new QGroupBox(QStringLiteral("ファイル名"), this);
  frame->setObjectName(QStringLiteral("Frame1"));
  frame_ = frame;
  place(frame_, 60, top, kWidth - 180, kHeight - top - 420);
  frame_->setMouseTracking(true);
  frame_->installEventFilter(this);
  const double inner = kHeight - top - 420;

  drive1_ = new QComboBox(frame_);
  drive1_->setObjectName(QStringLiteral("Drive1"));
  place(drive1_, 120, 300, 2250, 315);
  dir1_ = new QListWidget(frame_);
  dir1_->setObjectName(QStringLiteral("Dir1"));
  place(dir1_, 120, 700, 2250, inner - 700 - 520);
  // For display only: nothing here reads the pattern back, and list_DataFiles picks the names.
  text2_ = new QLineEdit(QStringLiteral("*.mdb"), frame_);
  text2_->setObjectName(QStringLiteral("Text2"));
  text2_->setEnabled(false);
  place(text2_, 120, inner - 440, 2250, 315);
  file1_ = new QListWidget(frame_);
  file1_->setObjectName(QStringLiteral("File1"));
  file1_->setSelectionMode(QAbstractItemView::SingleSelection);
  place(file1_, 2460, 300, kWidth - 180 - 2460 - 120, inner - 300 - 125);
  // Mouse moves over a list go to its viewport, so the filter sits there; without tracking they
  // would come only while a button is held.
  for (QListWidget* list : {dir1_, file1_}) {
    list->setMouseTracking(true);
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
  }

  // The tip: a light-yellow box without border holding a bordered label with blue text.
  guidanse_ = new QFrame(this);
  guidanse_->setObjectName(QStringLiteral("guidanse"));
  guidanse_->setAutoFillBackground(true);
  QPalette tip = guidanse_->palette();
  tip.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));  // &H00C0FFFF&
  guidanse_->setPalette(tip);
  guidanse2_ = new QLabel(guidanse_);
  guidanse2_->setObjectName(QStringLiteral("guidanse2"));
  guidanse2_->setFrameShape(QFrame::Box);
  QPalette label = guidanse2_->palette();
  label.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));  // &H00FF0000&
  guidanse2_->setPalette(label);
  guidanse_->setMouseTracking(true);
  guidanse_->installEventFilter(this);
  guidanse_->hide();
  timer2_.setSingleShot(true);
  timer2_.setInterval(1000);
  // tipState_ is left alone, so a tip that timed out does not return while the pointer stays in
  // the same list.
  connect(&timer2_, &QTimer::timeout, this, [this] {
    guidanse_->hide();
    timer2_.stop();
  });

  connect(drive1_, &QComboBox::activated, this, &SelectFile::drive_Changed);
  // The path is copied out before the call, because set_Folder clears this list and so deletes
  // `item`.
  connect(dir1_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { set_Folder(item->data(kPathRole).toString().toStdU16String()); });
  connect(file1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { menu_close_Click(); });

  places_ = filechooser::list_Places(roots_);
  fill_Drives();
  set_Folder(filechooser::start_Folder(roots_));
}

void SelectFile::centre_OnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

// Entries keep the order of places_, so a combo index is also an index into places_. filling_
// makes drive_Changed ignore changes made by code.
void SelectFile::fill_Drives() {
  filling_ = true;
  drive1_->clear();
  for (const filechooser::Place& p : places_)
    drive1_->addItem(QString::fromStdU16String(p.label), QString::fromStdU16String(p.path));
  filling_ = false;
}

void SelectFile::show_DriveFor(const std::u16string& folder) {
  filling_ = true;
  if (auto index = filechooser::place_Of(places_, folder)) drive1_->setCurrentIndex(static_cast<int>(*index));
  filling_ = false;
}

bool SelectFile::set_Folder(const std::u16string& folder) { return set_Folder(folder, {}); }

// The folder is listed once just to see whether it can be read, before anything changes. On
// failure folder_ and the lists keep their old contents, and the drive list, which the user may
// already have moved, is set back to the old folder's place.
bool SelectFile::set_Folder(const std::u16string& folder, const std::u16string& drive_text) {
  const std::u16string normal = filechooser::normal_Folder(folder);
  std::error_code error;
  filechooser::list_Subfolders(normal, error);
  if (error) {
    const std::u16string drive = drive_text.empty() ? normal : drive_text;
    Dialogs(this).message(drive + u" " + describe_SystemError(error));
    show_DriveFor(folder_);
    return false;
  }
  folder_ = normal;
  show_DriveFor(folder_);
  fill_Lists();
  return true;
}

// With a chain of "/", "/srv", "/srv/mail" the rows are "/", "srv" indented by 2 and "mail" by 4;
// depth is then 3, so the subfolders are indented by 6.
void SelectFile::fill_Lists() {
  dir1_->clear();
  const std::vector<std::u16string> chain = filechooser::folder_Ancestors(folder_);
  int depth = 0;
  for (const std::u16string& path : chain) {
    const std::size_t slash = path.rfind(u'/');
    // For "/" the part after the slash would be empty, so the root keeps its path as its name.
    const std::u16string name = path == u"/" ? path : path.substr(slash + 1);
    auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QString::fromStdU16String(name));
    item->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    item->setData(kPathRole, QString::fromStdU16String(path));
    dir1_->addItem(item);
    ++depth;
  }
  // Must run before the subfolders are added, while the last row is still the open folder.
  dir1_->setCurrentRow(dir1_->count() - 1);
  std::error_code error;
  for (const std::u16string& name : filechooser::list_Subfolders(folder_, error)) {
    auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QString::fromStdU16String(name));
    item->setIcon(style()->standardIcon(QStyle::SP_DirClosedIcon));
    item->setData(kPathRole, QString::fromStdU16String(filechooser::join_ChosenPath(folder_, name)));
    dir1_->addItem(item);
  }
  file1_->clear();
  for (const std::u16string& name : filechooser::list_DataFiles(folder_))
    file1_->addItem(QString::fromStdU16String(name));
}

// Index -1 means no entry. The label goes along so that an error message names the place as the
// list shows it.
void SelectFile::drive_Changed(int index) {
  if (filling_ || index < 0 || index >= static_cast<int>(places_.size())) return;
  const filechooser::Place& place = places_[static_cast<std::size_t>(index)];
  set_Folder(place.path, place.label);
}

// Accepts even with no file selected, so a caller must test chosenDataFile() for "" and not rely
// on the dialog's result alone.
void SelectFile::menu_close_Click() {
  if (QListWidgetItem* item = file1_->currentItem(); item != nullptr && item->isSelected())
    chosenDataFile_ = filechooser::join_ChosenPath(folder_, item->text().toStdU16String());
  accept();
}

void SelectFile::menu_No_Click() {
  chosenDataFile_.clear();
  reject();
}

// tipState_ holds the list whose tip came last, so further moves inside it return at once. The
// frame's background resets it to -1, which lets the same tip come again.
void SelectFile::pointer_Over(int where) {
  if (where == 1 || where == 2) {
    if (tipState_ == where) return;
    tipState_ = where;
    QListWidget* list = where == 1 ? dir1_ : file1_;
    guidanse2_->setText(where == 1 ? QStringLiteral(" ディレクトリを変更 ") : QStringLiteral(" ファイルを選択 "));
    const QPoint origin = list->mapTo(this, QPoint(0, 0));
    DSP_GAID2(where + 1, px_to_twips(this, origin.x() + list->width() / 2.0),
              px_to_twips(this, origin.y() + list->height() / 2.0));
  } else if (where == 0) {
    guidanse_->hide();
    tipState_ = -1;
  } else {
    // tipState_ is kept: the list under the hidden tip may get the next move and would otherwise
    // show the tip again at once.
    guidanse_->hide();
  }
}

// The point is the tip's horizontal middle. The tip starts 360 twips below it, or 360 above when
// that would pass the window's height: with a height of 4365, y = 2000 gives 2360, but y = 4100
// gives 4460 and so becomes 3740.
std::int16_t SelectFile::DSP_GAID2(int /*index*/, double x_twips, double y_twips) {
  if (guidanse2_->text().isEmpty()) {
    guidanse_->hide();
    return 0;
  }
  guidanse2_->adjustSize();
  guidanse_->resize(guidanse2_->size());
  double top = y_twips + 360;
  if (top > px_to_twips(this, height())) top = y_twips - 360;
  const double left = x_twips - px_to_twips(this, guidanse_->width()) / 2;
  guidanse_->move(twips_to_px(this, left), twips_to_px(this, top));
  guidanse_->raise();
  guidanse_->show();
  // Restarts a count that is still running, so a new tip gets its full second.
  timer2_.start();
  return 0;
}

// Only watches: the event goes on to the base class, so the lists still get their mouse moves.
bool SelectFile::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (watched == dir1_->viewport()) pointer_Over(1);
    if (watched == file1_->viewport()) pointer_Over(2);
    if (watched == frame_) pointer_Over(0);
    if (watched == guidanse_) pointer_Over(3);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kel::ui
