#ifndef QUENZIL_DESKTOP_EXPLORER_WINDOW_H_
#define QUENZIL_DESKTOP_EXPLORER_WINDOW_H_

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/explorer_model.h"
#include "host/events.h"
#include "platform/ui.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;

namespace qz::desktop {

class CommandBarsView;
class ItemListModel;

// The host mail client's main window over an ExplorerModel: the folder tree
// of the stores on the left, the item list of the folder shown (sender,
// subject, date when the host keeps one; unread bold; several items can be
// selected), a preview of the current message and a "Why?" page beside it,
// and the host's command bars docked at the top.
//
// What the user does goes to the host through the model: choosing a folder
// shows it (FolderSwitch), selecting items sets the explorer's Selection,
// a button click is routed by the host (the add-in's Click handlers run),
// closing the window raises Close and then on_closed. After each of these,
// and whenever a folder's ItemAdd or the model's OnChanged fires (coalesced
// into one refresh at the next turn of the event loop), the window reads the
// host again: folders, bars and buttons, the list (keeping the selection the
// host keeps) and the preview. A failure that escapes the add-in is shown in
// an OK box.
class ExplorerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Text explaining the verdict on the item at `position` of `folder`; empty
  // when there is nothing to say.
  using Explainer =
      std::function<std::string(const host::Ref<host::MAPIFolder>& folder, int32_t position)>;

  ExplorerWindow(ExplorerModel& model, Ui& ui, QWidget* parent = nullptr);
  ~ExplorerWindow() override;

  // Reads everything from the host again now.
  void Refresh();
  // Refreshes once at the next turn of the event loop, however often called
  // before that, and no sooner than kRefreshSpacingMs after the last one
  // (kCoveredRefreshSpacingMs while a modal window is up).
  void RefreshSoon();
  // Fills the "Why?" page (which stays hidden without an explainer).
  void set_explainer(Explainer explainer);

  // A message shown alone in the preview this long (milliseconds) is marked
  // read, as mail clients do; negative: never.
  void set_mark_read_delay(int ms) { mark_read_delay_ms_ = ms; }

  // Called after the window closed and the host was told.
  std::function<void()> on_closed;
  // Runs each click on an add-in's button: `click` routes it to the host
  // (failures shown). Unset: the click alone. Lets a caller watch what the
  // add-in's operation does.
  std::function<void(const std::string& caption, const std::function<void()>& click)> around_click;
  // True while a handler of the add-in is waiting inside a yield (the
  // host's message loop is being run from within add-in code). Closing then
  // would pull the add-in away under that handler, so a close asked for
  // meanwhile (close box, signal) is put off until it has returned.
  std::function<bool()> busy;
  // Called when a close is put off, so that no new work starts meanwhile.
  std::function<void()> on_close_put_off;

  // Keeps the window's size and splitter positions in the INI file `path`
  // (read now; written as they change). Empty: nothing is kept.
  void set_state_file(const std::string& path);

  // The user's commands, as the window's toolbar and keys run them.
  //
  // Moves the selected items into the store's trash folder ("Trash",
  // made when missing); in the trash folder itself, removes them for good
  // after asking.
  void DeleteSelected();
  // Checks for new mail and reads the host again.
  void CheckMail();
  // Junk (`junk`) or Not Junk on the selected messages, through `mark`.
  void MarkSelected(bool junk);
  // The items of the host's selection in the folder shown (their positions
  // in `positions` when given); none without a folder.
  // Throws the host's Failure when an item cannot be had.
  std::vector<host::Ref<host::Item>> SelectedItems(std::vector<int32_t>* positions = nullptr);

  // Teaches the filter that `items` are junk or not and moves them where
  // that says (and tells the user itself). Unset (no filter loaded), the
  // Junk and Not Junk commands are greyed out.
  using Mark = std::function<void(bool junk, const std::vector<host::Ref<host::Item>>& items)>;
  void set_mark(Mark mark);

  // The parts, for tests and screenshots.
  QTreeWidget* folder_view() const { return folders_; }
  QTableView* item_view() const { return items_; }
  ItemListModel* item_model() const { return list_; }
  QTextBrowser* preview() const { return preview_; }
  QTextBrowser* why() const { return why_; }
  QTabWidget* reading_pane() const { return reading_; }
  QLabel* message_header() const { return header_; }
  QToolBar* ToolBarNamed(std::string_view name) const;
  // The window's own toolbar (Delete, Check Mail), beside the add-ins'.
  QToolBar* mail_toolbar() const { return mail_bar_; }
  QAction* delete_action() const { return delete_; }
  QAction* check_mail_action() const { return check_mail_; }
  QAction* junk_action() const { return junk_; }
  QAction* not_junk_action() const { return not_junk_; }
  // The toolbar action of the first button captioned `caption`, or null.
  QAction* ButtonCaptioned(std::string_view caption) const;
  // The tree line of the folder with this entry id, or null.
  QTreeWidgetItem* FolderItem(std::string_view entry_id) const;
  // The folder a tree line shows, or null.
  const FolderNode* FolderNodeOf(const QTreeWidgetItem* item) const;
  // The "Message" menu, for commands on the selected messages.
  QMenu* message_menu() const { return message_menu_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildLayout();
  void BuildCommands();
  // Fits the window into the screen's available area.
  void FitToScreen();
  // Writes the size and splitter positions to the state file; Soon within
  // half a second, once the window has stopped changing.
  void SaveState();
  void SaveStateSoon();
  // Tries close() again in a moment (once, however often asked meanwhile).
  void CloseSoon();
  host::Ref<host::MAPIFolder> TrashFolder();
  void RefreshFolders();
  void RefreshList();
  void RefreshReading();
  void FolderChosen(QTreeWidgetItem* item);
  void SelectionChanged();
  void ClickControl(const host::Ref<host::CommandBarControl>& control);
  // Runs a user action against the host; a failure is shown, never thrown.
  void Guarded(std::string_view operation, const std::function<void()>& action);
  host::Ref<host::MAPIFolder> CurrentFolder();
  int CurrentRow() const;

  ExplorerModel& model_;
  Ui& ui_;
  Explainer explainer_;
  CommandBarsView* bars_ = nullptr;
  QTreeWidget* folders_ = nullptr;
  QTableView* items_ = nullptr;
  ItemListModel* list_ = nullptr;
  QTabWidget* reading_ = nullptr;
  QLabel* header_ = nullptr;
  QTextBrowser* preview_ = nullptr;
  QTextBrowser* why_ = nullptr;
  QLabel* status_ = nullptr;
  QToolBar* mail_bar_ = nullptr;
  QAction* delete_ = nullptr;
  QAction* check_mail_ = nullptr;
  QMenu* message_menu_ = nullptr;
  QAction* junk_ = nullptr;
  QAction* not_junk_ = nullptr;
  Mark mark_;
  QSplitter* main_split_ = nullptr;
  QSplitter* reading_split_ = nullptr;
  std::string state_file_;
  QTimer* save_state_ = nullptr;

  // The tree as last drawn: entry id, name and unread count per line, in
  // tree order, to redraw it only when it changed.
  std::vector<std::string> folder_signature_;
  std::vector<FolderNode> folder_nodes_;  // flattened, index in item data
  std::vector<host::Subscription> item_add_;
  std::string shown_entry_id_;
  bool refresh_pending_ = false;
  // Refreshes asked for by events come this far apart at least.
  static constexpr qint64 kRefreshSpacingMs = 500;
  // While a modal window (the progress of a clean) covers the window, the
  // list only shows how far the run has come: every refresh then costs the
  // run a pass over the folder's keys and rows, for little to see.
  static constexpr qint64 kCoveredRefreshSpacingMs = 2000;
  QElapsedTimer last_refresh_;
  int quick_refreshes_ = 0;  // asked for in a row, each soon after the last
  bool updating_ = false;    // the window itself is changing tree or selection
  bool closed_ = false;
  // A close put off while busy is tried again until it is done: new mail
  // is held from then on, so the window must not stay open.
  bool close_wanted_ = false;
  bool close_retry_pending_ = false;
  int mark_read_delay_ms_ = 1500;
  QTimer* mark_read_ = nullptr;
  host::Ref<host::MailItem> previewed_;  // the message the timer will mark
  std::string previewed_key_;            // folder, line and subject of it
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_EXPLORER_WINDOW_H_
