#pragma once
// Log, the record browser: the one window inside the frame. It owns the open data file and the
// view over its records, every command of the menus and the toolbar, the record view (field
// boxes, key buttons, navigation control, position box, body view, data sheet), the data-file
// tree with its popup menus, the open-data panel and the progress panel.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/display_config.h"
#include "app/program_home.h"
#include "db/record_set.h"
#include "records/record_editing.h"
#include "ui/browser/layout_rules.h"
#include "ui/dialogs/dialogs.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolBar;
class QTreeWidgetItem;

namespace kel {
class ProgressBar;
}
namespace kel::db {
class DbError;
}
namespace kel::originals {
class PrivateCopies;
}

namespace kel::ui {

class AttachmentPanel;
class BodyView;
class CnvWindow;
class DataSheet;
class DataTree;
class FieldBox;
class KensakuFrm;
class Editor;
class NavigationBar;
class OpenDataPanel;
class ProgressPanel;
class DataFileSession;
class LongRunGuard;
class PanelProgressView;

// Toolbar keys in the order of the toolbar; "" is a separator.
inline constexpr std::array<const char*, 30> kToolbarLayout = {
    "",    "start", "",      "serchw", "clear", "dsp",   "",    "delall", "del",  "new",
    "",    "copy",  "past",  "",       "sdown", "kdown", "",    "folder", "list", "",
    "big", "midle", "small", "",       "full",  "",      "ver", "home",   "etc",  ""};

// The menu command a toolbar key runs (control name), or nullptr for a key not in the toolbar.
const char* toolbar_Command(const QString& key);

class LogWindow : public QWidget {
  Q_OBJECT
 public:
  LogWindow(const ProgramHome& home, AppSettings& settings, DisplayConfig& display, QWidget* parent = nullptr);
  ~LogWindow() override;

  // ---- Start-up, activation, shut-down.
  // The browser load. false when the template is missing (after its message): the program ends.
  bool load();
  // The browser activation (also run after a data file was opened).
  void activate();
  // The browser's part of the shut-down: pending body saved, the open file to the top of the
  // recent list, the settings saved again, the data file closed.
  void query_unload();
  // Layout of the controls for the current size.
  void layout_controls();

  // ---- Commands and state other windows and tests use.
  QList<QMenu*> menus() const;  // the menu bar's menus, in order
  QToolBar* toolbar() const { return toolbar_; }
  QAction* action(const QString& name) const;  // a menu item by its control name
  QAction* toolbar_button(const QString& key) const;
  QMenu* popup_menu(const QString& name) const;  // "popup", "menu_pop2", "menu_pop3"
  void run_toolbar_key(const QString& key);      // a toolbar click with that key

  void dsp_toolbar();
  void font_change(int sw);
  void menu_full_Click();
  bool full_screen() const { return fullScreen_ != 0; }

  // The progress protocol: sw = -3 start (total = leng), > 0 progress, -4 full, -2 end.
  void dsp_ProgressBar(std::int32_t sw, std::int32_t leng);

  // Record view.
  void refresh_Count();
  void choose_SortKey(int i);
  void set_SortDirection(int d);
  void reposition();
  void jump_ToPosition();
  int sort_key() const { return sortKey_; }
  int sort_descending() const { return sortDescending_; }
  const std::u16string& sort_text() const { return sortText_; }
  std::int32_t view_count() const { return viewCount_; }
  int body_edit_state() const { return bodyEditState_; }
  db::RecordSet* bound_view() const;
  db::RecordSet* base_set() const;  // carries the filter and sort; null when no file is open
  bool data_file_open() const;
  QString database_name() const;  // Data1's database name ("" when none is open)
  // Moves the view (navigation control): validate, move, reposition.
  void navigate(int move);

  // Data files.
  void dbopen(const std::u16string& fname);
  void rebuild_Tree();  // TreeView
  int select_TreeNode();
  void menu_open_Click();
  void menu_new_Click();
  void delete_SelectedDataFile();
  std::u16string seldata() const;
  void import_Command();  // ＬＯＧ作成(&L)

  // Tools and help: the code conversion window, the support page, the version window.
  void menu_cnv_Click();
  void menu_saport_Click();
  void menu_ver_Click();
  void menu_readme_Click();
  // Re-wrap: the current record's body, and every body of the current view.
  void rewrap_Body(std::int16_t csw);
  void rewrap_AllData(std::int16_t csw);
  CnvWindow* cnv_window() const;
  // ＬＯＧ作成 from an mbox file (false) or a maildir folder (true), chosen in a dialog.
  void import_SourceCommand(bool maildir);
  // After an import that stored mails: the view rebuilt with the current sort, moved to the newest.
  void show_Imported();
  void recent_Click(int index);

  // ---- The kept original of the current record (ui/browser/original_command.cpp) and the export
  // of the view's mails (ui/browser/export_command.cpp).
  // ID of the view's current record; 0 when there is none.
  std::int64_t current_RecordId() const;
  // The attachment panel follows the current record: its attachments listed, the panel shown
  // under the body view while there are any.
  void show_Attachments();
  void open_Attachment(int index);  // a private copy opened with the desktop's program
  void save_Attachment(int index);  // into a folder chosen in the folder dialog
  void save_AllAttachments();
  void menu_original_Click();     // 元のメールを表示(&W): the original in the editor window
  void export_Command(bool eml);  // the view's mails to an mbox file (false) or an eml folder
  AttachmentPanel* attachment_panel() const { return attachmentPanel_; }
  // Where the private copies of opened attachments lie (empty before the first).
  std::filesystem::path private_CopyFolder() const;

  // ---- Search (ui/search/search_commands.cpp).
  void menu_kenskau_Click();  // 検索(&F): opens the search window, or centres and activates it
  // A command handed over by the search window: 1 run_Search, 5 一覧表示, 7 clearing.
  void run_PendingSearchCommand(int code);
  void run_Search();
  void clear_Search();     // 検索条件クリアー(&C): refused while a long run goes on
  void list_Command();     // 一覧表示(&V): the result list to the clipboard and into a window
  bool show_ResultList();  // list_Command's work; true when the list window was shown
  KensakuFrm* search_window() const;
  QWidget* result_window() const;

  // ---- Long runs over the open data file: hold a LongRunGuard (ui/browser/long_run_guard.h).
  bool long_run_active() const { return longRuns_ > 0; }
  // An action or a widget (of any window) that must be disabled while a long run works, besides
  // the browser's own; it is disabled at once when a run is under way.
  void block_DuringLongRun(QAction* action);
  void block_DuringLongRun(QWidget* widget);

  // Record commands.
  void menu_new_rec_Click();  // 新規データ(N)
  void menu_del_rec_Click();  // 削除(&D)
  void menu_del_all_Click();  // 全削除
  void menu_copy_Click();     // コピー
  void menu_past_Click();     // 貼り付け
  void menu_date_Click();     // 日付変更(&D)
  void menu_pop_del_Click();  // data sheet popup 削除
  void menu_pop_mov_Click();  // data sheet popup 移動
  void menu_pop_cpy_Click();  // data sheet popup コピー
  const records::CopyBuffer& copy_buffer() const { return copyBuffer_; }
  // The data file chooser, modal; its chosenDataFile ("" when none was chosen).
  std::u16string choose_DataFile();

  // "データの圧縮(&C)" (mode 0) and "データの修復(&R)" (mode 1).
  void compact_Command(int mode);
  // "オプション(&O)": the options window, modal; then the tree is stale and the display applied.
  void menu_option_Click();
  // What "検索条件クリアー(&C)" does, also at the end of compaction and of delete-all (inside their
  // run): no filter, no sort text, a new view over all records in the sort stored on the base set,
  // the position box refreshed.
  void clear_SearchConditions();

  // Widgets, for the frame and for tests.
  FieldBox* field_box(int i) const { return fieldBoxes_[i]; }
  QRadioButton* key_button(int i) const { return keyButtons_[i]; }
  QLineEdit* count_text() const { return countText_; }
  BodyView* body_view() const { return bodyView_; }
  DataSheet* data_sheet() const { return dataSheet_; }
  DataTree* tree() const { return tree_; }
  NavigationBar* navigation() const { return navigation_; }
  QFrame* header_panel() const { return headerPanel_; }
  OpenDataPanel* open_panel() const { return openPanel_; }
  ProgressPanel* progress_panel() const { return progressPanel_; }
  Dialogs& dialogs() { return dialogs_; }
  const ProgramHome& home() const { return home_; }
  AppSettings& settings() { return settings_; }
  DisplayConfig& display() { return display_; }
  int tree_current() const { return treeCurrent_; }
  void mark_TreeStale() { treeCurrent_ = 0; }
  bool stop_flag() const;
  // Tree width in twips as the layout uses it.
  double tree_width_twips() const { return treeWidthTwips_; }
  bool splitter_dragging() const { return splitterDrag_ != 0; }
  // Splitter events, x in twips from the tree's left edge.
  void splitter_Press(double x, bool right_button);
  void splitter_Move(double x);
  void splitter_Release(double x);

 signals:
  // The frame's caption changed (data file opened or refused).
  void captionChanged(const QString& caption);
  // "終了(&X)".
  void endRequested();
  // "全画面表示(&F)": maximise (true) or restore (false) the frame.
  void fullScreenRequested(bool on);
  // The last LongRunGuard ended: the commands are live again.
  void longRunEnded();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class LongRunGuard;
  void begin_LongRun();
  void end_LongRun();
  // Disables `action` for the current run, remembering it when it was enabled.
  void block_ForRun(QAction* action);
  void block_ForRun(QWidget* widget);

  void create_controls();
  void create_AttachmentPanel();
  // The body view's rectangle shared with the attachment panel when the record has attachments.
  void place_AttachmentPanel();
  void save_Attachments(const std::vector<int>& indices);
  void create_menus();
  void create_popups();
  QAction* add_item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                    bool enabled = true);
  void set_checked(const QString& name, bool on);
  void set_pressed(const QString& key, bool on);
  void run_menu_command(const QString& name);

  void apply_Display();
  void apply_SheetColumns();
  void sheet_ColumnResized(int column, int old_px, int new_px);
  void sheet_RightButtonReleased(const QPoint& global_pos);
  void sheet_CurrentRowChanged(int row);

  void toggle_Tree();
  void toggle_DataSheet();
  void menu_font_Click();
  void set_SortAscendingCommand();
  void set_SortDescendingCommand();

  // Reopening the view from the base set; `refresh` runs refresh_Count afterwards.
  void rebind_View(bool requery, bool refresh);
  void unbind_View();
  void show_Record();  // field boxes from the current record
  // Before the view moves or closes: pending edits stored. false when a field box's text was
  // refused (after its message); the other boxes' edits are stored and the refused text stays.
  bool validate();
  void save_Body();
  bool save_FieldBoxes();
  void select_SheetRow();  // the data sheet's current row follows the view's record
  void body_FocusGained();
  void body_FocusLost();
  void body_TextChanged();
  void fieldBox_Left(int index);

  std::vector<db::Bookmark> selected_Bookmarks();
  void report_DbError(const db::DbError& error);
  // The sort text set on the base set again, the base re-queried and the view rebuilt.
  void rebuild_ViewWithSort();

  void node_Click(QTreeWidgetItem* node, Qt::MouseButton button);
  void openPanel_Open();
  void set_Caption(const std::u16string& path, bool opened);
  void update_RecentMenu();
  void close_DataFile();
  bool open_DataFile(const std::u16string& path);
  void open_StartFile();

  const ProgramHome& home_;
  AppSettings& settings_;
  DisplayConfig& display_;
  Dialogs dialogs_;
  std::unique_ptr<DataFileSession> session_;
  std::unique_ptr<PanelProgressView> progressView_;
  std::unique_ptr<ProgressBar> progressBar_;
  std::unique_ptr<LongRunGuard> conversionRun_;  // while a legacy file is converted

  // Controls.
  QToolBar* toolbar_ = nullptr;
  QFrame* headerPanel_ = nullptr;
  std::array<FieldBox*, 6> fieldBoxes_{};
  std::array<QRadioButton*, 6> keyButtons_{};
  QButtonGroup* keyGroup_ = nullptr;
  NavigationBar* navigation_ = nullptr;
  QLineEdit* countText_ = nullptr;
  DataTree* tree_ = nullptr;
  BodyView* bodyView_ = nullptr;
  DataSheet* dataSheet_ = nullptr;
  ProgressPanel* progressPanel_ = nullptr;
  OpenDataPanel* openPanel_ = nullptr;
  QPushButton* kensakuBT_ = nullptr;
  QPointer<KensakuFrm> kensakuFrm_;
  QPointer<Editor> resultWindow_;  // the editor window that took the last result list

  QPointer<CnvWindow> cnv_;
  AttachmentPanel* attachmentPanel_ = nullptr;
  TwipsRect bodyRect_ = design::kBodyView;  // the body view's rectangle of the last layout
  std::unique_ptr<originals::PrivateCopies> privateCopies_;

  QList<QMenu*> menus_;
  std::map<QString, QAction*> actions_;
  std::map<QString, QAction*> toolbarButtons_;
  std::map<QString, QMenu*> popups_;
  QMenu* recentMenu_ = nullptr;
  std::array<QAction*, kRecentMenuEntries> recentActions_{};

  // Browser state.
  int sortKey_ = 0;
  int sortDescending_ = 0;
  std::u16string sortText_;
  std::int32_t viewCount_ = 0;
  int bodyEditState_ = 0;
  int treeCurrent_ = 0;
  int splitterDrag_ = 0;
  int fullScreen_ = 0;
  bool treeRightButton_ = false;
  double treeWidthTwips_ = 1800;
  std::array<int, 3> fontSizes_{14, 11, 9};
  bool applyingColumns_ = false;
  records::CopyBuffer copyBuffer_;
  bool syncingSheet_ = false;

  // Long runs: nesting depth, what other windows registered, what the current run disabled.
  int longRuns_ = 0;
  std::vector<QPointer<QAction>> longRunActions_;
  std::vector<QPointer<QWidget>> longRunWidgets_;
  std::vector<QPointer<QAction>> runDisabledActions_;
  std::vector<QPointer<QWidget>> runDisabledWidgets_;
  bool runBodyWasReadOnly_ = false;
};

}  // namespace kel::ui
