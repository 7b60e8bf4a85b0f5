// The browser's menus, toolbar and popup menus, and the view commands that belong to the window:
// tree and data-sheet toggles, font sizes, the font dialog and full screen.

#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "db/record_set.h"
#include "ui/browser/body_view.h"
#include "ui/browser/data_sheet.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/log_window.h"
#include "ui/browser/long_run_guard.h"

// Builds the menus, popup menus and toolbar as QActions kept in maps by name, and turns a
// triggered action into a call of the method that does the work. A toolbar key is first translated
// to a menu command, so button and menu item share one path through run_menu_command; the recent
// entries and two of the popups call their methods directly. Check marks and pressed buttons only
// display state: the handlers undo Qt's own toggle and the view commands then set both. The menus
// must exist before a view command runs, and the tree before the toolbar is built.
static void init_icon_resources() { Q_INIT_RESOURCE(icons); }

namespace kel::ui {

namespace {

// One toolbar button. The key ties three places together: the order in kToolbarLayout, the row
// here and the command in toolbar_Command. A null theme means that the button uses just its own
// icon from the resources.
struct ToolbarKey {
  const char* key;
  const char* tip;
  const char* theme;  // icon of the desktop's theme, when it has one that fits
  bool enabled;       // commands that come with their own windows later stay disabled until then
};

// The order of these rows has no effect on the screen, since kToolbarLayout decides the order of
// the buttons. A key that is added to the layout needs a row here, because dsp_toolbar uses the
// row it finds without testing for null.
const ToolbarKey kToolbarKeys[] = {
    {"start", "Ｌｏｇ作成", "mail-receive", true},
    {"serchw", "検索", "edit-find", true},
    {"clear", "検索リセット", "edit-clear", true},
    {"dsp", "一覧表示", nullptr, true},
    {"delall", "全削除", nullptr, true},
    {"del", "削除", "edit-delete", true},
    {"new", "新規データ", "document-new", true},
    {"copy", "データーのコピー", "edit-copy", true},
    {"past", "データーの貼り付け", "edit-paste", true},
    {"sdown", "昇順で並べ替え", "view-sort-ascending", true},
    {"kdown", "降順で並べ替え", "view-sort-descending", true},
    {"folder", "フォルダ一覧表示切替", "folder", true},
    {"list", "データシート表示切替", nullptr, true},
    {"big", "フォント 大", nullptr, true},
    {"midle", "フォント 中", nullptr, true},
    {"small", "フォント 小", nullptr, true},
    {"full", "全画面表示", "view-fullscreen", true},
    {"ver", "バージョン", "help-about", true},
    {"home", "サポートページ", "go-home", true},
    {"etc", "オプション", "preferences-system", true},
};

// Buttons the program draws pressed as state indicators.
bool is_state_key(const QString& key) {
  // These keys become checkable buttons, and set_pressed shows only on a checkable one. Unlike
  // find_key, the comparison here depends on upper and lower case.
  static const QStringList keys = {"sdown", "kdown", "folder", "list", "big", "midle", "small", "full"};
  return keys.contains(key);
}

// Linear search that ignores case. The result points into the static table, so it stays valid for
// the whole run; an unknown key gives null.
const ToolbarKey* find_key(const QString& key) {
  for (const ToolbarKey& k : kToolbarKeys) {
    if (key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0) return &k;
  }
  return nullptr;
}

}  // namespace

// The name serves three purposes: object name of the action, its key in actions_ and the command
// passed to run_menu_command. It must therefore be unique, since a second item of the same name
// would replace the first in actions_, and it must match the dispatcher's spelling exactly. The
// menu owns the action.
QAction* LogWindow::add_item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                             bool enabled) {
  auto* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  action->setEnabled(enabled);
  const QString command = action->objectName();
  // Qt flips a checkable action before it emits triggered, so the old state has to be put back
  // before the command reads it. Example: with menu_list unchecked, a click arrives with checked =
  // true, the mark returns to false, and toggle_DataSheet reads false and opens the sheet.
  // setChecked does not emit triggered, so this cannot call itself again.
  connect(action, &QAction::triggered, this, [this, action, command](bool checked) {
    // Check marks are the program's state indicators: the command sets them itself.
    if (action->isCheckable()) action->setChecked(!checked);
    run_menu_command(command);
  });
  actions_[command] = action;
  return action;
}

// Creates the six menus and registers their items, but puts nothing into a menu bar; the finished
// menus are handed out by menus(). The window is the parent of the top menus, so they are deleted
// with it.
void LogWindow::create_menus() {
  // ファイル
  auto* file = new QMenu(QStringLiteral("ファイル(&F)"), this);
  file->setObjectName(QStringLiteral("menu_file"));
  add_item(file, "menu_new", QStringLiteral("新規データ(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N));
  add_item(file, "menu_open", QStringLiteral("データを開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O));
  recentMenu_ = new QMenu(QStringLiteral("menu_f"), file);
  recentMenu_->setObjectName(QStringLiteral("menu_f"));
  QAction* recent_item = file->addMenu(recentMenu_);
  recent_item->setObjectName(QStringLiteral("menu_f_line"));
  recent_item->setVisible(false);  // the recent entries are kept, never shown
  // This action comes from addMenu and not from add_item, so it is entered by hand for action() to
  // find it.
  actions_[recent_item->objectName()] = recent_item;
  // Slot 0 is a separator, so the usable entries run from 1 to kRecentMenuEntries - 1 and
  // recent_Click gets that same number. They start without text and hidden.
  for (int i = 0; i < kRecentMenuEntries; ++i) {
    QAction* entry = i == 0 ? recentMenu_->addSeparator() : recentMenu_->addAction(QString());
    entry->setObjectName(QStringLiteral("mnuFileArray_%1").arg(i));
    entry->setProperty("index", i);
    if (i > 0) {
      entry->setCheckable(true);
      entry->setVisible(false);
      connect(entry, &QAction::triggered, this, [this, entry, i](bool checked) {
        // Undoes Qt's toggle as add_item does, so a click alone never changes the mark of a recent
        // entry.
        entry->setChecked(!checked);
        recent_Click(i);
      });
    }
    recentActions_[i] = entry;
  }
  file->addSeparator();
  add_item(file, "menu_end", QStringLiteral("終了(&X)"));

  // 編集
  auto* edit = new QMenu(QStringLiteral("編集(&Ｅ)"), this);
  edit->setObjectName(QStringLiteral("menu_edit"));
  add_item(edit, "menu_copy", QStringLiteral("コピー"));
  // Created disabled, which also stops the toolbar key "past": run_toolbar_key looks at the state
  // of this item before it runs the command.
  add_item(edit, "menu_past", QStringLiteral("貼り付け"), {}, false);
  edit->addSeparator();
  add_item(edit, "menu_date", QStringLiteral("日付変更(&D)"));
  auto* rewrap = edit->addMenu(QStringLiteral("文字数変更"));
  rewrap->setObjectName(QStringLiteral("menu_mojisu_sub"));
  add_item(rewrap, "menu_mojisu", QStringLiteral("文字数変更"), QKeySequence(Qt::CTRL | Qt::Key_M));
  add_item(rewrap, "menu_mojisu_cut", QStringLiteral("文字数変更（空白ｶｯﾄ）"));
  add_item(rewrap, "menu_mojisu_all", QStringLiteral("文字数変更(全ﾃﾞｰﾀ)"));
  add_item(rewrap, "menu_mojisu_all_cut", QStringLiteral("文字数変更(全ﾃﾞｰﾀ 空白ｶｯﾄ)"));
  edit->addSeparator();
  add_item(edit, "menu_log", QStringLiteral("ＬＯＧ作成(&L)"));
  add_item(edit, "menu_log_mbox", QStringLiteral("ＬＯＧ作成（mbox ファイル）(&B)..."));
  add_item(edit, "menu_log_maildir", QStringLiteral("ＬＯＧ作成（maildir フォルダ）(&I)..."));
  add_item(edit, "menu_export_mbox", QStringLiteral("メールの書き出し（mbox ファイル）(&X)..."));
  add_item(edit, "menu_export_eml", QStringLiteral("メールの書き出し（eml フォルダ）(&Y)..."));
  add_item(edit, "menu_att_save", QStringLiteral("添付ファイルをすべて保存(&T)..."));
  edit->addSeparator();
  add_item(edit, "menu_new_rec", QStringLiteral("新規データ(N)"));
  edit->addSeparator();
  add_item(edit, "menu_del_all", QStringLiteral("全削除"));
  add_item(edit, "menu_del_rec", QStringLiteral("削除(&D)"));
  edit->addSeparator();
  add_item(edit, "menu_kenskau", QStringLiteral("検索(&F)"), QKeySequence(Qt::CTRL | Qt::Key_F));
  add_item(edit, "menu_dsp", QStringLiteral("一覧表示(&V)"));
  edit->addSeparator();
  add_item(edit, "menu_serch_cls", QStringLiteral("検索条件クリアー(&C)"));

  // 表示
  auto* view = new QMenu(QStringLiteral("表示(&V)"), this);
  view->setObjectName(QStringLiteral("menu_view"));
  add_item(view, "menu_list", QStringLiteral("データシート(&D)"), QKeySequence(Qt::CTRL | Qt::Key_L))
      ->setCheckable(true);
  QAction* folder =
      add_item(view, "menu_folder", QStringLiteral("フォルダ一覧(&K)"), QKeySequence(Qt::CTRL | Qt::Key_K));
  folder->setCheckable(true);
  // toggle_Tree works out the new state from this mark alone, so the mark has to agree with the
  // tree's visibility from the start.
  folder->setChecked(true);
  view->addSeparator();
  add_item(view, "menu_font", QStringLiteral("フォント(&N)"))->setCheckable(true);
  add_item(view, "menu_large", QStringLiteral("大(&L)"))->setCheckable(true);
  add_item(view, "menu_mid", QStringLiteral("中(&M)"))->setCheckable(true);
  add_item(view, "menu_small", QStringLiteral("少(&S)"))->setCheckable(true);
  view->addSeparator();
  add_item(view, "menu_sort_ase", QStringLiteral("昇順で並べ替え(&A)"))->setCheckable(true);
  add_item(view, "menu_sort_des", QStringLiteral("降順で並べ替え(&C)"))->setCheckable(true);
  view->addSeparator();
  add_item(view, "menu_original", QStringLiteral("元のメールを表示(&W)"), QKeySequence(Qt::CTRL | Qt::Key_U));
  view->addSeparator();
  add_item(view, "menu_full", QStringLiteral("全画面表示(&F)"), QKeySequence(Qt::Key_F11))->setCheckable(true);

  // Browse: never shown.
  auto* browse = new QMenu(QStringLiteral("Browse(&B)"), this);
  browse->setObjectName(QStringLiteral("menu_Internet"));
  browse->addSeparator()->setObjectName(QStringLiteral("mnuIEFileArray_0"));
  // Hiding the menu's own action hides the whole menu wherever it is inserted, although it remains
  // in the list that menus() returns.
  browse->menuAction()->setVisible(false);

  // ユーティリティ
  auto* utility = new QMenu(QStringLiteral("ユーティリティ(&U)"), this);
  utility->setObjectName(QStringLiteral("menu_utility"));
  add_item(utility, "menu_cnv", QStringLiteral("ｺｰﾄﾞ変換"));
  utility->addSeparator();
  add_item(utility, "menu_datCOMP", QStringLiteral("データの圧縮(&C)"));
  add_item(utility, "menu_datRECOV", QStringLiteral("データの修復(&R)"));

  // その他
  auto* other = new QMenu(QStringLiteral("その他(&O)"), this);
  other->setObjectName(QStringLiteral("menu_other"));
  add_item(other, "menu_option", QStringLiteral("オプション(&O)"));
  add_item(other, "menu_readme", QStringLiteral("ReadMe.txt"));
  add_item(other, "menu_ver", QStringLiteral("バージョン情報(&A)"));
  add_item(other, "menu_saport", QStringLiteral("サポートページ"));

  // menus() returns the menus in this order, the hidden Browse menu included.
  menus_ = {file, edit, view, browse, utility, other};
}

// The items of "popup" go through run_menu_command like menu items. Those of menu_pop2 and
// menu_pop3 are connected straight to their methods, so the list of commands blocked during a long
// run is not consulted for them here.
void LogWindow::create_popups() {
  auto* popup = new QMenu(QStringLiteral("popup"), this);
  popup->setObjectName(QStringLiteral("popup"));
  // Only the first element spells out std::pair; the element type is deduced from it and the other
  // braces are converted to it.
  for (const auto& [name, caption] :
       {std::pair{"popup_move", "移動"}, {"popup_copy", "コピー"}, {"popup_del", "削除"}}) {
    QAction* item = popup->addAction(QString::fromUtf8(caption));
    const QString command = QString::fromLatin1(name);
    connect(item, &QAction::triggered, this, [this, command] { run_menu_command(command); });
    item->setObjectName(QString::fromLatin1(name));
    actions_[item->objectName()] = item;
  }
  popups_[QStringLiteral("popup")] = popup;

  auto* pop2 = new QMenu(QStringLiteral("popup2"), this);
  pop2->setObjectName(QStringLiteral("menu_pop2"));
  QAction* remove = pop2->addAction(QStringLiteral("削除"));
  remove->setObjectName(QStringLiteral("menu_pop2_del"));
  connect(remove, &QAction::triggered, this, &LogWindow::delete_SelectedDataFile);
  actions_[remove->objectName()] = remove;
  // popup_menu finds the menu by this key, which equals the object name and not the title
  // "popup2".
  popups_[QStringLiteral("menu_pop2")] = pop2;

  auto* pop3 = new QMenu(QStringLiteral("pop3"), this);
  pop3->setObjectName(QStringLiteral("menu_pop3"));
  QAction* create = pop3->addAction(QStringLiteral("新規データ"));
  create->setObjectName(QStringLiteral("menu_pop3_new"));
  connect(create, &QAction::triggered, this, &LogWindow::menu_new_Click);
  actions_[create->objectName()] = create;
  popups_[QStringLiteral("menu_pop3")] = pop3;
}

QList<QMenu*> LogWindow::menus() const { return menus_; }

// Gives null for a name that was never registered. set_checked and run_toolbar_key test for that,
// while the toggle commands rely on their item being there.
QAction* LogWindow::action(const QString& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* LogWindow::toolbar_button(const QString& key) const {
  auto it = toolbarButtons_.find(key);
  return it == toolbarButtons_.end() ? nullptr : it->second;
}

QMenu* LogWindow::popup_menu(const QString& name) const {
  auto it = popups_.find(name);
  return it == popups_.end() ? nullptr : it->second;
}

// An unknown name is ignored. Setting the mark emits no triggered signal, so a command can update
// its own item without being started again.
void LogWindow::set_checked(const QString& name, bool on) {
  if (QAction* item = action(name)) item->setChecked(on);
}

void LogWindow::set_pressed(const QString& key, bool on) {
  if (QAction* button = toolbar_button(key)) button->setChecked(on);
}

// Builds the buttons in the order of kToolbarLayout and then draws the starting state. It reads
// the visibility of tree_, so the tree has to be created first.
void LogWindow::dsp_toolbar() {
  if (toolbar_ != nullptr) return;  // built once, when the window loads
  init_icon_resources();
  toolbar_ = new QToolBar(QStringLiteral("Toolbar1"), this);
  toolbar_->setObjectName(QStringLiteral("Toolbar1"));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Keeps a right click from reaching the main window, whose standard context menu would offer to
  // hide the toolbar.
  toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
  for (const char* entry : kToolbarLayout) {
    const QString key = QString::fromLatin1(entry);
    // An empty entry in the layout stands for a separator.
    if (key.isEmpty()) {
      toolbar_->addSeparator();
      continue;
    }
    const ToolbarKey* k = find_key(key);
    const QIcon own(QStringLiteral(":/icons/%1.png").arg(key));
    // The icon from the resources is the fallback when the desktop theme lacks the named one.
    // "dsp" has no theme name and takes :/icons/dsp.png directly, while "del" tries edit-delete
    // first.
    const QIcon icon = k->theme != nullptr ? QIcon::fromTheme(QString::fromLatin1(k->theme), own) : own;
    QAction* button = toolbar_->addAction(icon, QString());
    button->setObjectName(QStringLiteral("Toolbar1_%1").arg(key));
    button->setProperty("key", key);
    button->setToolTip(QString::fromUtf8(k->tip));
    button->setEnabled(k->enabled);
    // Must come before the set_pressed calls below, because a button that is not checkable shows
    // no pressed state.
    if (is_state_key(key)) button->setCheckable(true);
    connect(button, &QAction::triggered, this, [this, button, key](bool checked) {
      if (button->isCheckable()) button->setChecked(!checked);  // the command draws the state
      run_toolbar_key(key);
    });
    toolbarButtons_[key] = button;
  }
  set_pressed(QStringLiteral("past"), false);
  // The button is created and registered but kept out of sight. The result is used without a null
  // test, so "past" has to stay in kToolbarLayout.
  toolbar_button(QStringLiteral("past"))->setVisible(false);
  set_pressed(QStringLiteral("sdown"), true);
  // isHidden tells whether the tree itself was hidden explicitly. isVisible would also be false
  // while the window is not yet on screen, and the button would then start unpressed.
  set_pressed(QStringLiteral("folder"), !tree_->isHidden());
}

// Maps a toolbar key to the menu command that does the same work, for example "big" to
// "menu_large" and "etc" to "menu_option". Case is ignored, and an unknown key gives null.
const char* toolbar_Command(const QString& key) {
  static const std::pair<const char*, const char*> commands[] = {
      {"start", "menu_log"},      {"serchw", "menu_kenskau"}, {"clear", "menu_serch_cls"}, {"dsp", "menu_dsp"},
      {"delall", "menu_del_all"}, {"del", "menu_del_rec"},    {"new", "menu_new_rec"},     {"copy", "menu_copy"},
      {"past", "menu_past"},      {"sdown", "menu_sort_ase"}, {"kdown", "menu_sort_des"},  {"folder", "menu_folder"},
      {"list", "menu_list"},      {"big", "menu_large"},      {"midle", "menu_mid"},       {"small", "menu_small"},
      {"full", "menu_full"},      {"ver", "menu_ver"},        {"home", "menu_saport"},     {"etc", "menu_option"},
  };
  for (const auto& [k, command] : commands) {
    if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return command;
  }
  return nullptr;
}

// Runs the menu command behind a button. The button's own enabled flag comes from kToolbarKeys and
// is separate from the menu item's, so the item is tested here as well. Unknown keys do nothing.
void LogWindow::run_toolbar_key(const QString& key) {
  const char* command = toolbar_Command(key);
  if (command == nullptr) return;
  // A disabled command stays disabled from the toolbar as well.
  if (QAction* item = action(QString::fromLatin1(command)); item != nullptr && !item->isEnabled()) return;
  run_menu_command(QString::fromLatin1(command));
}

// The one place where a command name becomes a method call. Names are compared exactly, and a name
// without a branch falls through to the end with no effect, so a new menu item needs a line here.
void LogWindow::run_menu_command(const QString& name) {
  // During a long run only the names in kLongRunBlockedCommands are dropped; the rest still run.
  // import_Command, import_SourceCommand and export_Command also test for a running job
  // themselves.
  if (long_run_active()) {
    for (const char* blocked : kLongRunBlockedCommands) {
      if (name == QLatin1String(blocked)) return;
    }
  }
  if (name == QLatin1String("menu_new")) return menu_new_Click();
  if (name == QLatin1String("menu_open")) return menu_open_Click();
  // The browser does not close anything itself; it emits the signal and leaves the ending to
  // whoever is connected.
  if (name == QLatin1String("menu_end")) return emit endRequested();
  if (name == QLatin1String("menu_log")) return import_Command();
  if (name == QLatin1String("menu_kenskau")) return menu_kenskau_Click();
  if (name == QLatin1String("menu_serch_cls")) return clear_Search();
  if (name == QLatin1String("menu_dsp")) return list_Command();
  if (name == QLatin1String("menu_log_mbox")) return import_SourceCommand(false);
  if (name == QLatin1String("menu_log_maildir")) return import_SourceCommand(true);
  if (name == QLatin1String("menu_list")) return toggle_DataSheet();
  if (name == QLatin1String("menu_folder")) return toggle_Tree();
  if (name == QLatin1String("menu_font")) return menu_font_Click();
  // The numbers 1, 2 and 3 are positions in the tables of font_change, in the order large, middle,
  // small.
  if (name == QLatin1String("menu_large")) return font_change(1);
  if (name == QLatin1String("menu_mid")) return font_change(2);
  if (name == QLatin1String("menu_small")) return font_change(3);
  if (name == QLatin1String("menu_sort_ase")) return set_SortAscendingCommand();
  if (name == QLatin1String("menu_sort_des")) return set_SortDescendingCommand();
  if (name == QLatin1String("menu_full")) return menu_full_Click();
  if (name == QLatin1String("menu_cnv")) return menu_cnv_Click();
  if (name == QLatin1String("menu_saport")) return menu_saport_Click();
  if (name == QLatin1String("menu_ver")) return menu_ver_Click();
  if (name == QLatin1String("menu_readme")) return menu_readme_Click();
  // The argument selects the mode of the rewrap: 0 for the plain items and 3 for the two whose
  // captions add 空白ｶｯﾄ, both for the single body and for all data.
  if (name == QLatin1String("menu_mojisu")) return rewrap_Body(0);
  if (name == QLatin1String("menu_mojisu_cut")) return rewrap_Body(3);
  if (name == QLatin1String("menu_mojisu_all")) return rewrap_AllData(0);
  if (name == QLatin1String("menu_mojisu_all_cut")) return rewrap_AllData(3);
  if (name == QLatin1String("menu_new_rec")) return menu_new_rec_Click();
  if (name == QLatin1String("menu_del_rec")) return menu_del_rec_Click();
  if (name == QLatin1String("menu_del_all")) return menu_del_all_Click();
  if (name == QLatin1String("menu_copy")) return menu_copy_Click();
  if (name == QLatin1String("menu_past")) return menu_past_Click();
  if (name == QLatin1String("menu_date")) return menu_date_Click();
  if (name == QLatin1String("popup_move")) return menu_pop_mov_Click();
  if (name == QLatin1String("popup_copy")) return menu_pop_cpy_Click();
  if (name == QLatin1String("popup_del")) return menu_pop_del_Click();
  if (name == QLatin1String("menu_datCOMP")) return compact_Command(0);
  if (name == QLatin1String("menu_datRECOV")) return compact_Command(1);
  if (name == QLatin1String("menu_option")) return menu_option_Click();
  if (name == QLatin1String("menu_export_mbox")) return export_Command(false);
  if (name == QLatin1String("menu_export_eml")) return export_Command(true);
  if (name == QLatin1String("menu_att_save")) return save_AllAttachments();
  if (name == QLatin1String("menu_original")) return menu_original_Click();
  // The remaining commands come with the windows of their own; their items stay disabled.
}

// ---- View commands.

void LogWindow::toggle_Tree() {
  // The handlers have already undone Qt's toggle, so the mark still shows the state before the
  // click and its opposite is the new state.
  const bool on = !action(QStringLiteral("menu_folder"))->isChecked();
  settings_.treeDSP = on ? 1 : 0;
  set_pressed(QStringLiteral("folder"), on);
  set_checked(QStringLiteral("menu_folder"), on);
  tree_->setVisible(on);
  // The width left for the body depends on whether the tree is visible, so the layout runs after
  // setVisible.
  layout_controls();
}

void LogWindow::toggle_DataSheet() {
  // The check mark decides which of the two views is on: checked means that the data sheet is
  // showing and is now exchanged for the body view.
  if (action(QStringLiteral("menu_list"))->isChecked()) {
    set_pressed(QStringLiteral("list"), false);
    set_checked(QStringLiteral("menu_list"), false);
    dataSheet_->hide();
    bodyView_->show();
    // The body view takes over the sheet's left edge and keeps its own top.
    bodyView_->move(dataSheet_->x(), bodyView_->y());
    place_AttachmentPanel();
  } else {
    set_pressed(QStringLiteral("list"), true);
    set_checked(QStringLiteral("menu_list"), true);
    bodyView_->hide();
    dataSheet_->show();
    place_AttachmentPanel();
    if (const db::RecordSet* view = bound_view()) {
      // Held only around setCurrentIndex, to mark this change of row as one made by the program
      // and not by the user.
      syncingSheet_ = true;
      const auto position = view->absolute_position();
      // The position serves directly as the row number, counted from 0. A negative one means there
      // is no row to select, and the sheet's current index is left alone.
      if (position >= 0) dataSheet_->setCurrentIndex(dataSheet_->model()->index(static_cast<int>(position), 0));
      syncingSheet_ = false;
    }
  }
}

// Clears the three size buttons and all four font marks first, so at most one choice is shown
// afterwards. With 0 only the mark of the font dialog is set and the fonts are untouched; 1 to 3
// set a size.
void LogWindow::font_change(int sw) {
  for (const char* key : {"big", "midle", "small"}) set_pressed(QString::fromLatin1(key), false);
  for (const char* item : {"menu_font", "menu_small", "menu_mid", "menu_large"})
    set_checked(QString::fromLatin1(item), false);
  if (sw == 0) {
    set_checked(QStringLiteral("menu_font"), true);
    return;
  }
  // Guards the table lookups below, which use sw - 1. A value outside the range leaves all the
  // marks cleared and the fonts unchanged.
  if (sw < 0 || sw > 3) return;
  static const char* const keys[3] = {"big", "midle", "small"};
  static const char* const items[3] = {"menu_large", "menu_mid", "menu_small"};
  static const int fallback[3] = {14, 11, 9};
  set_pressed(QString::fromLatin1(keys[sw - 1]), true);
  set_checked(QString::fromLatin1(items[sw - 1]), true);
  // A stored size of 0 counts as not set. Example: sw = 2 with fontSizes_[1] = 0 gives
  // fallback[1], 11 points; with fontSizes_[1] = 12 it gives 12.
  const int size = fontSizes_[sw - 1] != 0 ? fontSizes_[sw - 1] : fallback[sw - 1];
  for (QWidget* widget : {static_cast<QWidget*>(bodyView_), static_cast<QWidget*>(dataSheet_)}) {
    QFont font = widget->font();
    font.setPointSize(size);
    widget->setFont(font);
  }
  // The row height does not follow the font by itself, so it is set again: a font 14 pixels high
  // gives rows of 20. This has to come after setFont, since it measures the sheet's new font.
  dataSheet_->verticalHeader()->setDefaultSectionSize(QFontMetrics(dataSheet_->font()).height() + 6);
}

void LogWindow::menu_font_Click() {
  font_change(0);
  const QFont current = bodyView_->font();
  const std::optional<QFont> chosen = dialogs_.choose_font(current);
  if (!chosen) return;
  for (QWidget* widget : {static_cast<QWidget*>(bodyView_), static_cast<QWidget*>(dataSheet_)}) {
    // Starts from a copy of the widget's own font and changes only family, size, bold and italic,
    // so its other attributes are kept.
    QFont font = widget->font();
    font.setFamily(chosen->family());
    font.setPointSizeF(chosen->pointSizeF());
    font.setBold(chosen->bold());
    font.setItalic(chosen->italic());
    widget->setFont(font);
  }
  dataSheet_->verticalHeader()->setDefaultSectionSize(QFontMetrics(dataSheet_->font()).height() + 6);
}

void LogWindow::menu_full_Click() {
  // Flips between 0 and 1, so the field must hold no other value. The window does not resize
  // itself here; the signal passes the request on.
  fullScreen_ = 1 - fullScreen_;
  set_checked(QStringLiteral("menu_full"), fullScreen_ == 1);
  set_pressed(QStringLiteral("full"), fullScreen_ == 1);
  emit fullScreenRequested(fullScreen_ == 1);
}

// Sets fixed states instead of toggling, so choosing the same direction twice keeps it marked.
// Item and button of the other direction are cleared, as the two exclude each other.
void LogWindow::set_SortAscendingCommand() {
  set_checked(QStringLiteral("menu_sort_ase"), true);
  set_checked(QStringLiteral("menu_sort_des"), false);
  set_pressed(QStringLiteral("sdown"), true);
  set_pressed(QStringLiteral("kdown"), false);
  // 0 stands for ascending and 1 for descending, the same sense in which show_Imported tests
  // sortDescending_.
  set_SortDirection(0);
}

void LogWindow::set_SortDescendingCommand() {
  set_checked(QStringLiteral("menu_sort_des"), true);
  set_checked(QStringLiteral("menu_sort_ase"), false);
  set_pressed(QStringLiteral("kdown"), true);
  set_pressed(QStringLiteral("sdown"), false);
  set_SortDirection(1);
}

// Without selected rows no menu appears. The position is in screen coordinates, as popup()
// expects, and popup() returns at once; the chosen item arrives later through its triggered
// signal.
void LogWindow::sheet_RightButtonReleased(const QPoint& global_pos) {
  if (dataSheet_->selected_rows().empty()) return;
  popup_menu(QStringLiteral("popup"))->popup(global_pos);
}

}  // namespace kel::ui
