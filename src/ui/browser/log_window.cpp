// The browser's controls, layout, splitter, load and activation.

#include "ui/browser/log_window.h"
#include "originals/private_copy.h"
#include "ui/browser/attachment_panel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "app/program_home.h"
#include "core/progress.h"
#include "db/messages.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/field_box.h"
#include "ui/browser/layout_rules.h"
#include "ui/browser/long_run_guard.h"
#include "ui/browser/navigation_bar.h"
#include "ui/browser/open_data_panel.h"
#include "ui/browser/panel_progress_view.h"
#include "ui/browser/progress_panel.h"
#include "ui/browser/shared_state.h"
#include "ui/browser/twips.h"
#include "ui/browser/wait_cursor.h"
#include "ui/search/kensaku_frm.h"

namespace kel::ui {

namespace {

const QColor kFormGrey(0xC0, 0xC0, 0xC0);
// The notes at the right hold blue in the high byte and red in the low one: &H00C0FFFF& read from
// the right gives red FF, green FF, blue C0, the order QColor takes.
const QColor kFieldYellow(0xFF, 0xFF, 0xC0);   // &H00C0FFFF&
const QColor kPositionGrey(0xE0, 0xE0, 0xE0);  // &H00E0E0E0&

// The key buttons' captions.
const char* const kKeyCaptions[6] = {"ID", "差出人", "日時", "件名", "宛先", "CC"};

// Design rectangles are in twips and Qt wants pixels, so each of the four values is converted for
// the widget on its own. A width or height that came out negative, as in a very small window,
// becomes 0; left and top may stay negative.
void place(QWidget* widget, const TwipsRect& r) {
  widget->setGeometry(twips_to_px(widget, r.left), twips_to_px(widget, r.top),
                      std::max(0, twips_to_px(widget, r.width)), std::max(0, twips_to_px(widget, r.height)));
}

// Works on a copy of the widget's current palette, so roles other than Base and Text keep their
// colours. Both are set for the active, inactive and disabled states alike.
void set_colours(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, text);
  widget->setPalette(palette);
}

}  // namespace

// The result list's two colours in packed form, red in the low byte, as colour_of() expects them.
// Both stay 0, which is black, until apply_Display() copies them from the display configuration.
std::uint32_t resultBackColour = 0;
std::uint32_t resultTextColour = 0;

// Takes red from the low byte, then green, then blue, and ignores the top byte: 0x00C0FFFF gives
// red 255, green 255, blue 192.
QColor colour_of(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Builds the controls and ties the data-file session's callbacks to them; settings are applied and
// the start file opened later, in load(). dialogs_ is declared before session_ in the class and so
// exists when the session receives it.
LogWindow::LogWindow(const ProgramHome& home, AppSettings& settings, DisplayConfig& display, QWidget* parent)
    : QWidget(parent),
      home_(home),
      settings_(settings),
      display_(display),
      dialogs_(this),
      session_(std::make_unique<DataFileSession>(dialogs_, settings, home)) {
  setObjectName(QStringLiteral("Log"));
  setWindowTitle(QStringLiteral("KelKel [ ]"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kFormGrey);
  setPalette(palette);

  // The controls come first because progressView_ below wraps the panel made here. The session's
  // callbacks check menu and toolbar items, so these must exist before a data file is bound.
  create_controls();
  create_menus();
  create_popups();

  progressView_ = std::make_unique<PanelProgressView>(progressPanel_);
  progressBar_ = std::make_unique<ProgressBar>(*progressView_);
  // STOP just raises the flag. A running conversion notices it when it next calls the
  // stop_requested hook below.
  connect(progressPanel_, &ProgressPanel::stopRequested, this, [] { stopFlag = 1; });

  // A data file was bound: the view starts over in ID order, ascending.
  session_->files.on_bound = [this](const std::u16string&) {
    sortKey_ = 0;
    // A programmatic check does not emit idClicked, so choose_SortKey() is not run; the sort state
    // is set by hand and the view rebuilt once, at the end.
    keyButtons_[0]->setChecked(true);
    sortDescending_ = 0;
    sortText_.clear();
    set_checked(QStringLiteral("menu_sort_ase"), true);
    set_checked(QStringLiteral("menu_sort_des"), false);
    set_pressed(QStringLiteral("sdown"), true);
    set_pressed(QStringLiteral("kdown"), false);
    rebind_View(false, false);
  };
  session_->files.on_unbound = [this] { unbind_View(); };
  session_->files.on_clear_search = [this] { clear_SearchConditions(); };
  // Compaction, repair and the word index they and the conversion build show their steps there.
  session_->files.progress_bar = progressBar_.get();

  // Converting a legacy desktop-database file: the progress panel with STOP; nothing else may open
  // a data file meanwhile (the tree, the panel and the recent list are blocked as for a long run).
  session_->files.conversion_hooks.progress = [this](std::int32_t sw, std::int32_t leng) {
    // The conversion starts the panel again once it knows its total: that is the same run, and a
    // STOP pressed during the first phase must not be forgotten.
    if (sw == ProgressBar::kStart && !conversionRun_) {
      // Runs on the first kStart alone. A second kStart finds conversionRun_ set, so it neither
      // clears the flag nor takes another guard, and goes straight on to restart the bar.
      stopFlag = 0;
      conversionRun_ = std::make_unique<LongRunGuard>(*this);
    }
    dsp_ProgressBar(sw, leng);
    // The guard is released after the bar has handled kEnd, so the browser stays blocked until the
    // panel has finished.
    if (sw == ProgressBar::kEnd) conversionRun_.reset();
  };
  session_->files.conversion_hooks.stop_requested = [] { return stopFlag.load() != 0; };
  session_->files.conversion_hooks.label = [this](const std::u16string& text) { progressBar_->set_Label(text); };
  session_->files.on_converted = [this](const std::u16string&) { rebuild_Tree(); };
}

// Defined here and not in the header because the unique_ptr members point to types that are merely
// declared there; deleting them needs the full definitions included above.
LogWindow::~LogWindow() = default;

// Creates the child widgets and connects their signals. They have this window or the header panel
// as parent, so Qt deletes them and the raw pointer members own nothing. The positions given here
// are the design ones; layout_controls() adapts them to the window's real size.
void LogWindow::create_controls() {
  // Header panel with the field boxes, key buttons, navigation control and position box.
  headerPanel_ = new QFrame(this);
  headerPanel_->setObjectName(QStringLiteral("Frame_header"));
  headerPanel_->setFrameShape(QFrame::NoFrame);
  headerPanel_->installEventFilter(this);

  keyGroup_ = new QButtonGroup(this);
  keyGroup_->setExclusive(true);
  for (int i = 0; i < 6; ++i) {
    auto* key = new QRadioButton(QString::fromUtf8(kKeyCaptions[i]), headerPanel_);
    key->setObjectName(QStringLiteral("Option2_%1").arg(i));
    // The design width leaves room for three characters only with a narrow gap after the radio mark.
    key->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
    // Long runs disable the header; the captions keep their colour there (the style's disabled
    // grey on the panel's grey left the field names unreadable through every search).
    QPalette caption = key->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      caption.setColor(QPalette::Disabled, role, caption.color(QPalette::Active, role));
    key->setPalette(caption);
    key->setProperty("index", i);
    // The button's id is its key number, 0 for ID up to 5 for CC. idClicked hands it to
    // choose_SortKey(), and the same number indexes fieldBoxes_.
    keyGroup_->addButton(key, i);
    keyButtons_[i] = key;

    auto* box = new FieldBox(i, headerPanel_);
    set_colours(box, kFieldYellow, Qt::black);
    // Box 0 shows the record's ID, which can be read and copied but not typed over.
    if (i == 0) box->setReadOnly(true);
    connect(box, &FieldBox::left, this, &LogWindow::fieldBox_Left);
    fieldBoxes_[i] = box;
  }
  keyButtons_[0]->setChecked(true);
  // A click on a key button (not a programmatic check) sorts by its key.
  connect(keyGroup_, &QButtonGroup::idClicked, this, &LogWindow::choose_SortKey);

  navigation_ = new NavigationBar(headerPanel_);
  connect(navigation_, &NavigationBar::moveRequested, this, &LogWindow::navigate);

  countText_ = new QLineEdit(QStringLiteral("/"), headerPanel_);
  countText_->setObjectName(QStringLiteral("CountText"));
  countText_->setAlignment(Qt::AlignCenter);
  set_colours(countText_, kPositionGrey, Qt::black);
  countText_->installEventFilter(this);

  // Key buttons 0 to 2 and field box 0 keep these places for good, since layout_controls() does
  // not touch them. The other controls placed here are moved or resized with the window.
  for (int i = 0; i < 6; ++i) {
    place(keyButtons_[i], design::kKeyButton[i]);
    place(fieldBoxes_[i], design::kFieldBox[i]);
  }
  place(navigation_, design::kNavigation);
  place(countText_, design::kPositionBox);

  tree_ = new DataTree(this);
  connect(tree_, &DataTree::mousePressed, this, [this](double x, Qt::MouseButton button) {
    // splitter_Press() must run first: it sets splitterDrag_, from which the tree then learns
    // whether the press went to the splitter or is an ordinary click on a node.
    splitter_Press(x, button == Qt::RightButton);
    tree_->set_press_taken(splitterDrag_ != 0);
  });
  connect(tree_, &DataTree::mouseMoved, this, &LogWindow::splitter_Move);
  connect(tree_, &DataTree::mouseReleased, this, &LogWindow::splitter_Release);
  connect(tree_, &DataTree::nodeClicked, this, &LogWindow::node_Click);
  tree_->setIconSize(QSize(16, 16));

  bodyView_ = new BodyView(this);
  bodyView_->installEventFilter(this);
  connect(bodyView_, &BodyView::focusGained, this, &LogWindow::body_FocusGained);
  connect(bodyView_, &BodyView::focusLost, this, &LogWindow::body_FocusLost);
  connect(bodyView_, &BodyView::bodyTextChanged, this, &LogWindow::body_TextChanged);

  dataSheet_ = new DataSheet(this);
  dataSheet_->hide();
  dataSheet_->installEventFilter(this);
  connect(dataSheet_->horizontalHeader(), &QHeaderView::sectionResized, this, &LogWindow::sheet_ColumnResized);
  connect(dataSheet_, &DataSheet::rightButtonReleased, this, &LogWindow::sheet_RightButtonReleased);
  connect(dataSheet_->log_model(), &LogTableModel::writeFailed, this,
          [this](const QString& text) { dialogs_.message(text.toStdU16String()); });
  connect(dataSheet_->log_model(), &LogTableModel::rowWritten, this, [this](int row) {
    const db::RecordSet* view = bound_view();
    // A write through the sheet to the view's current record leaves the field boxes out of date,
    // so they are loaded again. Writes to other rows do not concern them.
    if (view != nullptr && view->absolute_position() == row) show_Record();
  });
  // The sheet keeps its one model, and so its selection model, for its whole life.
  connect(dataSheet_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { sheet_CurrentRowChanged(current.row()); });

  create_AttachmentPanel();

  place(tree_, {0, design::kTreeTop, treeWidthTwips_, design::kTreeHeight});
  place(bodyView_, design::kBodyView);
  place(headerPanel_, design::kHeaderPanel);

  kensakuBT_ = new QPushButton(QStringLiteral("Command1"), this);
  kensakuBT_->setObjectName(QStringLiteral("KensakuBT"));
  place(kensakuBT_, {9990, 0, 885, 405});
  kensakuBT_->hide();  // the search window's command target, not for people

  openPanel_ = new OpenDataPanel(this);
  place(openPanel_, design::kOpenDataPanel);
  connect(openPanel_, &OpenDataPanel::openRequested, this, &LogWindow::openPanel_Open);
  connect(openPanel_, &OpenDataPanel::stopRequested, openPanel_, &QWidget::hide);

  progressPanel_ = new ProgressPanel(this);
  place(progressPanel_, design::kProgressPanel);
  progressPanel_->place_children();
}

// ---- Layout and splitter.

void LogWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_controls();
}

// Converts the window size to twips, lets compute_Layout() work out the variable positions and
// widths, and places the controls in pixels again. Tops and heights in the header still come from
// the design. Call it after any change to the tree's width or visibility, since those do not cause
// a resize event.
void LogWindow::layout_controls() {
  LayoutInput in;
  in.windowWidth = px_to_twips(this, width());
  in.windowHeight = px_to_twips(this, height());
  in.treeWidth = treeWidthTwips_;
  // isHidden() is true just for a tree hidden explicitly. isVisible() would also be false while
  // the window itself is not yet shown, and the layout would then lose the tree's space.
  in.treeVisible = !tree_->isHidden();
  const BrowserLayout out = compute_Layout(in);

  place(headerPanel_, {out.headerLeft, design::kHeaderPanel.top, out.headerWidth, design::kHeaderPanel.height});
  place(navigation_,
        {out.navigationLeft, design::kNavigation.top, design::kNavigation.width, design::kNavigation.height});
  place(countText_,
        {out.positionLeft, design::kPositionBox.top, design::kPositionBox.width, design::kPositionBox.height});
  // The left column, sender and date: the boxes keep their left edge and change in width.
  for (int i : {1, 2}) {
    const TwipsRect& d = design::kFieldBox[i];
    place(fieldBoxes_[i], {d.left, d.top, out.boxWidth, d.height});
  }
  // The right column, subject, To and CC: key buttons and boxes both shift with the window, and
  // the boxes take the same width as those on the left.
  for (int i : {3, 4, 5}) {
    const TwipsRect& k = design::kKeyButton[i];
    place(keyButtons_[i], {out.keyRightLeft, k.top, k.width, k.height});
    const TwipsRect& d = design::kFieldBox[i];
    place(fieldBoxes_[i], {out.boxRightLeft, d.top, out.boxWidth, d.height});
  }
  place(bodyView_, out.body);
  place(dataSheet_, out.body);
  // Must be stored before place_AttachmentPanel(), which divides this rectangle between the body
  // view and the attachments when the record has some.
  bodyRect_ = out.body;
  place_AttachmentPanel();
  place(tree_, {0, design::kTreeTop, treeWidthTwips_, out.treeHeight});
  // The controls overlap, and the one raised last lies on top: the sheet covers the body view, the
  // open-data panel covers both, and the progress panel covers them all.
  bodyView_->raise();
  dataSheet_->raise();
  openPanel_->raise();
  progressPanel_->raise();
}

// Decides whether a press in the tree starts a drag, from its distance in twips to the tree's
// edge. The button is remembered for either outcome.
void LogWindow::splitter_Press(double x, bool right_button) {
  treeRightButton_ = right_button;
  if (splitter_PressStartsDrag(x, treeWidthTwips_)) {
    splitterDrag_ = 1;
  } else {
    splitterDrag_ = 0;
    tree_->unsetCursor();
  }
}

// Serves both hovering and dragging. Near the edge the sizing pointer appears; away from it the
// pointer is reset unless a drag is on, so a drag keeps its pointer even when the mouse runs ahead
// of the edge.
void LogWindow::splitter_Move(double x) {
  if (splitter_ShowsSizingPointer(x, treeWidthTwips_)) {
    tree_->setCursor(Qt::SizeHorCursor);
  } else if (splitterDrag_ == 0) {
    tree_->unsetCursor();
  }
  if (splitterDrag_ == 0) return;
  const double window_width = px_to_twips(this, width());
  // The window width is passed along so that the new tree width can be worked out in relation to
  // it. It is kept in treeWidthTwips_ without rounding and not yet written to the settings.
  treeWidthTwips_ = splitter_DragTreeWidth(x, window_width);
  place(tree_, {0, design::kTreeTop, treeWidthTwips_, px_to_twips(this, tree_->height())});
  // During the drag the right-hand controls follow the pointer itself.
  const int left = twips_to_px(this, x);
  // Just the left edges move here; widths stay as they were until splitter_Release() calls
  // layout_controls().
  headerPanel_->move(left, headerPanel_->y());
  bodyView_->move(left, bodyView_->y());
  dataSheet_->move(left, dataSheet_->y());
  attachmentPanel_->move(left, attachmentPanel_->y());
}

// Does nothing unless a drag was started. Otherwise the final width goes to the settings as a
// whole number of twips, from where load() takes it at the next start, and the full layout
// replaces the provisional positions of the drag.
void LogWindow::splitter_Release(double x) {
  if (splitterDrag_ == 0) return;
  settings_.treeWidth = static_cast<std::int32_t>(round_half_even(treeWidthTwips_));
  tree_->unsetCursor();
  splitterDrag_ = 0;
  layout_controls();
}

bool LogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && splitterDrag_ == 0 &&
      (watched == headerPanel_ || watched == bodyView_ || watched == dataSheet_)) {
    // The pointer has left the tree for a neighbouring control, so a sizing pointer set while
    // hovering near the edge is taken back. During a drag it stays.
    tree_->unsetCursor();
  }
  if (watched == countText_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        jump_ToPosition();
        // Enter is used up here, so the line edit does not process it as well.
        return true;
      }
    } else if (event->type() == QEvent::FocusIn) {
      // The filter runs before the line edit handles the focus event, and a mouse click that gave
      // the focus would then clear the selection. The queued call selects the text again once
      // those events are done.
      QMetaObject::invokeMethod(countText_, &QLineEdit::selectAll, Qt::QueuedConnection);
      countText_->selectAll();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Load and activation.

bool LogWindow::load() {
  // 1. The template.
  if (!file_exists(session_->files.template_path())) {
    dialogs_.message(std::u16string(db::kTemplateMissingMessage));
    return false;
  }
  // 2. Sort direction.
  sortDescending_ = 0;
  // 3. The open-data panel's place.
  openPanel_->move(twips_to_px(this, design::kOpenDataPanelLoadLeft), twips_to_px(this, design::kOpenDataPanelLoadTop));
  // 4. Tree width and visibility.
  treeWidthTwips_ = settings_.treeWidth;
  if (settings_.treeDSP == 0) {
    tree_->hide();
    set_checked(QStringLiteral("menu_folder"), false);
  }
  // 5. Ascending order checked.
  set_checked(QStringLiteral("menu_sort_ase"), true);
  // 6. The data sheet on the body view's rectangle, hidden.
  dataSheet_->hide();
  dataSheet_->setGeometry(bodyView_->geometry());
  // 7.
  sortKey_ = 0;
  // 8. The folders.
  std::u16string missing;
  // An empty result means that the folder could not be provided. Both names are collected for one
  // message: if both fail, it begins 転送ホルダデータホルダ.
  if (make_Folder(settings_.TensouHld, 1).empty()) missing = u"転送ホルダ";
  if (make_Folder(settings_.DataHld, 1).empty()) missing += u"データホルダ";
  if (!missing.empty()) {
    dialogs_.message(missing + u" のドライブが存在しません。確認してください。", MessageIcon::Exclamation);
    // The options window is modal, so loading waits here. The recent menu and the start file come
    // afterwards and work with the settings as they stand when it closes.
    menu_option_Click();
  }
  // 9. The recent menu.
  update_RecentMenu();
  // 10. The start data file.
  open_StartFile();
  // 11. Toolbar and the medium font.
  dsp_toolbar();
  font_change(2);
  layout_controls();
  return true;
}

// Brings the display up to date first, then either refreshes the position box for the open file
// or, with no file open, runs the open command.
void LogWindow::activate() {
  WaitCursor wait;
  apply_Display();
  apply_SheetColumns();
  if (data_file_open()) {
    refresh_Count();
  } else {
    menu_open_Click();
  }
}

void LogWindow::apply_Display() {
  update_RecentMenu();
  // treeCurrent_ starts at 0 and mark_TreeStale() sets it back to 0, so the tree is built at the
  // first activation and later just when it was marked stale.
  if (treeCurrent_ != 1) {
    rebuild_Tree();
    treeCurrent_ = 1;
  }
  const QColor background = colour_of(display_.background(kAreaData));
  const QColor text = colour_of(display_.text_colour(kAreaData));
  set_colours(bodyView_, background, text);
  // Read after set_colours(), so that the new background and text are kept. Selected text gets the
  // same colour as the rest instead of the style's own highlight colour.
  QPalette selection = bodyView_->palette();
  selection.setColor(QPalette::HighlightedText, text);
  bodyView_->setPalette(selection);
  set_colours(dataSheet_, background, text);
  // Replaces the yellow that create_controls() gave the boxes with the configured data colours.
  for (FieldBox* box : fieldBoxes_) set_colours(box, background, text);
  // kensakuFrm_ is a QPointer and turns null when the search window is deleted, so the test covers
  // both a window not yet opened and one already gone.
  if (kensakuFrm_) kensakuFrm_->apply_Colours(display_);
  resultBackColour = display_.background(kAreaResult);
  resultTextColour = display_.text_colour(kAreaResult);
  // Order matters: large, medium, small, as in the member's defaults 14, 11, 9.
  fontSizes_ = {display_.numbers[kFontLarge], display_.numbers[kFontMedium], display_.numbers[kFontSmall]};
}

}  // namespace kel::ui
