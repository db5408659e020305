// The user's corrections in the mail window over Maildir folders on disk:
// Junk and Not Junk by key, Undo, dragging messages onto folders, moves
// made by other mail programs, and the summary after a clean.

#include "desktop/corrections_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/desktop_session.h"
#include "desktop/item_list_model.h"
#include "desktop/maildir_desktop_host.h"
#include "desktop/memory_desktop_host.h"
#include "desktop_fixture.h"
#include "engine/verdict.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "qt_app.h"
#include "sample_maildir_fixture.h"
#include "store/data_files.h"
#include "store/learned_phrases.h"
#include "store/settings_keys.h"
#include "support/data_folder.h"
#include "support/temp_folder.h"

namespace qz::desktop {
namespace {

namespace fs = std::filesystem;
using testing::Pump;

constexpr const char* kAgenda = "Meeting agenda for Thursday";  // normal by the phrases below
constexpr const char* kGift = "You have won a free gift!";      // junk by them

class CorrectionsViewTest : public testing::SampleMaildirTest {
 protected:
  void Open() {
    view_ = StartSession();
    window().set_mark_read_delay(-1);
    Pump(100);
    ASSERT_NE(view_->filter_state(), nullptr);
  }
  void Close() {
    session_.reset();
    view_ = nullptr;
    host_ = nullptr;
  }

  AddinState& state() { return *view_->filter_state(); }
  std::string Status() { return view_->status()->text().toStdString(); }
  std::string Junk() { return maildir().FolderDirectory(state().JunkMailFolder); }

  // Shows the folder at `path` in the window.
  void ShowFolder(const char* path) {
    window().folder_view()->setCurrentItem(
        window().FolderItem(maildir().FindFolder(path)->EntryID()));
    Pump(20);
  }
  // Clean Folder on the Inbox, done when `junk` messages are in the junk
  // folder.
  void CleanInbox(int junk) {
    ShowFolder("Inbox");
    QAction* clean = window().ButtonCaptioned("Clean Folder");
    ASSERT_NE(clean, nullptr);
    QTest::mouseClick(window().ToolBarNamed("Quenzil")->widgetForAction(clean), Qt::LeftButton);
    Pump(3000, [&] { return CountIn("Inbox/Junk Mail") == junk; });
    ASSERT_EQ(CountIn("Inbox/Junk Mail"), junk);
  }
  // Shows the folder at `path` and selects its message with `subject` by
  // clicking its line; the message's file.
  std::string SelectMessage(const char* path, const std::string& subject) {
    ShowFolder(path);
    ItemListModel* list = window().item_model();
    for (int row = 0; row < list->rowCount(); ++row) {
      if (list->data(list->index(row, ItemListModel::kSubject), Qt::DisplayRole)
              .toString()
              .toStdString() != subject) {
        continue;
      }
      QTableView* view = window().item_view();
      QRect rect = view->visualRect(list->index(row, ItemListModel::kSubject));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
      host::Ref<host::Item> item =
          maildir().FindFolder(path)->Items()->Item(list->PositionOfRow(row));
      return maildir().ItemPath(item);
    }
    ADD_FAILURE() << "no message \"" << subject << "\" in " << path;
    return "";
  }
  bool JudgedJunk(const std::string& file) {
    return JudgeMail(state(), maildir().ItemForFile(file)->AsMailItem()).junk;
  }
  // The file of the message with `subject` in `folder`; "" when none.
  std::string FileOf(const host::Ref<host::MAPIFolder>& folder, const std::string& subject) {
    host::Ref<host::Items> items = folder->Items();
    for (int32_t i = 1; i <= items->Count(); ++i) {
      if (items->Item(i)->AsMailItem()->Subject() == subject)
        return maildir().ItemPath(items->Item(i));
    }
    return "";
  }
  // Drops `data` on the tree line of the folder at `path`, as the mouse
  // would: the drag enters, moves over the line and is dropped.
  bool DropOn(const QMimeData& data, const char* path) {
    QTreeWidget* tree = window().folder_view();
    QTreeWidgetItem* line = window().FolderItem(maildir().FindFolder(path)->EntryID());
    const QPointF at = tree->visualItemRect(line).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);
    return drop.isAccepted();
  }

  CorrectionsView* view_ = nullptr;
};

TEST_F(CorrectionsViewTest, JunkAndNotJunkByKeyTeachMoveAndCtrlZTakesThemBack) {
  Open();
  const std::string agenda = SelectMessage("Inbox", kAgenda);
  ASSERT_FALSE(agenda.empty());
  ASSERT_FALSE(JudgedJunk(agenda));
  ASSERT_EQ(state().LearnedCount, 0);

  // J: into the junk folder, marked read, learned; the verdict follows.
  QTest::keyClick(window().item_view(), Qt::Key_J);
  EXPECT_EQ(Status(), "Junk: learned 1 message, moved 1 message.");
  EXPECT_FALSE(fs::exists(agenda));
  const std::string junked = FileOf(state().JunkMailFolder, kAgenda);
  ASSERT_FALSE(junked.empty());
  EXPECT_EQ(CountIn("Inbox"), 11);
  EXPECT_GT(state().LearnedCount, 0);
  EXPECT_TRUE(fs::exists(state().DataFolder + std::string(kLearnedPhraseFileName)));
  EXPECT_TRUE(JudgedJunk(junked));

  // Ctrl+Z: back in the Inbox under its old name, and the lesson forgotten.
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "Undid \"Junk\": 1 message put back. Forgot what 1 message had taught.");
  EXPECT_TRUE(fs::exists(agenda));
  EXPECT_EQ(FilesIn(Junk() + "/cur") + FilesIn(Junk() + "/new"), 0);
  EXPECT_EQ(state().LearnedCount, 0);
  EXPECT_FALSE(JudgedJunk(agenda));
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "Nothing to undo.");
}

TEST_F(CorrectionsViewTest, GoneMessagesAreReportedAndChangeNothing) {
  Open();
  // Deleted by another program while selected: Junk finds nothing to do.
  const std::string agenda = SelectMessage("Inbox", kAgenda);
  fs::remove(agenda);
  QTest::keyClick(window().item_view(), Qt::Key_J);
  ASSERT_EQ(CountIn("Inbox"), 11);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(state().LearnedCount, 0);
  EXPECT_EQ(FilesIn(Junk() + "/cur") + FilesIn(Junk() + "/new"), 0);

  // Deleted after it was junked: undo names it. (The window reads the
  // folder again first, as it does every few seconds.)
  window().Refresh();
  SelectMessage("Inbox", "Sunday lunch");
  QTest::keyClick(window().item_view(), Qt::Key_J);
  const std::string junked = FileOf(state().JunkMailFolder, "Sunday lunch");
  const std::string unique = fs::path(junked).filename().string().substr(
      0, fs::path(junked).filename().string().find(':'));
  fs::remove(junked);
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(),
            "Undid \"Junk\": 0 messages put back. Forgot what 1 message had taught. "
            "Not found, left as it is: " +
                unique + ".");
  EXPECT_EQ(state().LearnedCount, 0);
}

TEST_F(CorrectionsViewTest, CleanIsSummedUpAndShiftJPutsAJunkedMessageBackWhereItWasJudged) {
  Open();
  CleanInbox(2);
  EXPECT_EQ(Status(),
            "Clean Folder: 12 messages judged, 2 moved to \"Junk Mail\". <a href=\"show\">Show "
            "them</a>");

  // The link shows the junk folder with the two messages selected.
  Q_EMIT view_->status()->linkActivated("show");
  Pump(20);
  EXPECT_EQ(window().folder_view()->currentItem(),
            window().FolderItem(state().JunkMailFolder->EntryID()));
  EXPECT_EQ(window().item_view()->selectionModel()->selectedRows().size(), 2);

  // Shift+J on one of them: learned as normal, back in the Inbox. (The
  // window is active again once the progress window has gone, as a window
  // manager makes it.)
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  SelectMessage("Inbox/Junk Mail", kGift);
  const int before = state().LearnedCount;
  QTest::keyClick(window().item_view(), Qt::Key_J, Qt::ShiftModifier);
  EXPECT_EQ(Status(), "Not junk: learned 1 message, moved 1 message.");
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 1);
  EXPECT_EQ(CountIn("Inbox"), 11);
  const std::string gift = FileOf(maildir().Inbox(), kGift);
  ASSERT_FALSE(gift.empty());
  EXPECT_GT(state().LearnedCount, before);
  EXPECT_FALSE(JudgedJunk(gift));

  // Undo takes back the Not Junk only; a second one the clean.
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "Undid \"Not Junk\": 1 message put back. Forgot what 1 message had taught.");
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 2);
  EXPECT_EQ(state().LearnedCount, before);
  view_->undo_action()->trigger();  // the Edit menu's entry
  EXPECT_EQ(Status(), "Undid \"Clean Folder\": 2 messages put back.");
  EXPECT_EQ(CountIn("Inbox"), 12);
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 0);
}

TEST_F(CorrectionsViewTest, BanAndAllowSenderAreSummedUpAndUndoneWithWhatTheyTaught) {
  Open();
  SaveQzSetting(settings_, keys::kShowDialog, "1");  // no confirmation
  SaveQzSetting(settings_, keys::kMoveBanned, "1");
  SaveQzSetting(settings_, keys::kMoveAllowed, "1");
  auto click = [&](const char* caption) {
    QAction* button = window().ButtonCaptioned(caption);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(window().ToolBarNamed("Quenzil")->widgetForAction(button), Qt::LeftButton);
    Pump(20);
  };

  SelectMessage("Inbox", kAgenda);
  click("Ban Sender");
  EXPECT_EQ(Status(),
            "Ban Sender: 1 message moved to \"Junk Mail\". <a href=\"show\">Show them</a>");
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 1);
  EXPECT_GT(state().LearnedCount, 0);
  // The lesson is taken back with the move.
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(),
            "Undid \"Ban Sender\": 1 message put back. Forgot what 1 message had taught.");
  EXPECT_EQ(CountIn("Inbox"), 12);
  EXPECT_EQ(state().LearnedCount, 0);

  SelectMessage("Inbox", kAgenda);
  click("Ban Sender");
  SelectMessage("Inbox/Junk Mail", kAgenda);
  click("Allow Sender");
  EXPECT_EQ(Status(), "Allow Sender: 1 message moved to \"Inbox\". <a href=\"show\">Show them</a>");
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 0);
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(),
            "Undid \"Allow Sender\": 1 message put back. Forgot what 1 message had taught.");
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 1);

  // Nothing moved: said so, with nothing to show.
  SaveQzSetting(settings_, keys::kMoveBanned, "0");
  SelectMessage("Inbox", "Sunday lunch");
  click("Ban Sender");
  EXPECT_EQ(Status(), "Ban Sender: no message moved.");
}

TEST_F(CorrectionsViewTest, DroppingMessagesOnAFolderMovesThemAndCorrectsAtTheJunkFolder) {
  Open();
  // Into the junk folder: a Junk correction.
  const std::string agenda = SelectMessage("Inbox", kAgenda);
  std::unique_ptr<QMimeData> data = view_->SelectedMimeData();
  ASSERT_NE(data, nullptr);
  // Not onto the folder the message is in, nor onto the store's own line.
  EXPECT_FALSE(DropOn(*data, "Inbox"));
  EXPECT_FALSE(DropOn(*data, "Demo Mail"));
  EXPECT_TRUE(fs::exists(agenda));
  ASSERT_TRUE(DropOn(*data, "Inbox/Junk Mail"));
  EXPECT_EQ(Status(), "Moved 1 message to \"Junk Mail\", learned 1 message as junk.");
  EXPECT_FALSE(fs::exists(agenda));
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), 1);
  EXPECT_GT(state().LearnedCount, 0);
  const std::string junked = FileOf(state().JunkMailFolder, kAgenda);
  EXPECT_TRUE(JudgedJunk(junked));
  // The data names files: once they moved, it names nothing.
  EXPECT_FALSE(DropOn(*data, "Sent Items"));

  // Out of it into the trash: moved, but that says nothing about the mail.
  const int learned = state().LearnedCount;
  SelectMessage("Inbox/Junk Mail", kAgenda);
  ASSERT_TRUE(DropOn(*view_->SelectedMimeData(), "Deleted Items"));
  EXPECT_EQ(Status(), "Moved 1 message to \"Deleted Items\".");
  EXPECT_EQ(state().LearnedCount, learned);

  // Undo puts it back into the junk folder; the drop before is next.
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(), "Undid \"Move Messages\": 1 message put back.");
  QTest::keyClick(window().item_view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Status(),
            "Undid \"Move Messages\": 1 message put back. Forgot what 1 message had taught.");
  EXPECT_TRUE(fs::exists(agenda));
  EXPECT_EQ(state().LearnedCount, 0);

  // Out of the junk folder into a mail folder: a Not Junk correction,
  // though it goes elsewhere than where it was judged.
  CleanInbox(2);
  SelectMessage("Inbox/Junk Mail", kGift);
  ASSERT_TRUE(DropOn(*view_->SelectedMimeData(), "Sent Items"));
  EXPECT_EQ(Status(), "Moved 1 message to \"Sent Items\", learned 1 message as not junk.");
  EXPECT_EQ(CountIn("Sent Items"), 1);
  EXPECT_FALSE(JudgedJunk(FileOf(maildir().FindFolder("Sent Items"), kGift)));
}

TEST_F(CorrectionsViewTest, APressOnOneOfSeveralSelectedLinesKeepsThemForADrag) {
  Open();
  QTableView* list = window().item_view();
  list->selectionModel()->select(
      QItemSelection(list->model()->index(0, 0),
                     list->model()->index(2, ItemListModel::kColumnCount - 1)),
      QItemSelectionModel::ClearAndSelect);
  ASSERT_EQ(list->selectionModel()->selectedRows().size(), 3);
  const QPoint on_second =
      list->visualRect(list->model()->index(1, ItemListModel::kSubject)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, on_second);
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
  std::unique_ptr<QMimeData> data = view_->SelectedMimeData();
  ASSERT_NE(data, nullptr);
  // Released without a drag: that line alone, as a click chooses it.
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, on_second);
  QModelIndexList rows = list->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].row(), 1);
}

TEST_F(CorrectionsViewTest, MovesOfAnotherMailProgramAreLearnedOnceWhileOpenAndAtTheNextStart) {
  Open();
  // The filter's own move into the junk folder is no one's correction.
  SelectMessage("Inbox", "Sunday lunch");
  QTest::keyClick(window().item_view(), Qt::Key_J);
  const int own = state().LearnedCount;
  ASSERT_GT(own, 0);
  EXPECT_EQ(view_->LearnMovesOfOtherPrograms(), 0);

  // Another program moves a message into it: a plain rename into cur/.
  const std::string agenda = FileOf(maildir().Inbox(), kAgenda);
  const std::string junked = Junk() + "/cur/" + fs::path(agenda).filename().string();
  fs::rename(agenda, junked);
  Pump(3 * CorrectionsView::kLearnIntervalMs, [&] { return state().LearnedCount > own; });
  EXPECT_EQ(Status(), "Learned what another mail program moved: 1 message as junk.");
  EXPECT_TRUE(JudgedJunk(junked));
  const int learned = state().LearnedCount;
  EXPECT_EQ(view_->LearnMovesOfOtherPrograms(), 0);  // once
  Pump(CorrectionsView::kLearnIntervalMs + 200);
  EXPECT_EQ(state().LearnedCount, learned);

  // Moved back out of it while nothing of ours ran: learned at the start.
  Close();
  fs::rename(junked, root_ + "/cur/" + fs::path(agenda).filename().string());
  Open();
  Pump(1000, [&] { return !Status().empty(); });
  EXPECT_EQ(Status(), "Learned what another mail program moved: 1 message as not junk.");
  EXPECT_FALSE(JudgedJunk(FileOf(maildir().Inbox(), kAgenda)));
}

TEST(CorrectionsViewMemoryTest, WithoutMailOnDiskTheCorrectionsAreDisabledAndHarmless) {
  test::TempFolder temp;
  testing::DesktopDataFolder data;
  MemorySettingsStore settings;
  RecordingShell shell;
  DesktopSession::Options options;
  options.settings = &settings;
  options.shell = &shell;
  options.addin_folder = temp.File("quenzil") + "/";
  options.shipped_data_folder = data.folder();
  DesktopSession session(std::make_unique<MemoryDesktopHost>(), options);
  CorrectionsView* view = AddFilterAddIn(session, nullptr);
  session.Start();
  Pump(50);
  for (QAction* action :
       {session.window().junk_action(), session.window().not_junk_action(), view->undo_action()}) {
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  }
  session.window().item_view()->selectRow(0);
  QTest::keyClick(session.window().item_view(), Qt::Key_J);
  session.window().MarkSelected(true);
  view->Undo();
  EXPECT_EQ(view->LearnMovesOfOtherPrograms(), 0);
  EXPECT_EQ(view->SelectedMimeData(), nullptr);
  EXPECT_EQ(view->status()->text().toStdString(), "");
  // The add-in's own buttons work as before.
  QAction* clean = session.window().ButtonCaptioned("Clean Folder");
  ASSERT_NE(clean, nullptr);
  clean->trigger();
  Pump(50);
  testing::CloseAllModals();
}

}  // namespace
}  // namespace qz::desktop
