#ifndef QUENZIL_DESKTOP_CORRECTIONS_VIEW_H_
#define QUENZIL_DESKTOP_CORRECTIONS_VIEW_H_

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/addin.h"
#include "host/maildir/maildir_host.h"
#include "host/object_model.h"
#include "store/state.h"

class QAction;
class QLabel;
class QMimeData;
class QTimer;

namespace qz {
class Connect;
}

namespace qz::desktop {

class DesktopSession;
class ExplorerModel;
class ExplorerWindow;

// The user's corrections of the filter in the mail window, over the Maildir
// host and its journal of moves:
//
//   - Junk and Not Junk on the selected messages (the window's commands of
//     that name: its toolbar, the Message menu, the keys J and Shift+J, the
//     message list's context menu): taught to the learner and moved, each
//     one operation;
//   - Undo (Ctrl+Z, Edit menu): the last operation's moves put back and
//     what it taught forgotten;
//   - messages dragged from the list onto a folder of the tree move there
//     as one operation; onto the junk folder that is a Junk correction, out
//     of the junk folder into a mail folder (not the trash) a Not Junk one;
//   - what other mail programs move into or out of the junk folder is
//     learned while the window is open (every kLearnIntervalMs, and once at
//     start for moves made while nothing ran);
//   - after Clean Folder, Ban Sender and Allow Sender (the add-in's
//     buttons), the status bar says how many messages were judged and
//     moved, with a link that shows them.
//
// The messages a correction moves into the Inbox are the user's, not new
// mail: the add-in does not judge them again. Each says what it did in
// status(). Without a Maildir host (the in-memory
// demo) there is no journal: the commands are there but disabled. Nothing
// runs while the add-in is not loaded, while one of its handlers waits in a
// yield (the window is busy) or while a modal window is open.
class CorrectionsView : public QObject {
 public:
  // How often the junk folder is looked at for other programs' moves.
  static constexpr int kLearnIntervalMs = 2000;
  // How soon the look at start is tried again while the add-in is busy.
  static constexpr int kStartRetryMs = 100;
  // The type of the data a drag of messages carries: their files.
  static constexpr const char* kMimeType = "application/x-quenzil-message-files";

  // `host` may be null. The view belongs to `window`.
  CorrectionsView(ExplorerWindow& window, ExplorerModel& model, host::maildir::MaildirHost* host);
  ~CorrectionsView() override;

  // Wraps the filter add-in's registration (ConnectRegistration) so that the
  // view reaches the add-in's state while it is loaded, and what the add-in
  // teaches during an operation is journalled with that operation.
  host::AddInRegistration Track(host::AddInRegistration registration);

  // Junk (`junk`) or Not Junk on `items`, as the window's commands of that
  // name run it (ExplorerWindow::set_mark): taught and moved as one
  // operation.
  void Mark(bool junk, const std::vector<host::Ref<host::Item>>& items);
  // Undoes the last operation not undone yet.
  void Undo();
  // The drag data of the messages selected in the window; null when none.
  std::unique_ptr<QMimeData> SelectedMimeData();
  // Whether `data` may be dropped on `target`: it names messages of the
  // stores, not all of them in `target` already. (The tree takes drops only
  // on mail folders, never on a store's own line.)
  bool CanDrop(const QMimeData& data, const host::Ref<host::MAPIFolder>& target);
  // Moves the messages `data` names into `target`; false when nothing could
  // be dropped there.
  bool Drop(const QMimeData& data, const host::Ref<host::MAPIFolder>& target);
  // Learns what other programs moved into or out of the junk folder since
  // the last look; returns how many messages were learned.
  int LearnMovesOfOtherPrograms();
  // Runs `click` (a click on the add-in's button `caption`) and, for Clean
  // Folder, Ban Sender and Allow Sender, sums up what it judged and moved.
  void SummarizeClick(const std::string& caption, const std::function<void()>& click);
  // Shows the folder and messages the last summary links to.
  void ShowSummarized();

  // The filter add-in's state while it runs with a junk folder; null
  // otherwise.
  AddinState* filter_state();

  QAction* undo_action() const { return undo_; }
  QLabel* status() const { return status_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether a correction may run now; says why not in the status bar.
  bool Ready();
  bool Busy();
  void LearnAtStart();
  void BuildActions();
  void Say(const QString& html);
  std::vector<host::Ref<host::Item>> ItemsOf(const QMimeData& data);
  // CanDrop for the messages a drag names, found already.
  bool CanDropItems(const std::vector<host::Ref<host::Item>>& items,
                    const host::Ref<host::MAPIFolder>& target);
  bool SameFolder(const host::Ref<host::MAPIFolder>& a, const host::Ref<host::MAPIFolder>& b);
  host::Ref<host::MAPIFolder> TargetAt(const QPoint& pos);
  bool DragFilter(QEvent* event);
  bool DropFilter(QEvent* event);
  void StartDrag();

  ExplorerWindow& window_;
  ExplorerModel& model_;
  host::maildir::MaildirHost* host_;
  // The loaded add-in, cleared when the host releases it.
  std::shared_ptr<Connect*> connect_;
  QAction* undo_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* learn_ = nullptr;
  bool acting_ = false;  // a correction is under way (its yields run events)
  // The last summary's folder and messages, for its "Show" link.
  host::Ref<host::MAPIFolder> summarized_folder_;
  std::vector<host::Ref<host::Item>> summarized_items_;
  // The widgets whose events the view watches.
  QObject* list_viewport_ = nullptr;
  QObject* tree_viewport_ = nullptr;
  // A press on the message list that may start a drag.
  bool press_armed_ = false;
  bool press_deferred_ = false;  // on a selected line: the selection stays for the drag
  QPoint press_pos_;
  // The messages of the drag over the tree, found as it entered.
  std::vector<host::Ref<host::Item>> dragged_;
};

// Builds the corrections into `session`'s window and registers the filter
// add-in with the session, tracked by the view. `host`: the Maildir host
// behind the session, or null. The view belongs to the window.
CorrectionsView* AddFilterAddIn(DesktopSession& session, host::maildir::MaildirHost* host);

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_CORRECTIONS_VIEW_H_
