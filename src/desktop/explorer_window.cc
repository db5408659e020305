/*
 * Shows a host's folders, items and messages in a Qt window and passes the user's actions back to
 * the host through ExplorerModel. The host owns the current folder and the selection: an action
 * goes to the model inside Guarded, then the views are read again from the host. Host events come
 * in through RefreshSoon, which gathers them into one Refresh of the command bars, the folder tree
 * and the list. While these views are being filled, updating_ is set, so that their own signals
 * are not taken for user input and sent back. Once closed_ is set, refreshes do nothing.
 */
#include "desktop/explorer_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <set>

#include "desktop/command_bars_view.h"
#include "desktop/icons.h"
#include "desktop/item_list_model.h"
#include "platform/failure.h"
#include "platform/steps.h"
#include "platform/text.h"

namespace qz::desktop {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Each tree line stores its index into folder_nodes_ under this role, so the lines and that vector
// must change together.
constexpr int kFolderIndexRole = Qt::UserRole;
// How soon a close put off while an add-in handler was busy is tried again.
constexpr int kCloseRetryMs = 50;

QString FolderText(const FolderNode& node) {
  QString text = Q(node.name);
  // Both 0 and -1 (not counted) show the bare name, while 3 unread gives "Inbox (3)".
  if (node.unread > 0) text += QStringLiteral(" (%1)").arg(node.unread);
  return text;
}

}  // namespace

// The order matters: BuildCommands adds actions to the list that BuildLayout creates, and the
// closing Refresh fills the bars, the tree, the list and the status line, so all of them must
// exist by then.
ExplorerWindow::ExplorerWindow(ExplorerModel& model, Ui& ui, QWidget* parent)
    : QMainWindow(parent), model_(model), ui_(ui) {
  setObjectName("ExplorerWindow");
  setWindowIcon(AppIcon());
  resize(1024, 680);
  mark_read_ = new QTimer(this);
  mark_read_->setSingleShot(true);
  connect(mark_read_, &QTimer::timeout, this, [this] {
    // A local reference keeps the message in hand even if previewed_ is replaced while the host
    // calls run.
    host::Ref<host::MailItem> mail = previewed_;
    if (closed_ || mail.IsNothing()) return;
    try {
      // Checked first, so a message already read is not written again and causes no refresh.
      if (mail->UnRead()) {
        mail->SetUnRead(false);
        RefreshSoon();
      }
    } catch (const Failure&) {
      // The message moved or cannot be changed: it keeps its state.
    }
  });
  bars_ = new CommandBarsView(
      *this, [this](const host::Ref<host::CommandBarControl>& c) { ClickControl(c); });
  BuildLayout();
  BuildCommands();
  FitToScreen();
  // Goes through RefreshSoon rather than Refresh, so the host finishes its own change before the
  // window reads it again.
  model_.OnChanged([this] { RefreshSoon(); });
  Refresh();
}

ExplorerWindow::~ExplorerWindow() = default;

void ExplorerWindow::BuildLayout() {
  folders_ = new QTreeWidget;
  folders_->setObjectName("Folders");
  folders_->setHeaderLabel("Folders");
  folders_->setHeaderHidden(true);
  folders_->setUniformRowHeights(true);
  connect(folders_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item, QTreeWidgetItem*) { FolderChosen(item); });

  list_ = new ItemListModel(model_, this);
  items_ = new QTableView;
  items_->setObjectName("Items");
  // setModel gives the view a new selection model, so the connections to selectionModel() below
  // have to come after it.
  items_->setModel(list_);
  items_->setSelectionBehavior(QAbstractItemView::SelectRows);
  items_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  items_->setShowGrid(false);
  items_->setAlternatingRowColors(true);
  items_->setWordWrap(false);
  items_->verticalHeader()->hide();
  // Fixed line heights keep a 50,000-line list as quick as a short one.
  items_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  items_->verticalHeader()->setDefaultSectionSize(items_->fontMetrics().height() + 6);
  items_->horizontalHeader()->setHighlightSections(false);
  items_->horizontalHeader()->setSectionResizeMode(ItemListModel::kSubject, QHeaderView::Stretch);
  items_->setColumnWidth(ItemListModel::kFrom, 240);
  items_->setColumnWidth(ItemListModel::kDate, 150);
  items_->setColumnHidden(ItemListModel::kDate, !model_.KeepsDates());
  // Newest first by date; without dates, the folder's own order until a
  // column header is clicked.
  items_->horizontalHeader()->setSortIndicatorShown(true);
  // Section -1 means no sort column. The indicator is set before sorting is enabled because
  // enabling it sorts at once by the indicator's column.
  items_->horizontalHeader()->setSortIndicator(model_.KeepsDates() ? ItemListModel::kDate : -1,
                                               Qt::DescendingOrder);
  items_->setSortingEnabled(true);
  list_->sort(items_->horizontalHeader()->sortIndicatorSection(),
              items_->horizontalHeader()->sortIndicatorOrder());
  // A changed selection is sent to the host. A changed current row concerns the reading pane
  // alone, so it is connected separately below.
  connect(items_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionChanged(); });
  connect(items_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { RefreshReading(); });

  auto* preview_page = new QWidget;
  auto* preview_layout = new QVBoxLayout(preview_page);
  preview_layout->setContentsMargins(6, 6, 6, 6);
  header_ = new QLabel;
  header_->setObjectName("MessageHeader");
  // Rich text is for the bold labels; the values put in must be escaped, as RefreshReading does.
  header_->setTextFormat(Qt::RichText);
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header_->setWordWrap(false);
  preview_ = new QTextBrowser;
  preview_->setObjectName("Preview");
  preview_->setOpenLinks(false);
  preview_layout->addWidget(header_);
  preview_layout->addWidget(preview_, 1);
  why_ = new QTextBrowser;
  why_->setObjectName("Why");
  why_->setOpenLinks(false);
  why_->setLineWrapMode(QTextEdit::NoWrap);
  // The explanation is a table in columns of blanks.
  why_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  reading_ = new QTabWidget;
  reading_->setObjectName("ReadingPane");
  reading_->addTab(preview_page, "Preview");
  reading_->addTab(why_, "Why?");
  // The tab at index 1 stays hidden until set_explainer supplies a function.
  reading_->setTabVisible(1, false);
  // The explanation is worked out just while its tab is on show, so switching tabs has to fill the
  // pane again.
  connect(reading_, &QTabWidget::currentChanged, this, [this] { RefreshReading(); });

  auto* right = reading_split_ = new QSplitter(Qt::Vertical);
  right->addWidget(items_);
  right->addWidget(reading_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  auto* main = main_split_ = new QSplitter(Qt::Horizontal);
  main->addWidget(folders_);
  main->addWidget(right);
  main->setStretchFactor(1, 1);
  main->setSizes({230, 790});
  setCentralWidget(main);
  status_ = new QLabel;
  statusBar()->addWidget(status_, 1);
  items_->setFocus();
}

// Each command is one QAction shared by the tool bar, the menus and the list's context menu, so
// enabling or disabling it once changes it in all these places.
void ExplorerWindow::BuildCommands() {
  delete_ = new QAction(QStringLiteral("&Delete"), this);
  delete_->setObjectName("Delete");
  delete_->setShortcut(QKeySequence::Delete);
  delete_->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  delete_->setToolTip(QStringLiteral("Move the selected messages to the Trash (Delete)"));
  connect(delete_, &QAction::triggered, this, [this] { DeleteSelected(); });
  check_mail_ = new QAction(QStringLiteral("Check &Mail"), this);
  check_mail_->setObjectName("CheckMail");
  check_mail_->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
  check_mail_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  check_mail_->setToolTip(QStringLiteral("Check for new mail (F5, Ctrl+R)"));
  connect(check_mail_, &QAction::triggered, this, [this] { CheckMail(); });
  auto* quit = new QAction(QStringLiteral("&Quit"), this);
  quit->setObjectName("Quit");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(quit, &QAction::triggered, this, [this] { close(); });

  junk_ = new QAction(QStringLiteral("&Junk"), this);
  junk_->setObjectName("Junk");
  junk_->setShortcut(QKeySequence(Qt::Key_J));
  junk_->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  junk_->setToolTip(QStringLiteral("The selected messages are junk: learn it and move them (J)"));
  connect(junk_, &QAction::triggered, this, [this] { MarkSelected(true); });
  not_junk_ = new QAction(QStringLiteral("&Not Junk"), this);
  not_junk_->setObjectName("NotJunk");
  not_junk_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_J));
  not_junk_->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  not_junk_->setToolTip(
      QStringLiteral("The selected messages are not junk: learn it and move them back (Shift+J)"));
  connect(not_junk_, &QAction::triggered, this, [this] { MarkSelected(false); });
  // Both stay off until set_mark supplies the function that does the work.
  junk_->setEnabled(false);
  not_junk_->setEnabled(false);

  // The window's own bar: the add-ins' bars (command_bars_view.h) stay
  // apart and as the add-ins made them.
  mail_bar_ = new QToolBar(QStringLiteral("Mail"), this);
  mail_bar_->setObjectName("MailToolbar");
  mail_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  mail_bar_->addAction(check_mail_);
  mail_bar_->addAction(delete_);
  mail_bar_->addSeparator();
  mail_bar_->addAction(junk_);
  mail_bar_->addAction(not_junk_);
  addToolBar(Qt::TopToolBarArea, mail_bar_);
  // The break goes in front of mail_bar_, so the bar starts a new line of the tool bar area.
  insertToolBarBreak(mail_bar_);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(check_mail_);
  file->addSeparator();
  file->addAction(quit);
  message_menu_ = menuBar()->addMenu(QStringLiteral("&Message"));
  message_menu_->addAction(delete_);
  message_menu_->addSeparator();
  message_menu_->addAction(junk_);
  message_menu_->addAction(not_junk_);
  // The same commands on a right click in the list.
  items_->setContextMenuPolicy(Qt::ActionsContextMenu);
  items_->addAction(delete_);
  items_->addAction(junk_);
  items_->addAction(not_junk_);
}

// An empty function is allowed: it turns both junk commands off again.
void ExplorerWindow::set_mark(Mark mark) {
  mark_ = std::move(mark);
  junk_->setEnabled(mark_ != nullptr);
  not_junk_->setEnabled(mark_ != nullptr);
}

void ExplorerWindow::MarkSelected(bool junk) {
  if (!mark_) return;
  Guarded(junk ? "Junk" : "Not Junk", [&] {
    std::vector<host::Ref<host::Item>> chosen = SelectedItems();
    if (!chosen.empty()) mark_(junk, chosen);
  });
  // Stands outside the guarded step because marking may have moved items, and the list and
  // selection have to be read again from the host.
  Refresh();
}

// Fetches references to all the selected items before the caller changes anything, since removing
// or moving one item shifts the positions after it. `positions` is left as it was when nothing is
// selected. Host failures are not caught here, so callers run it inside Guarded.
std::vector<host::Ref<host::Item>> ExplorerWindow::SelectedItems(std::vector<int32_t>* positions) {
  std::vector<host::Ref<host::Item>> chosen;
  host::Ref<host::MAPIFolder> folder = CurrentFolder();
  if (!folder) return chosen;
  std::vector<int32_t> selected = model_.SelectedPositions();
  if (selected.empty()) return chosen;
  host::Ref<host::Items> items = folder->Items();
  for (int32_t p : selected) chosen.push_back(items->Item(p));
  if (positions != nullptr) *positions = std::move(selected);
  return chosen;
}

// Shrinks the window to the screen's free area and moves it if it would stick out. With 1024x600
// free, the default 1024x680 becomes 984x560 if the layout's minimum allows it, and with the
// 40-pixel allowance the frame then just fills the area.
void ExplorerWindow::FitToScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Room for the window manager's frame around the window.
  constexpr int kFrame = 40;
  QSize size = this->size().boundedTo(QSize(area.width() - kFrame, area.height() - kFrame));
  // The layout's minimum size wins over the frame allowance, but never exceeds the free area
  // itself.
  size = size.expandedTo(minimumSizeHint().boundedTo(area.size()));
  resize(size);
  QRect frame(pos(), size + QSize(kFrame, kFrame));
  if (!area.contains(frame)) {
    // The max keeps the top left corner on the screen when the frame is larger than the area.
    move(area.left() + std::max(0, (area.width() - frame.width()) / 2),
         area.top() + std::max(0, (area.height() - frame.height()) / 2));
  }
}

// Restores sizes first and connects the splitters afterwards, so restoring does not itself
// schedule a write. An empty path returns early without creating the timer, and without the timer
// SaveStateSoon does nothing.
void ExplorerWindow::set_state_file(const std::string& path) {
  state_file_ = path;
  if (state_file_.empty()) return;
  QSettings state(QString::fromStdString(state_file_), QSettings::IniFormat);
  if (state.contains("window/size")) resize(state.value("window/size").toSize());
  if (state.contains("window/folders"))
    main_split_->restoreState(state.value("window/folders").toByteArray());
  if (state.contains("window/reading")) {
    reading_split_->restoreState(state.value("window/reading").toByteArray());
  }
  // The saved size may come from a larger screen than the present one.
  FitToScreen();
  // A second call reuses the timer, so the splitters are not connected twice.
  if (save_state_ == nullptr) {
    save_state_ = new QTimer(this);
    save_state_->setSingleShot(true);
    save_state_->setInterval(500);
    connect(save_state_, &QTimer::timeout, this, [this] { SaveState(); });
    connect(main_split_, &QSplitter::splitterMoved, this, [this] { SaveStateSoon(); });
    connect(reading_split_, &QSplitter::splitterMoved, this, [this] { SaveStateSoon(); });
  }
}

void ExplorerWindow::SaveState() {
  QSettings out(QString::fromStdString(state_file_), QSettings::IniFormat);
  out.setValue("window/size", size());
  out.setValue("window/folders", main_split_->saveState());
  out.setValue("window/reading", reading_split_->saveState());
}

void ExplorerWindow::SaveStateSoon() {
  // Starting a running timer restarts it, so a long drag ends in one write, 500 ms after its last
  // movement.
  if (save_state_ != nullptr) save_state_->start();
}

void ExplorerWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Sizes set before the window is shown, by the constructor or by restoring, are not the user's
  // and are not saved.
  if (isVisible()) SaveStateSoon();
}

// Finds the trash of the store that the shown folder belongs to, so messages stay in their own
// store. It climbs from the shown line to its top-level parent and looks among that folder's
// direct children, ignoring case. If the shown folder has no line in the tree, the session's first
// top-level folder is used. A missing trash folder is created, so call this just when something is
// to be deleted.
host::Ref<host::MAPIFolder> ExplorerWindow::TrashFolder() {
  // The store of the folder shown: the top line of the tree it sits under.
  QTreeWidgetItem* line = FolderItem(shown_entry_id_);
  while (line != nullptr && line->parent() != nullptr) line = line->parent();
  const FolderNode* top = FolderNodeOf(line);
  host::Ref<host::MAPIFolder> store =
      top != nullptr ? top->folder : model_.application()->Session()->Folders()->Item(1);
  host::Ref<host::Folders> folders = store->Folders();
  for (int32_t i = 1; i <= folders->Count(); ++i) {
    host::Ref<host::MAPIFolder> folder = folders->Item(i);
    if (LowerCase(folder->Name()) == "trash") return folder;
  }
  return folders->Add("Trash");
}

// Moves the selection to the trash, or, when the trash itself is the folder shown, removes it for
// good after asking.
void ExplorerWindow::DeleteSelected() {
  Guarded("Delete", [&] {
    std::vector<int32_t> positions;
    std::vector<host::Ref<host::Item>> chosen = SelectedItems(&positions);
    if (chosen.empty()) return;
    host::Ref<host::MAPIFolder> folder = CurrentFolder();
    host::Ref<host::Items> items = folder->Items();
    host::Ref<host::MAPIFolder> trash = TrashFolder();
    // Compares ids, since two references to the same folder need not be the same object.
    if (trash->EntryID() == folder->EntryID()) {
      if (ui_.MsgBox("Delete the selected messages for good?", MsgBoxButtons::kYesNo,
                     kProductName) != MsgBoxResult::kYes) {
        return;
      }
      // From the last, so that the positions before it stay.
      for (auto it = positions.rbegin(); it != positions.rend(); ++it) items->Remove(*it);
      return;
    }
    // Works on the item references taken beforehand, so it does not matter that positions shift
    // with each move.
    for (const host::Ref<host::Item>& item : chosen) item->Move(trash);
  });
  Refresh();
}

void ExplorerWindow::CheckMail() {
  Guarded("Check Mail", [this] { model_.CheckMail(); });
  Refresh();
}

void ExplorerWindow::set_explainer(Explainer explainer) {
  explainer_ = std::move(explainer);
  reading_->setTabVisible(1, explainer_ != nullptr);
  // Fills the tab at once if it is the one on show, and otherwise leaves the explanation until the
  // tab is opened.
  RefreshReading();
}

QToolBar* ExplorerWindow::ToolBarNamed(std::string_view name) const {
  return bars_->ToolBarNamed(name);
}

QAction* ExplorerWindow::ButtonCaptioned(std::string_view caption) const {
  return bars_->ActionCaptioned(caption);
}

QTreeWidgetItem* ExplorerWindow::FolderItem(std::string_view entry_id) const {
  for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
    const FolderNode* node = FolderNodeOf(*it);
    if (node != nullptr && node->entry_id == entry_id) return *it;
  }
  return nullptr;
}

// The pointer goes into folder_nodes_, so it holds until RefreshFolders replaces that vector; do
// not keep it across a refresh. Null for a null item or an index out of range.
const FolderNode* ExplorerWindow::FolderNodeOf(const QTreeWidgetItem* item) const {
  if (item == nullptr) return nullptr;
  const int index = item->data(0, kFolderIndexRole).toInt();
  if (index < 0 || index >= static_cast<int>(folder_nodes_.size())) return nullptr;
  return &folder_nodes_[index];
}

// Callers must expect an empty reference, which stands for no folder or one the host could not
// give.
host::Ref<host::MAPIFolder> ExplorerWindow::CurrentFolder() {
  return OrNothing([&] { return model_.explorer()->CurrentFolder(); });
}

void ExplorerWindow::RefreshSoon() {
  // One waiting refresh covers all the changes that come in before it runs, since it reads the
  // state anew.
  if (refresh_pending_) return;
  refresh_pending_ = true;
  // A clean moving hundreds of messages a second raises an event for each:
  // past the first two in a row, the list follows a few times a second, in
  // batches. A lone change shows at once. Under a modal window the batches
  // are larger; the window refreshes when the run is over (ClickControl).
  const bool covered = QApplication::activeModalWidget() != nullptr;
  const qint64 spacing = covered ? kCoveredRefreshSpacingMs : kRefreshSpacingMs;
  // Before the first refresh there is no time to measure, so the full spacing is assumed and the
  // change counts as a lone one.
  const qint64 since = last_refresh_.isValid() ? last_refresh_.elapsed() : spacing;
  // Counts requests that come too soon after the last refresh, and a quiet spell sets it back to
  // 0. The first and second request of a burst give 0 and 1 and do not wait. The third gives 2 and
  // waits for the rest of the spacing: with a spacing of 300 ms and 100 ms gone, that is 200 ms.
  quick_refreshes_ = since < spacing ? quick_refreshes_ + 1 : 0;
  const int wait =
      quick_refreshes_ < 2 ? 0 : static_cast<int>(std::max<qint64>(0, spacing - since));
  // Even a wait of 0 goes through the event loop, so the caller's work ends first. Passing `this`
  // as context drops the call if the window is destroyed.
  QTimer::singleShot(wait, this, [this] {
    refresh_pending_ = false;
    if (!closed_) Refresh();
  });
}

void ExplorerWindow::Refresh() {
  if (closed_) return;
  last_refresh_.start();
  bars_->Sync(OrNothing([&] { return model_.explorer()->CommandBars(); }));
  RefreshFolders();
  RefreshList();
}

// Rebuilds the tree lines just when the folders themselves changed, and otherwise updates texts
// and fonts in place, so that the scroll position and the open branches are not disturbed by a new
// unread count.
void ExplorerWindow::RefreshFolders() {
  std::vector<int> depths;
  std::vector<FolderNode> flat = FlatFolderTree(model_.FolderTree(), &depths);
  std::vector<std::string> signature;
  for (size_t i = 0; i < flat.size(); ++i) {
    // Depth, id and name, as in "1|ID7|Inbox". The unread count is left out on purpose, because it
    // changes often and needs no new lines.
    signature.push_back(std::to_string(depths[i]) + "|" + flat[i].entry_id + "|" + flat[i].name);
  }
  const host::Ref<host::MAPIFolder> current = CurrentFolder();
  const std::string current_id = OrNothing([&] { return current ? current->EntryID() : ""; });

  // Clearing the tree and setting the current line raise currentItemChanged, which FolderChosen
  // would otherwise take for the user choosing a folder.
  updating_ = true;
  if (signature != folder_signature_) {
    std::set<std::string> collapsed;
    for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
      int index = (*it)->data(0, kFolderIndexRole).toInt();
      if (!(*it)->isExpanded() && (*it)->childCount() > 0) {
        // The old lines still hold indexes into the old folder_nodes_, so that vector must not be
        // replaced before this loop is done.
        collapsed.insert(folder_nodes_[index].entry_id);
      }
    }
    folders_->clear();
    // These subscriptions belong to the old set of folders; one for each folder whose items can be
    // read is made again below.
    item_add_.clear();
    std::vector<QTreeWidgetItem*> parents;
    for (size_t i = 0; i < flat.size(); ++i) {
      // `parents` holds the path to the current line. Cutting it to the line's depth leaves the
      // parent last: for depths 0, 1, 1 the third line cuts [top, first child] back to [top] and
      // becomes the second child of top. This relies on parents coming before their children.
      parents.resize(depths[i]);
      QTreeWidgetItem* item =
          parents.empty() ? new QTreeWidgetItem(folders_) : new QTreeWidgetItem(parents.back());
      item->setData(0, kFolderIndexRole, static_cast<int>(i));
      parents.push_back(item);
      try {
        item_add_.push_back(flat[i].folder->Items()->ItemAdd().Subscribe(
            [this](host::Ref<host::Item>) { RefreshSoon(); }));
      } catch (const Failure&) {
        // A folder whose items cannot be read raises nothing to watch.
      }
    }
    for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
      // Branches are open unless the user had closed them, so a new folder starts open.
      int index = (*it)->data(0, kFolderIndexRole).toInt();
      (*it)->setExpanded(collapsed.count(flat[index].entry_id) == 0);
    }
    folder_signature_ = std::move(signature);
  }
  // Replaced even when the lines stayed, because the unread counts may differ. The order is the
  // same then, so the stored indexes still fit.
  folder_nodes_ = std::move(flat);
  for (QTreeWidgetItemIterator it(folders_); *it; ++it) {
    const FolderNode& node = folder_nodes_[(*it)->data(0, kFolderIndexRole).toInt()];
    (*it)->setText(0, FolderText(node));
    QFont font = (*it)->font(0);
    font.setBold(node.unread > 0);
    (*it)->setFont(0, font);
    if (node.entry_id == current_id && folders_->currentItem() != *it) {
      folders_->setCurrentItem(*it);
    }
  }
  updating_ = false;
}

// Brings the list, the selection, the title, the status line and the reading pane into line with
// the host's current folder.
void ExplorerWindow::RefreshList() {
  host::Ref<host::MAPIFolder> folder = CurrentFolder();
  std::string entry_id;
  std::string name;
  try {
    if (folder) {
      entry_id = folder->EntryID();
      name = folder->Name();
    }
  } catch (const Failure&) {
    folder = nullptr;
  }
  // Changes to the rows and the selection raise selectionChanged; without the flag
  // SelectionChanged would send a half-built selection to the host.
  updating_ = true;
  // Both the id and the folder object must match, otherwise the list starts over with the new
  // folder.
  bool same_folder = entry_id == shown_entry_id_ && list_->folder() == folder;
  if (!same_folder) {
    list_->Reset(folder);
    shown_entry_id_ = entry_id;
  } else if (!list_->Sync()) {
    list_->Invalidate();
  }
  const int32_t count = list_->count();

  // The host keeps the selection; the view shows it.
  std::vector<int> rows;
  for (int32_t position : model_.SelectedPositions()) {
    int row = list_->RowOfPosition(position);
    if (row >= 0) rows.push_back(row);
  }
  // Positions follow the folder's order and rows the list's sorting, so the rows can come in any
  // order. The loop below needs them ascending to find neighbours.
  std::sort(rows.begin(), rows.end());
  QItemSelection selection;
  // Joins neighbouring rows into ranges, so a large selection stays a short list: rows 2, 3, 4, 7
  // become 2-4 and 7-7.
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    selection.select(list_->index(rows[i], 0),
                     list_->index(rows[j], ItemListModel::kColumnCount - 1));
    i = j + 1;
  }
  QItemSelectionModel* sm = items_->selectionModel();
  if (sm->selection() != selection) {
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
  }
  if (!rows.empty() && (!sm->currentIndex().isValid() ||
                        !sm->isRowSelected(sm->currentIndex().row(), QModelIndex()))) {
    // Moves the current row into the selection, as CurrentRow prefers it for the preview. NoUpdate
    // leaves the selection just set as it is.
    sm->setCurrentIndex(list_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
  }
  updating_ = false;

  setWindowTitle(name.empty() ? QStringLiteral("Quenzil") : Q(name) + " - Quenzil");
  int unread = folder ? model_.UnreadCount(folder) : -1;
  QString status = QStringLiteral("%1 items").arg(count);
  if (count == 1) status = QStringLiteral("1 item");
  if (unread > 0) status += QStringLiteral(", %1 unread").arg(unread);
  status_->setText(status);
  // SelectionChanged returned early while updating_ was set, so the pane is brought up to date
  // here.
  RefreshReading();
}

int ExplorerWindow::CurrentRow() const {
  QItemSelectionModel* sm = items_->selectionModel();
  QModelIndex current = sm->currentIndex();
  // The current row can be unselected, for example after Ctrl+click takes it out of the selection;
  // then a selected row is used instead, or -1 when there is none.
  if (current.isValid() && sm->isRowSelected(current.row(), QModelIndex())) return current.row();
  QModelIndexList rows = sm->selectedRows();
  if (rows.isEmpty()) return -1;
  return rows.front().row();
}

void ExplorerWindow::RefreshReading() {
  int row = CurrentRow();
  host::Ref<host::MailItem> shown;
  std::string key;
  const int32_t position = list_->PositionOfRow(row);
  // Just a message selected on its own can be marked read by the timer. With several selected, the
  // preview still shows the current one.
  if (position > 0 && items_->selectionModel()->selectedRows().size() == 1) {
    try {
      host::Ref<host::Item> item = list_->folder()->Items()->Item(position);
      if (item->Kind() == host::ItemKind::kMail) {
        shown = item->AsMailItem();
        // Folder, row and subject together tell messages apart, so two with the same subject on
        // different rows get different keys.
        key = shown_entry_id_ + "\n" + std::to_string(row) + "\n" + shown->Subject();
      }
    } catch (const Failure&) {
      shown = nullptr;
    }
  }
  // The timer runs while one message stays on show; reading the host again
  // for the same message does not start it over.
  if (shown.IsNothing() || key != previewed_key_) {
    mark_read_->stop();
    previewed_ = shown;
    previewed_key_ = key;
    // A negative delay turns marking as read off.
    if (!shown.IsNothing() && mark_read_delay_ms_ >= 0) mark_read_->start(mark_read_delay_ms_);
  }
  if (position <= 0) {
    header_->clear();
    preview_->clear();
    why_->clear();
    return;
  }
  host::Ref<host::MAPIFolder> folder = list_->folder();
  MessageView view = model_.Message(folder, position);
  QString header;
  auto line = [&header](const char* label, const std::string& value) {
    if (value.empty()) return;
    // The label is rich text, so values are escaped: a subject like "a<b" shows as typed instead
    // of being read as a tag. One arg call fills both places, so a "%2" within a value stays as it
    // is.
    header += QStringLiteral("<b>%1</b> %2<br>").arg(label, Q(value).toHtmlEscaped());
  };
  line("From:", view.from);
  line("To:", view.to);
  line("Date:", view.date);
  line("Subject:", view.subject);
  header_->setText(header);
  QString body = Q(view.body);
  if (body.isEmpty() && !view.html_body.empty()) {
    // Shown as text: no scripts, no remote images, no layout tricks.
    body = QTextDocumentFragment::fromHtml(Q(view.html_body)).toPlainText();
  }
  // The note comes first, with a blank line before whatever part of the body could be read.
  if (!view.note.empty()) body = Q(view.note) + (body.isEmpty() ? "" : "\n\n" + body);
  preview_->setPlainText(body);
  // Explaining is left out while its tab is hidden. Here std::exception is caught, not just
  // Failure, so an error in the explainer ends up as text in the pane.
  if (explainer_ && reading_->currentWidget() == why_) {
    std::string text;
    try {
      text = explainer_(folder, position);
    } catch (const std::exception& e) {
      text = std::string("The verdict could not be explained: ") + e.what();
    }
    why_->setPlainText(Q(text));
  }
}

void ExplorerWindow::FolderChosen(QTreeWidgetItem* item) {
  if (updating_ || item == nullptr) return;
  int index = item->data(0, kFolderIndexRole).toInt();
  if (index < 0 || index >= static_cast<int>(folder_nodes_.size())) return;
  // A copy, because a refresh during ShowFolder may replace folder_nodes_ and leave a reference
  // dangling.
  FolderNode node = folder_nodes_[index];
  // Choosing the folder already shown must not raise a second FolderSwitch or empty the selection.
  if (node.entry_id == shown_entry_id_) return;
  Guarded("FolderSwitch", [&] { model_.ShowFolder(node.folder); });
  Refresh();
}

void ExplorerWindow::SelectionChanged() {
  if (updating_) return;
  std::vector<int32_t> positions;
  for (const QModelIndex& index : items_->selectionModel()->selectedRows()) {
    if (int32_t position = list_->PositionOfRow(index.row()); position > 0) {
      positions.push_back(position);
    }
  }
  // Select expects ascending positions, while the rows follow the sorting: with the newest first,
  // rows 0 and 1 may be positions 9 and 8, which go out as 8, 9.
  std::sort(positions.begin(), positions.end());
  Guarded("Selection", [&] { model_.Select(positions); });
  RefreshReading();
}

void ExplorerWindow::ClickControl(const host::Ref<host::CommandBarControl>& control) {
  // Read before the click, since the control may be gone or renamed afterwards.
  const std::string caption = OrNothing([&] { return control->Caption(); }, "Click");
  // Captures by reference, so around_click has to run it before returning and must not keep it for
  // later.
  auto click = [&] { Guarded(caption, [&] { model_.Click(control); }); };
  if (around_click) {
    around_click(caption, click);
  } else {
    click();
  }
  // The click may have closed the window.
  if (!closed_) Refresh();
}

// The common way for user actions to reach the host: runs `action` as a single step, with
// ReportAndContinue given the operation's name to report a failure under.
void ExplorerWindow::Guarded(std::string_view operation, const std::function<void()>& action) {
  Steps{ReportAndContinue(ui_, std::string(operation))}(0, action);
}

void ExplorerWindow::CloseSoon() {
  // Several requests share one timer. Its close() comes back to closeEvent, which may put the
  // close off again, so this repeats until the window can close.
  if (close_retry_pending_) return;
  close_retry_pending_ = true;
  QTimer::singleShot(kCloseRetryMs, this, [this] {
    close_retry_pending_ = false;
    close();
  });
}

void ExplorerWindow::closeEvent(QCloseEvent* event) {
  // A dialog of the add-in is still running its own loop: the window stays
  // until it is done; a close put off before is tried again after it.
  if (QApplication::activeModalWidget() != nullptr && !closed_) {
    event->ignore();
    // A close asked for just while a dialog is up is dropped; one put off earlier, because a
    // handler was busy, keeps being tried.
    if (close_wanted_) CloseSoon();
    return;
  }
  if (!closed_ && busy && busy()) {
    event->ignore();
    close_wanted_ = true;
    if (on_close_put_off) on_close_put_off();
    CloseSoon();
    return;
  }
  event->accept();
  // A further close of a window already closed is accepted, but the Close event and on_closed do
  // not run twice.
  if (closed_) return;
  // A change still waiting to be written is written now, or it is lost.
  if (save_state_ != nullptr && save_state_->isActive()) {
    save_state_->stop();
    SaveState();
  }
  // Runs before closed_ is set, so the host's Close handlers still find the window open. A refresh
  // they ask for through RefreshSoon finds closed_ set when its timer fires and does nothing.
  Guarded("Close", [this] { model_.CloseWindow(); });
  closed_ = true;
  item_add_.clear();
  // Comes last, when the host has been told and the folder subscriptions are dropped.
  if (on_closed) on_closed();
}

}  // namespace qz::desktop
