// The browser's side of the data files: the tree and its popup menus, the open-data panel, new
// and deleted data files, opening by path, the recent-file menu, the caption and the shut-down.

#include <QAction>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidgetItem>
#include <algorithm>
#include <tuple>
#include <utility>

#include "app/recent_files.h"
#include "app/store/settings_store.h"
#include "datafiles/data_files.h"
#include "jcode/ignore_case.h"
#include "ui/browser/data_file_session.h"
#include "ui/browser/data_tree.h"
#include "ui/browser/log_window.h"
#include "ui/browser/open_data_panel.h"
#include "ui/browser/wait_cursor.h"

namespace kel::ui {

namespace {

// Where a tree node keeps its entry.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kRootRole = Qt::UserRole + 2;
constexpr int kOutsideRole = Qt::UserRole + 3;

datafiles::TreeEntry entry_of(const QTreeWidgetItem* item) {
  datafiles::TreeEntry entry;
  entry.text = item->text(0).toStdU16String();
  entry.path = item->data(0, kPathRole).toString().toStdU16String();
  entry.is_root = item->data(0, kRootRole).toBool();
  entry.outside = item->data(0, kOutsideRole).toBool();
  return entry;
}

QTreeWidgetItem* make_node(const datafiles::TreeEntry& entry) {
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdU16String(entry.text)});
  item->setData(0, kPathRole, QString::fromStdU16String(entry.path));
  item->setData(0, kRootRole, entry.is_root);
  item->setData(0, kOutsideRole, entry.outside);
  item->setIcon(0, QIcon(entry.is_root ? QStringLiteral(":/icons/lt.png") : QStringLiteral(":/icons/text.png")));
  return item;
}

// Every node in tree order: the root, then its children.
std::vector<QTreeWidgetItem*> nodes_of(const QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> nodes;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    nodes.push_back(top);
    for (int c = 0; c < top->childCount(); ++c) nodes.push_back(top->child(c));
  }
  return nodes;
}

// Replaces the tree's nodes by `entries` (each root followed by its files), nothing selected.
void fill_tree(QTreeWidget* tree, const std::vector<datafiles::TreeEntry>& entries) {
  tree->clear();
  QTreeWidgetItem* root = nullptr;
  for (const datafiles::TreeEntry& entry : entries) {
    if (entry.is_root || root == nullptr) {
      root = make_node(entry);
      tree->addTopLevelItem(root);
      root->setExpanded(true);
    } else {
      root->addChild(make_node(entry));
    }
  }
  if (root != nullptr && root->childCount() > 0) tree->scrollToItem(root->child(root->childCount() - 1));
}

// The nodes listed for an open file from outside the data folder.
bool has_outside_nodes(const QTreeWidget* tree) {
  return std::ranges::any_of(nodes_of(tree),
                             [](const QTreeWidgetItem* node) { return node->data(0, kOutsideRole).toBool(); });
}

}  // namespace

// ---- Opening and closing.

void LogWindow::open_StartFile() {
  WaitCursor wait;  // opening reads the file's keyset
  session_->files.open_StartFile();
  emit captionChanged(QString::fromStdU16String(session_->files.caption()));
  update_RecentMenu();
}

bool LogWindow::open_DataFile(const std::u16string& path) {
  // The data-file layer reports success as 0. The caption is sent out after a failure as well,
  // since the attempt may have changed it.
  const bool ok = session_->files.open_DataFile(path) == 0;
  emit captionChanged(QString::fromStdU16String(session_->files.caption()));
  return ok;
}

void LogWindow::close_DataFile() {
  // Has to come before the close, while the view is still bound.
  if (bound_view() != nullptr) validate();
  session_->files.close_DataFile();
}

void LogWindow::dbopen(const std::u16string& fname) {
  if (long_run_active()) return;  // the run works on the open file
  if (bound_view() != nullptr && ends_with_IgnoringCase(fname, u".mdb")) validate();
  bool opened = false;
  {
    WaitCursor wait;
    opened = session_->files.dbopen(fname);
  }
  emit captionChanged(QString::fromStdU16String(session_->files.caption()));
  update_RecentMenu();
  select_TreeNode();  // also after a failure: the clicked node is not left highlighted
  if (!opened) return;
  treeCurrent_ = 1;
  activate();
}

void LogWindow::recent_Click(int index) {
  if (index < 1 || index > kRecentUsed || long_run_active()) return;
  RecentFiles& recent = settings_.recentFiles;
  // Kept so that a failed opening can restore the previous choice.
  const int saved = recent.currentRecent;
  check_RecentItem(recent, index);
  close_DataFile();
  // Read after check_RecentItem has handled the clicked entry, and copied because
  // remove_RecentFile needs the path while it changes the list.
  const std::u16string path = recent[recent.currentRecent];
  bool opened = false;
  {
    WaitCursor wait;
    opened = open_DataFile(path);
  }
  if (!opened) {
    remove_RecentFile(recent, path);
    recent.currentRecent = static_cast<std::int16_t>(saved);
    // Menu items count from 1 but currentRecent counts from 0: a saved value of 2 is item 3.
    check_RecentItem(recent, saved + 1);
  } else {
    treeCurrent_ = 1;
    activate();
  }
  update_RecentMenu();
  select_TreeNode();
}

void LogWindow::update_RecentMenu() {
  const auto items = show_RecentMenu(settings_.recentFiles, settings_.DataHld, display_.numbers[kHistoryCount]);
  // Entry 0 is skipped; from 1 on, the actions and the computed items share one index.
  for (int i = 1; i < kRecentMenuEntries; ++i) {
    QAction* entry = recentActions_[i];
    entry->setText(QString::fromStdU16String(items[i].caption));
    entry->setVisible(items[i].visible);
    entry->setChecked(items[i].checked);
  }
}

void LogWindow::query_unload() {
  if (bound_view() != nullptr) validate();
  // The order matters: the list is rearranged before save_Settings, so the new order is what gets
  // stored, and the file is closed last.
  move_CurrentRecentToTop(settings_.recentFiles);
  save_Settings(home_, settings_, display_);
  close_DataFile();
}

// ---- The tree.

void LogWindow::rebuild_Tree() {
  fill_tree(tree_, session_->files.TreeView());
  select_TreeNode();
}

int LogWindow::select_TreeNode() {
  auto open_node = [this] {
    const std::vector<QTreeWidgetItem*> nodes = nodes_of(tree_);
    std::vector<datafiles::TreeEntry> entries;
    entries.reserve(nodes.size());
    for (const QTreeWidgetItem* node : nodes) entries.push_back(entry_of(node));
    const int index = session_->files.select_TreeNode(entries);
    return std::pair{index, index >= 1 && index <= static_cast<int>(nodes.size()) ? nodes[index - 1] : nullptr};
  };
  auto [index, node] = open_node();
  const bool outside_stale = has_outside_nodes(tree_) && (node == nullptr || !node->data(0, kOutsideRole).toBool());
  if ((node == nullptr && session_->is_open()) || outside_stale) {
    // The open file came after the tree was built (opened by path, from the recent list or made by
    // a conversion; from elsewhere it is listed under its own folder), or the file from elsewhere
    // that the tree lists is no longer open: the tree is listed again.
    fill_tree(tree_, session_->files.TreeView());
    std::tie(index, node) = open_node();
  }
  // The highlighted node is always the open file's: none when no file is open.
  if (node != nullptr) {
    tree_->setCurrentItem(node);
  } else {
    tree_->clearSelection();
    tree_->setCurrentItem(nullptr);
  }
  return index;
}

void LogWindow::node_Click(QTreeWidgetItem* node, Qt::MouseButton /*button*/) {
  if (node == nullptr || tree_->topLevelItemCount() == 0) return;
  const QTreeWidgetItem* root = tree_->topLevelItem(0);
  // The folder of a file from elsewhere is no data folder: its node opens nothing, and the open
  // file stays the highlighted node.
  if (node != root && node->data(0, kRootRole).toBool()) {
    select_TreeNode();
    return;
  }
  const bool is_root =
      node == root || equal_IgnoringCase(node->text(0).toStdU16String(), root->text(0).toStdU16String());
  if (!is_root) {
    if (treeRightButton_) {
      popup_menu(QStringLiteral("menu_pop2"))->popup(QCursor::pos());
      return;
    }
    tree_->setCurrentItem(node);
    // The node's own file: on Linux a name such as "A.MDB" differs from "A.mdb".
    std::u16string path = node->data(0, kPathRole).toString().toStdU16String();
    if (path.empty()) path = settings_.DataHld + node->text(0).toStdU16String() + u".mdb";
    dbopen(path);
    return;
  }
  if (treeRightButton_) {
    popup_menu(QStringLiteral("menu_pop3"))->popup(QCursor::pos());
    treeRightButton_ = false;
  }
}

// ---- Commands.

void LogWindow::menu_open_Click() {
  if (long_run_active()) return;
  // Set on each opening, so the panel follows the current DataHld.
  openPanel_->set_folder(QString::fromStdU16String(settings_.DataHld));
  openPanel_->show();
  openPanel_->raise();
  openPanel_->file_list()->setFocus();
}

void LogWindow::openPanel_Open() {
  if (long_run_active()) return;
  const QString root = tree_->topLevelItemCount() > 0 ? tree_->topLevelItem(0)->text(0) : QString();
  const QString chosen = openPanel_->chosen_file();
  openPanel_->hide();
  // No file chosen: nothing to open (the folder alone is no data file).
  if (!chosen.isEmpty()) dbopen((root + chosen).toStdU16String());
}

void LogWindow::menu_new_Click() {
  if (long_run_active()) return;
  const std::optional<std::u16string> created = session_->files.new_DataFile();
  if (!created) return;
  if (tree_->topLevelItemCount() == 0) rebuild_Tree();
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  if (root == nullptr) return;
  datafiles::TreeEntry entry;
  std::u16string name = *created;
  // Derives the node's text from the path: "/data/abc.mdb" loses its folder here and its last four
  // units below, leaving "abc". The full path is kept in entry.path.
  if (const auto slash = name.find_last_of(u'/'); slash != std::u16string::npos) name.erase(0, slash + 1);
  if (name.size() >= 4) name.erase(name.size() - 4);
  entry.text = name;
  entry.path = *created;
  QTreeWidgetItem* node = make_node(entry);
  root->addChild(node);
  // node_Click ignores its button argument and goes by this flag; left set, it would show the
  // popup menu instead of opening the new file.
  treeRightButton_ = false;
  node_Click(node, Qt::LeftButton);
}

void LogWindow::delete_SelectedDataFile() {
  if (long_run_active()) return;
  const std::vector<QTreeWidgetItem*> nodes = nodes_of(tree_);
  QTreeWidgetItem* chosen = nullptr;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    if (nodes[i]->isSelected()) {
      chosen = nodes[i];
      break;
    }
  }
  if (chosen == nullptr) return;
  if (!session_->files.delete_DataFile(entry_of(chosen))) return;
  delete chosen;
  const std::u16string open_name = seldata();
  for (QTreeWidgetItem* node : nodes_of(tree_)) {
    if (equal_IgnoringCase(node->text(0).toStdU16String(), open_name)) {
      tree_->setCurrentItem(node);
      return;
    }
  }
  select_TreeNode();  // the open file lies elsewhere: its own node
}

std::u16string LogWindow::seldata() const { return session_->files.seldata(); }

}  // namespace kel::ui
