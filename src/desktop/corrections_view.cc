/*
 * Turns what the user does with messages into training for the filter and reports the result in
 * the status bar. Mark, Drop and SummarizeClick serve the commands, the mouse and the filter's own
 * buttons, Undo reverses the last operation, and a timer picks up moves made by other mail
 * programs. Track wraps the add-in so that filter_state can tell whether it is still there. Entry
 * points that teach check Busy, directly or through Ready, and set acting_ while they work,
 * because the host may yield to the event loop in between.
 */
#include "desktop/corrections_view.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIODevice>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <exception>

#include "addin/connect.h"
#include "desktop/desktop_session.h"
#include "desktop/explorer_model.h"
#include "desktop/explorer_window.h"
#include "engine/engine_state.h"
#include "engine/verdict_observer.h"
#include "host/maildir/folder_names.h"
#include "learning/corrections.h"
#include "learning/teach.h"
#include "platform/failure.h"

namespace qz::desktop {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
// The status label renders rich text, so a folder name such as "A<B" has to be escaped to show as
// it is.
QString Quoted(const std::string& name) {
  return QStringLiteral("\"%1\"").arg(Q(name).toHtmlEscaped());
}
QString Messages(int n) {
  return n == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(n);
}
// Starts each sentence with a space so that it can follow other text: "a" and "b" become " a. b.",
// and an empty list adds nothing.
QString Lines(const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) text += QStringLiteral(" %1.").arg(Q(line).toHtmlEscaped());
  return text;
}

// Keeps the host's operation open for as long as it lives, so that a
// failure cannot leave it open.
class Operation {
 public:
  Operation(host::maildir::MaildirHost& host, std::string_view name) : host_(host) {
    host_.BeginOperation(name);
  }
  ~Operation() { host_.EndOperation(); }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  host::maildir::MaildirHost& host_;
};

// Counts the verdicts of a folder scan.
class JudgedCounter : public VerdictObserver {
 public:
  void OnTotal(float /*total*/, bool /*junk*/) override { ++judged; }
  int judged = 0;
};

// The filter add-in as the host sees it, forwarding every call, with the
// view's pointer to it cleared once the host lets it go.
class TrackedAddIn : public host::IDTExtensibility2 {
 public:
  // The slot is shared with the view, so clearing it stays valid whichever of the two is destroyed
  // first.
  TrackedAddIn(std::unique_ptr<host::IDTExtensibility2> inner, std::shared_ptr<Connect*> slot)
      : inner_(std::move(inner)), slot_(std::move(slot)) {}
  ~TrackedAddIn() override { *slot_ = nullptr; }

  void IDTExtensibility2_OnConnection(host::Ref<host::Application> application,
                                      int32_t connect_mode, host::Custom& custom) override {
    inner_->IDTExtensibility2_OnConnection(std::move(application), connect_mode, custom);
  }
  // The slot is cleared before the call goes on, so filter_state already reports no filter while
  // the add-in shuts itself down.
  void IDTExtensibility2_OnDisconnection(int32_t remove_mode, host::Custom& custom) override {
    *slot_ = nullptr;
    inner_->IDTExtensibility2_OnDisconnection(remove_mode, custom);
  }
  void IDTExtensibility2_OnAddInsUpdate(host::Custom& custom) override {
    inner_->IDTExtensibility2_OnAddInsUpdate(custom);
  }
  void IDTExtensibility2_OnStartupComplete(host::Custom& custom) override {
    inner_->IDTExtensibility2_OnStartupComplete(custom);
  }
  void IDTExtensibility2_OnBeginShutdown(host::Custom& custom) override {
    inner_->IDTExtensibility2_OnBeginShutdown(custom);
  }

 private:
  std::unique_ptr<host::IDTExtensibility2> inner_;
  std::shared_ptr<Connect*> slot_;
};

}  // namespace

// The status label and Undo exist with or without a host. What follows the null check needs one:
// the Junk commands, dragging, click summaries and the learning timer are connected only for
// Maildir mail.
CorrectionsView::CorrectionsView(ExplorerWindow& window, ExplorerModel& model,
                                 host::maildir::MaildirHost* host)
    : QObject(&window),
      window_(window),
      model_(model),
      host_(host),
      connect_(std::make_shared<Connect*>(nullptr)) {
  setObjectName("Corrections");
  BuildActions();
  status_ = new QLabel;
  status_->setObjectName("CorrectionsStatus");
  status_->setTextFormat(Qt::RichText);
  status_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(status_, &QLabel::linkActivated, this, [this] { ShowSummarized(); });
  window_.statusBar()->insertWidget(0, status_);

  if (host_ == nullptr) return;  // Junk and Not Junk stay greyed out
  window_.set_mark(
      [this](bool junk, const std::vector<host::Ref<host::Item>>& items) { Mark(junk, items); });
  list_viewport_ = window_.item_view()->viewport();
  tree_viewport_ = window_.folder_view()->viewport();
  // The views receive mouse and drop events through their viewports, so the filters sit there and
  // not on the views.
  list_viewport_->installEventFilter(this);
  window_.folder_view()->viewport()->setAcceptDrops(true);
  tree_viewport_->installEventFilter(this);
  window_.around_click = [this](const std::string& caption, const std::function<void()>& click) {
    SummarizeClick(caption, click);
  };
  learn_ = new QTimer(this);
  learn_->setInterval(kLearnIntervalMs);
  connect(learn_, &QTimer::timeout, this, [this] { LearnMovesOfOtherPrograms(); });
  learn_->start();
}

CorrectionsView::~CorrectionsView() = default;

void CorrectionsView::BuildActions() {
  // Junk and Not Junk are the window's own commands (toolbar, Message menu,
  // the list's right click, J and Shift+J); the view does what they say
  // (set_mark). Undo is the view's.
  undo_ = new QAction(QStringLiteral("&Undo"), &window_);
  undo_->setObjectName("Undo");
  undo_->setShortcut(QKeySequence::Undo);
  undo_->setIcon(window_.style()->standardIcon(QStyle::SP_ArrowBack));
  undo_->setToolTip(
      QStringLiteral("Put back the messages the last operation moved and forget what it taught "
                     "(Ctrl+Z)"));
  undo_->setEnabled(host_ != nullptr);
  if (host_ == nullptr) undo_->setToolTip(QStringLiteral("Only for mail kept in Maildir folders"));
  connect(undo_, &QAction::triggered, this, [this] { Undo(); });
  window_.addAction(undo_);  // the key works wherever the focus is
  QMenu* message = window_.message_menu();
  QMenu* edit = new QMenu(QStringLiteral("&Edit"), window_.menuBar());
  edit->addAction(undo_);
  window_.menuBar()->insertMenu(message->menuAction(), edit);
}

// Replaces the registration's create function with one that calls the old one, notes the new
// add-in in connect_ and wraps it in TrackedAddIn. The static_cast is unchecked, so only a
// registration that creates a Connect may be passed in.
host::AddInRegistration CorrectionsView::Track(host::AddInRegistration registration) {
  auto make = std::move(registration.create);
  registration.create = [this, make, slot = connect_] {
    std::unique_ptr<host::IDTExtensibility2> addin = make();
    auto* filter = static_cast<Connect*>(addin.get());
    *slot = filter;
    if (host_ != nullptr) {
      host::maildir::MaildirHost* host = host_;
      filter->state().taught_observer = [host](const std::string& key, const std::string& before) {
        host->JournalTaught(key, before);
      };
      // Moves made while nothing of ours ran, once the start-up is done.
      QTimer::singleShot(0, this, [this] { LearnAtStart(); });
    }
    return std::unique_ptr<host::IDTExtensibility2>(
        std::make_unique<TrackedAddIn>(std::move(addin), slot));
  };
  return registration;
}

// Gives the filter's state only while the add-in is connected, not disabled and has a junk folder;
// null otherwise. A pointer from before a click may be stale, which is why SummarizeClick asks
// again.
AddinState* CorrectionsView::filter_state() {
  Connect* filter = *connect_;
  if (filter == nullptr || filter->disable_plugin()) return nullptr;
  AddinState& s = filter->state();
  return s.JunkMailFolder.IsNothing() ? nullptr : &s;
}

// Says why in the status bar when it refuses, except without a host. Mark, Undo and Drop
// dereference filter_state() after a true answer without a null check, so no event processing may
// come between the two.
bool CorrectionsView::Ready() {
  if (host_ == nullptr) return false;
  if (Busy()) {
    Say(QStringLiteral("The filter is busy: try again when it has finished."));
    return false;
  }
  if (filter_state() == nullptr) {
    Say(QStringLiteral("The filter is not running."));
    return false;
  }
  return true;
}

void CorrectionsView::Say(const QString& html) { status_->setText(html); }

// Serves the Junk and Not Junk commands. MarkAsJunk or MarkAsNormal does the teaching and moving,
// asking places for the folder a message is in and the one it came from; the rest turns the
// outcome into a status line.
void CorrectionsView::Mark(bool junk, const std::vector<host::Ref<host::Item>>& items) {
  if (!Ready() || items.empty()) return;
  const QString what = junk ? QStringLiteral("Junk") : QStringLiteral("Not junk");
  AddinState& s = *filter_state();
  host::maildir::MaildirHost& host = *host_;
  const learning::MessagePlaces places{
      [&host](host::Ref<host::Item> item) { return host.FolderOf(item); },
      [&host](host::Ref<host::Item> item) { return host.CameFrom(item); }};
  learning::MarkOutcome outcome;
  QString problem;
  // Makes Busy true, so that the timer or another command started from a yield inside the marking
  // does nothing.
  acting_ = true;
  try {
    // Destroyed in reverse order: moving ends first, while the operation is still open.
    Operation operation(host, junk ? "Junk" : "Not Junk");
    UsersMoves moving(s);
    outcome =
        junk ? learning::MarkAsJunk(s, items, places) : learning::MarkAsNormal(s, items, places);
  } catch (const std::exception& failure) {
    problem = QStringLiteral(" ") + QString::fromUtf8(failure.what()).toHtmlEscaped();
  }
  acting_ = false;
  // With 3 learned, 1 known already and 4 moved this reads "Junk: learned 3 messages (1 known
  // already), moved 4 messages."
  QString text = what + QStringLiteral(": learned ") + Messages(outcome.taught.learned);
  if (outcome.taught.known > 0)
    text += QStringLiteral(" (%1 known already)").arg(outcome.taught.known);
  text += QStringLiteral(", moved ") + Messages(outcome.moved) + QStringLiteral(".");
  if (!learning::LearningEnabled(s)) text += QStringLiteral(" Learning is off.");
  Say(text + problem + Lines(outcome.taught.failed) + Lines(outcome.failed));
}

// Works in two stages that fail separately: putting the messages back, then taking back the
// teaching. A failure of the first ends the undo with a report; a failure of the second is only
// added to the report, since the messages are back by then.
void CorrectionsView::Undo() {
  if (!Ready()) return;
  AddinState& s = *filter_state();
  acting_ = true;
  host::maildir::UndoResult undone;
  QString problem;
  try {
    undone = host_->UndoLastOperation();
  } catch (const std::exception& failure) {
    // This path returns early and so has to reset acting_ itself; left true, Busy would stay true
    // and block later commands.
    acting_ = false;
    Say(QStringLiteral("Nothing could be undone: ") +
        QString::fromUtf8(failure.what()).toHtmlEscaped());
    return;
  }
  try {
    if (!undone.taught.empty()) {
      const int forgotten =
          learning::TakeBack(s, undone.taught, undone.taught_before, undone.restored_items);
      if (forgotten > 0) {
        problem = QStringLiteral(" Forgot what %1 had taught.").arg(Messages(forgotten));
      }
    }
  } catch (const std::exception& failure) {
    problem = QStringLiteral(" What it taught could not be forgotten: ") +
              QString::fromUtf8(failure.what()).toHtmlEscaped();
  }
  acting_ = false;
  if (!undone.found) {
    Say(QStringLiteral("Nothing to undo."));
    return;
  }
  QString text =
      QStringLiteral("Undid %1: %2 put back.").arg(Quoted(undone.name), Messages(undone.restored));
  text += problem;
  if (!undone.missing.empty()) {
    QStringList names;
    for (const std::string& name : undone.missing) names << Q(name).toHtmlEscaped();
    text += QStringLiteral(" Not found, left as it is: ") + names.join(QStringLiteral(", ")) +
            QStringLiteral(".");
  }
  Say(text);
  window_.Refresh();
}

// Describes the selection by file path, which can be written to bytes where object references
// cannot; ItemsOf turns the paths back into messages. A message without a path is left out, and
// null means there is nothing to drag.
std::unique_ptr<QMimeData> CorrectionsView::SelectedMimeData() {
  if (host_ == nullptr) return nullptr;
  QStringList paths;
  // No folder shown, or it went: nothing is selected.
  for (const host::Ref<host::Item>& item : OrNothing([&] { return window_.SelectedItems(); })) {
    const std::string path = host_->ItemPath(item);
    if (!path.empty()) paths << Q(path);
  }
  if (paths.isEmpty()) return nullptr;
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << paths;
  auto data = std::make_unique<QMimeData>();
  data->setData(kMimeType, bytes);
  return data;
}

// Reads what SelectedMimeData wrote: the format must be the same on both sides, a QStringList in a
// QDataStream. Without a host or with another format the result is empty, which CanDropItems then
// refuses.
std::vector<host::Ref<host::Item>> CorrectionsView::ItemsOf(const QMimeData& data) {
  std::vector<host::Ref<host::Item>> items;
  if (host_ == nullptr || !data.hasFormat(kMimeType)) return items;
  QByteArray bytes = data.data(kMimeType);
  QDataStream in(&bytes, QIODevice::ReadOnly);
  QStringList paths;
  in >> paths;
  for (const QString& path : paths) {
    // Only messages of our stores: anything else names nothing.
    host::Ref<host::Item> item = host_->ItemForFile(path.toStdString());
    if (!item.IsNothing()) items.push_back(item);
  }
  return items;
}

// Compares entry IDs, not references, as two references may stand for one folder. A null on either
// side is never a match, so two nulls differ as well.
bool CorrectionsView::SameFolder(const host::Ref<host::MAPIFolder>& a,
                                 const host::Ref<host::MAPIFolder>& b) {
  return OrNothing(
      [&] { return !a.IsNothing() && !b.IsNothing() && a->EntryID() == b->EntryID(); });
}

bool CorrectionsView::CanDrop(const QMimeData& data, const host::Ref<host::MAPIFolder>& target) {
  return CanDropItems(ItemsOf(data), target);
}

// One message from elsewhere is enough: with 3 messages of which 2 are already in the target, the
// drop is allowed and moves the third. An empty list gives false.
bool CorrectionsView::CanDropItems(const std::vector<host::Ref<host::Item>>& items,
                                   const host::Ref<host::MAPIFolder>& target) {
  if (host_ == nullptr || target.IsNothing()) return false;
  for (const host::Ref<host::Item>& item : items) {
    if (!SameFolder(host_->FolderOf(item), target)) return true;
  }
  return false;
}

// Moves the dropped messages and learns from the move where it says something. Returns whether a
// message moved, which DropFilter uses to accept or ignore the event.
bool CorrectionsView::Drop(const QMimeData& data, const host::Ref<host::MAPIFolder>& target) {
  const std::vector<host::Ref<host::Item>> items = ItemsOf(data);
  if (!CanDropItems(items, target) || !Ready()) return false;
  AddinState& s = *filter_state();
  const bool into_junk = SameFolder(target, s.JunkMailFolder);
  // Out of the junk folder into a mail folder says "not junk"; into the
  // trash it says nothing.
  const bool corrects_normal = OrNothing([&] {
    return !into_junk && target->DefaultItemType() == host::kMailItemType &&
           !host::maildir::IsTrashFolderName(target->Name());
  });
  int moved = 0;
  learning::TeachOutcome taught;
  std::vector<std::string> failed;
  QString problem;
  acting_ = true;
  try {
    Operation operation(*host_, "Move Messages");
    UsersMoves moving(s);
    std::vector<host::Ref<host::MailItem>> normal;
    std::vector<host::Ref<host::Item>> junk;
    // Sorted before the first move, because afterwards FolderOf would no longer tell that a
    // message came out of the junk folder.
    for (const host::Ref<host::Item>& item : items) {
      host::Ref<host::MAPIFolder> from = host_->FolderOf(item);
      if (SameFolder(from, target)) continue;
      if (into_junk) {
        junk.push_back(item);
      } else if (corrects_normal && SameFolder(from, s.JunkMailFolder)) {
        try {
          // A message that fails here is not learned but is still handled by the moving loop
          // below.
          normal.push_back(item->AsMailItem());
        } catch (const Failure& failure) {
          failed.push_back("a message could not be learned: " + failure.description());
        }
      }
    }
    if (into_junk) {
      // Exactly a Junk correction: taught, marked read, moved.
      const learning::MessagePlaces places{
          [this](host::Ref<host::Item> item) { return host_->FolderOf(item); },
          [this](host::Ref<host::Item> item) { return host_->CameFrom(item); }};
      learning::MarkOutcome outcome = learning::MarkAsJunk(s, junk, places);
      moved = outcome.moved;
      taught = outcome.taught;
      failed.insert(failed.end(), outcome.failed.begin(), outcome.failed.end());
    } else {
      // Teaches before moving; normal is empty unless mail leaves the junk folder, so moves
      // between other folders teach nothing.
      if (!normal.empty()) taught = learning::Teach(s, normal, learning::Label::kNormal);
      for (const host::Ref<host::Item>& item : items) {
        // Caught per message, so one failed move is reported and the others still go. The count
        // rises only after Move returned.
        try {
          if (SameFolder(host_->FolderOf(item), target)) continue;
          item->Move(target);
          ++moved;
        } catch (const Failure& failure) {
          failed.push_back("a message could not be moved: " + failure.description());
        }
      }
    }
  } catch (const std::exception& failure) {
    problem = QStringLiteral(" ") + QString::fromUtf8(failure.what()).toHtmlEscaped();
  }
  acting_ = false;
  const std::string name = OrNothing([&] { return target->Name(); });
  QString text = QStringLiteral("Moved %1 to %2").arg(Messages(moved), Quoted(name));
  if (taught.learned > 0) {
    text += QStringLiteral(", learned %1 as %2")
                .arg(Messages(taught.learned),
                     into_junk ? QStringLiteral("junk") : QStringLiteral("not junk"));
  }
  Say(text + QStringLiteral(".") + problem + Lines(taught.failed) + Lines(failed));
  window_.Refresh();
  return moved > 0;
}

bool CorrectionsView::Busy() {
  // Inside a handler's yield, or under a box a correction or the add-in
  // shows.
  return acting_ || (window_.busy && window_.busy()) ||
         QApplication::activeModalWidget() != nullptr;
}

// Asks again after kStartRetryMs until the view is idle, then learns once; later rounds come from
// the timer.
void CorrectionsView::LearnAtStart() {
  if (Busy()) {
    // The add-in's start-up may still be yielding: a little later.
    QTimer::singleShot(kStartRetryMs, this, [this] { LearnAtStart(); });
    return;
  }
  LearnMovesOfOtherPrograms();
}

// Finds messages that other programs moved into or out of the junk folder and teaches them.
// Returns how many were learned; while the view is busy or has no filter it returns 0, and the
// next timer tick tries again.
int CorrectionsView::LearnMovesOfOtherPrograms() {
  if (host_ == nullptr || Busy()) return 0;
  AddinState* s = filter_state();
  if (s == nullptr) return 0;
  acting_ = true;
  int as_junk = 0;
  int as_normal = 0;
  std::vector<std::string> failed;
  QString problem;
  try {
    host::maildir::JunkCorrections found = host_->FindJunkCorrections(s->JunkMailFolder);
    // Teaches one group and returns its count; failures of both groups gather in failed, so they
    // end up in one report.
    auto teach = [&](const std::vector<host::Ref<host::Item>>& items, learning::Label label) {
      std::vector<host::Ref<host::MailItem>> mails;
      for (const host::Ref<host::Item>& item : items) {
        try {
          mails.push_back(item->AsMailItem());
        } catch (const Failure&) {
          // Not mail (or gone): nothing to learn from.
        }
      }
      if (mails.empty()) return 0;
      learning::TeachOutcome outcome = learning::Teach(*s, mails, label);
      failed.insert(failed.end(), outcome.failed.begin(), outcome.failed.end());
      return outcome.learned;
    };
    as_junk = teach(found.junk, learning::Label::kJunk);
    as_normal = teach(found.normal, learning::Label::kNormal);
  } catch (const std::exception& failure) {
    problem = QStringLiteral(" What other mail programs moved could not be learned: ") +
              QString::fromUtf8(failure.what()).toHtmlEscaped();
  }
  acting_ = false;
  // A tick that found nothing leaves the status line alone, or it would wipe the report of the
  // user's last action.
  if (as_junk + as_normal == 0 && failed.empty() && problem.isEmpty()) return 0;
  QStringList parts;
  if (as_junk > 0) parts << Messages(as_junk) + QStringLiteral(" as junk");
  if (as_normal > 0) parts << Messages(as_normal) + QStringLiteral(" as not junk");
  QString text;
  if (!parts.isEmpty()) {
    text = QStringLiteral("Learned what another mail program moved: ") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(".");
  }
  Say(text + problem + Lines(failed));
  return as_junk + as_normal;
}

// Wraps a button click to report what it did. The click returns no result, so arrivals are watched
// in the other folders while it runs, and for kCleanFolder the verdicts are counted too. Other
// buttons, or a missing filter, just get their click.
void CorrectionsView::SummarizeClick(const std::string& caption,
                                     const std::function<void()>& click) {
  AddinState* s = filter_state();
  const bool clean = caption == kCleanFolder;
  if (s == nullptr || (!clean && caption != kBanSender && caption != kAllowSender)) {
    click();
    return;
  }
  const host::Ref<host::MAPIFolder> source =
      OrNothing([&] { return model_.explorer()->CurrentFolder(); });
  // Where the messages go: every folder of the tree but the one shown.
  struct Arrivals {
    host::Ref<host::MAPIFolder> folder;
    std::vector<host::Ref<host::Item>> items;
  };
  const std::vector<FolderNode> folders = FlatFolderTree(model_.FolderTree());
  std::vector<Arrivals> arrivals;
  // Needed for more than speed: the handlers keep pointers to items inside this vector, and
  // growing it would move the elements from under them.
  arrivals.reserve(folders.size());
  std::vector<host::Subscription> watching;
  for (const FolderNode& node : folders) {
    const host::Ref<host::MAPIFolder>& folder = node.folder;
    if (SameFolder(folder, source)) continue;
    try {
      // Added before the subscription is tried, so a folder that fails leaves an entry without
      // items, which the search below passes over.
      arrivals.push_back({folder, {}});
      std::vector<host::Ref<host::Item>>* into = &arrivals.back().items;
      watching.push_back(folder->Items()->ItemAdd().Subscribe(
          [into](host::Ref<host::Item> item) { into->push_back(std::move(item)); }));
    } catch (const Failure&) {
      // A folder that cannot be read receives nothing.
    }
  }
  JudgedCounter counter;
  VerdictObserver* observer_before = EngineOf(*s).scan_observer;
  if (clean) EngineOf(*s).scan_observer = &counter;
  click();
  // Ends the subscriptions so that arrivals no longer changes while it is read.
  watching.clear();
  // The add-in may have gone meanwhile (the window closed under the click).
  if (AddinState* still = filter_state(); still == s) EngineOf(*s).scan_observer = observer_before;

  // Picks the folder that received most; on a tie the first in the tree stays, as the test is
  // strict. With 5 arrivals in one folder and 1 in another, the report says 5.
  const Arrivals* most = nullptr;
  for (const Arrivals& a : arrivals) {
    if (!a.items.empty() && (most == nullptr || a.items.size() > most->items.size())) most = &a;
  }
  const int moved = most == nullptr ? 0 : static_cast<int>(most->items.size());
  QString text = Q(caption) + QStringLiteral(": ");
  if (clean) text += Messages(counter.judged) + QStringLiteral(" judged, ");
  if (most == nullptr) {
    text += clean ? QStringLiteral("none moved.") : QStringLiteral("no message moved.");
    summarized_folder_ = nullptr;
    summarized_items_.clear();
  } else {
    const std::string name = OrNothing([&] { return most->folder->Name(); });
    text += QStringLiteral("%1 moved to %2. <a href=\"show\">Show them</a>")
                .arg(clean ? QString::number(moved) : Messages(moved), Quoted(name));
    summarized_folder_ = most->folder;
    summarized_items_ = most->items;
  }
  Say(text);
}

// Follows the link of the last summary: goes to the folder first and selects afterwards, so that
// the selection is made in the folder shown. Messages that have left the folder since then are not
// selected.
void CorrectionsView::ShowSummarized() {
  if (summarized_folder_.IsNothing() || host_ == nullptr) return;
  std::string entry_id;
  try {
    entry_id = summarized_folder_->EntryID();
  } catch (const Failure&) {
    return;
  }
  if (QTreeWidgetItem* line = window_.FolderItem(entry_id)) {
    window_.folder_view()->setCurrentItem(line);  // the window shows the folder
  }
  std::vector<host::Ref<host::Item>> still_there;
  for (const host::Ref<host::Item>& item : summarized_items_) {
    if (SameFolder(host_->FolderOf(item), summarized_folder_)) still_there.push_back(item);
  }
  try {
    host_->SetSelection(still_there);
  } catch (const Failure&) {
    // No explorer (the window is closing): nothing to select.
  }
  window_.Refresh();
}

bool CorrectionsView::eventFilter(QObject* watched, QEvent* event) {
  // Compared, never used: the window may be going (its parts get events
  // while it destroys them).
  if (watched == list_viewport_) return DragFilter(event);
  if (watched == tree_viewport_) return DropFilter(event);
  return false;
}

// The list's own dragging selects lines; here a press on a message and a
// move of the mouse drags the selected messages, as mail programs do. A
// plain press on one of several selected lines keeps the selection until
// the button is released without a drag, so that all of them can be
// dragged.
bool CorrectionsView::DragFilter(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      QTableView* list = window_.item_view();
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Clears what an earlier press may have left, for instance when its release never came here.
      press_armed_ = false;
      press_deferred_ = false;
      if (mouse->button() != Qt::LeftButton) return false;
      const QModelIndex index = list->indexAt(mouse->position().toPoint());
      if (!index.isValid()) return false;
      press_armed_ = true;
      press_pos_ = mouse->position().toPoint();
      if (mouse->modifiers() == Qt::NoModifier &&
          list->selectionModel()->isRowSelected(index.row(), QModelIndex()) &&
          list->selectionModel()->selectedRows().size() > 1) {
        press_deferred_ = true;
        list->setFocus(Qt::MouseFocusReason);
        return true;
      }
      // The list handles this press and selects the line, so a drag that follows carries the new
      // selection.
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!press_armed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      // Measures horizontal plus vertical distance: with a start distance of 10, a move of 6 right
      // and 4 down starts the drag.
      if ((mouse->position().toPoint() - press_pos_).manhattanLength() >=
          QApplication::startDragDistance()) {
        // Cleared before StartDrag, which returns only when the drag is over, so that events
        // arriving meanwhile do not find a press still armed.
        press_armed_ = false;
        press_deferred_ = false;
        StartDrag();
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      press_armed_ = false;
      if (!press_deferred_) return false;
      press_deferred_ = false;
      // A click without a drag: that line alone, as the list does.
      QTableView* list = window_.item_view();
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QModelIndex index = list->indexAt(mouse->position().toPoint());
      if (index.isValid()) {
        list->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      return true;
    }
    default:
      return false;
  }
}

void CorrectionsView::StartDrag() {
  std::unique_ptr<QMimeData> data = SelectedMimeData();
  if (!data) return;
  auto* drag = new QDrag(window_.item_view());
  drag->setMimeData(data.release());
  // Blocks in an event loop of its own until the drag ends; the drop may land in DropFilter and
  // move the messages before this returns.
  drag->exec(Qt::MoveAction);
}

// Gives null for empty space, a store's line and folders that hold no mail, so one null test in
// CanDropItems refuses them.
host::Ref<host::MAPIFolder> CorrectionsView::TargetAt(const QPoint& pos) {
  QTreeWidgetItem* line = window_.folder_view()->itemAt(pos);
  // A store's own line is no folder to drop messages into.
  if (line == nullptr || line->parent() == nullptr) return nullptr;
  const FolderNode* node = window_.FolderNodeOf(line);
  if (node == nullptr || node->item_type != host::kMailItemType) return nullptr;
  return node->folder;
}

// Handles the tree's drag events completely: they are consumed whether accepted or ignored, so the
// tree's own drop handling does not run.
bool CorrectionsView::DropFilter(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!drag->mimeData()->hasFormat(kMimeType)) {
        drag->ignore();
        return true;
      }
      // Entering accepts the drag as such and finds its messages (each look
      // for a file reads the folders again: once, not at every move); each
      // move tells about the folder under the mouse.
      const bool entering = event->type() == QEvent::DragEnter;
      if (entering) dragged_ = ItemsOf(*drag->mimeData());
      host::Ref<host::MAPIFolder> target = TargetAt(drag->position().toPoint());
      // Entering is accepted even over a bad target, because Qt sends no further moves to a widget
      // that ignored the enter event.
      if (entering || CanDropItems(dragged_, target)) {
        drag->setDropAction(Qt::MoveAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      dragged_.clear();
      return true;
    case QEvent::Drop: {
      // Found anew where the drop lands: they may have moved meanwhile.
      dragged_.clear();
      auto* drop = static_cast<QDropEvent*>(event);
      host::Ref<host::MAPIFolder> target = TargetAt(drop->position().toPoint());
      if (Drop(*drop->mimeData(), target)) {
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

// Creates the view first, since the registration passed to the session goes through its Track. The
// window owns the view as its QObject parent, so the caller must not delete the returned pointer.
CorrectionsView* AddFilterAddIn(DesktopSession& session, host::maildir::MaildirHost* host) {
  auto* view = new CorrectionsView(session.window(), session.host().explorer_model(), host);
  session.AddAddIn(
      [view](Services& services) { return view->Track(ConnectRegistration(services)); });
  return view;
}

}  // namespace qz::desktop
