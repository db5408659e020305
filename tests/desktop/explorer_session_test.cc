// The program's window over the in-memory host with a small add-in loaded:
// the toolbar it makes, the folder tree, the item list (lazy, unread bold,
// several items selected), new mail arriving, the "Why?" page and closing.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "desktop/desktop_session.h"
#include "desktop/item_list_model.h"
#include "desktop/memory_desktop_host.h"
#include "desktop_fixture.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "qt_app.h"
#include "store/settings_keys.h"
#include "support/fake_addin.h"

namespace qz::desktop {
namespace {

using host::memory::MailMessage;
using testing::Pump;

// Each test calls Open itself, because host options, settings and data files have to be in place
// before the session starts. The tests then act on the window with real mouse events and compare
// what it shows with the in-memory folders, the explorer object and the add-in's call log.
class ExplorerSessionTest : public ::testing::Test {
 protected:
  void Open(const MemoryDesktopHost::Options& host_options = {}) {
    auto host = std::make_unique<MemoryDesktopHost>(host_options);
    // The raw pointer is taken before the host is moved into the session. It stays usable for as
    // long as session_ lives.
    host_ = host.get();
    DesktopSession::Options options;
    options.settings = &settings_;
    options.shell = &shell_;
    options.addin_folder = addin_folder_.folder();
    session_ = std::make_unique<DesktopSession>(std::move(host), options);
    // log_ is shared between the test and the add-in, so the tests can read the calls in the order
    // they arrived.
    session_->AddAddIn([this](Services&) { return test::FakeAddIn::Registration(log_); });
    session_->Start();
    Pump(50);
  }
  // A dialog left open by a failed test would stay modal and block the clicks of the next one.
  void TearDown() override { testing::CloseAllModals(); }

  ExplorerWindow& window() { return session_->window(); }
  host::memory::MemoryExplorer& explorer() { return *host_->folders().explorer; }

  // Clicks the item list's line `row` (from 0) with `modifiers`.
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // view. The row has to be scrolled into sight first, since the rectangle of a line out of
    // sight has no point that can be clicked.
    QTableView* view = window().item_view();
    QRect rect = view->visualRect(view->model()->index(row, ItemListModel::kSubject));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
  }

  MemorySettingsStore settings_;
  RecordingShell shell_;
  test::TempFolder addin_folder_;
  std::shared_ptr<test::FakeAddIn::Log> log_ = std::make_shared<test::FakeAddIn::Log>();
  // Not owned: it points into session_ and is null until Open has run.
  MemoryDesktopHost* host_ = nullptr;
  // Declared last and so destroyed first, while the settings, shell and log that it was given
  // still exist.
  std::unique_ptr<DesktopSession> session_;
};

TEST_F(ExplorerSessionTest, TheAddInsToolbarIsDrawnAndItsButtonReachesTheAddIn) {
  Open();
  ASSERT_EQ(log_->calls.front(), "OnConnection 1");
  QToolBar* bar = window().ToolBarNamed(test::kFakeBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  QAction* button = window().ButtonCaptioned(test::kFakeButton);
  ASSERT_NE(button, nullptr);
  // Clicking the widget the bar made for the action, rather than triggering the action, also
  // proves that the button is drawn and takes the mouse.
  QWidget* tool = bar->widgetForAction(button);
  ASSERT_NE(tool, nullptr);
  QTest::mouseClick(tool, Qt::LeftButton);
  EXPECT_EQ(log_->calls.back(), "Click");
  testing::SaveScreenshot(window(), "explorer_fake_addin");
}

TEST_F(ExplorerSessionTest, ChoosingAFolderShowsItAndRaisesFolderSwitch) {
  Open();
  // The count is never reset: the first click must bring it to exactly 1 and the second to 2, so a
  // switch raised twice for one click would show.
  int switches = 0;
  host::Subscription sub = explorer().FolderSwitch().Subscribe([&] { ++switches; });
  const auto& f = host_->folders();
  QTreeWidgetItem* contacts = window().FolderItem(f.contacts->EntryID());
  ASSERT_NE(contacts, nullptr);
  QTreeWidget* tree = window().folder_view();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(contacts).center());
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(explorer().current_folder()->EntryID(), f.contacts->EntryID());
  EXPECT_EQ(window().item_model()->count(), f.contacts->Items()->Count());
  EXPECT_EQ(window().windowTitle().toStdString(), "Contacts - Quenzil");
  // Back to the Inbox.
  QTreeWidgetItem* inbox = window().FolderItem(f.inbox->EntryID());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(inbox).center());
  EXPECT_EQ(switches, 2);
  EXPECT_EQ(explorer().current_folder()->EntryID(), f.inbox->EntryID());
}

TEST_F(ExplorerSessionTest, SelectedLinesAreTheExplorersSelectionAndUnreadIsBold) {
  Open();
  const auto& inbox = host_->folders().inbox;
  ASSERT_GE(inbox->Items()->Count(), 4);
  // The list's lines are the folder's items, unread ones in bold.
  inbox->items()[1]->SetUnRead(false);
  // The flag was changed on the item itself, behind the window's back, so the list is made to read
  // the folder again before its fonts are checked.
  window().Refresh();
  ItemListModel* list = window().item_model();
  // Asks the model for the font, as the view does when it draws the line.
  auto bold = [list](int row) {
    return list->data(list->index(row, ItemListModel::kSubject), Qt::FontRole)
        .value<QFont>()
        .bold();
  };
  EXPECT_TRUE(bold(0));
  EXPECT_FALSE(bold(1));
  EXPECT_EQ(
      list->data(list->index(2, ItemListModel::kSubject), Qt::DisplayRole).toString().toStdString(),
      inbox->items()[2]->Subject());

  ClickRow(0);
  ClickRow(2, Qt::ControlModifier);
  ClickRow(3, Qt::ControlModifier);
  std::vector<host::Ref<host::memory::MemoryItem>> selected = explorer().SelectedItems();
  ASSERT_EQ(selected.size(), 3u);
  EXPECT_EQ(selected[0]->Subject(), inbox->items()[0]->Subject());
  EXPECT_EQ(selected[1]->Subject(), inbox->items()[2]->Subject());
  EXPECT_EQ(explorer().Selection()->Count(), 3);
  // The preview shows the line clicked last.
  EXPECT_NE(
      window().preview()->toPlainText().toStdString().find(inbox->items()[3]->Body().substr(0, 10)),
      std::string::npos);
}

TEST_F(ExplorerSessionTest, AMessageShownAloneInThePreviewIsMarkedRead) {
  Open();
  // A delay of 20 ms keeps the test short, and the waits of 150 ms below are long enough for a
  // wrong marking to show.
  window().set_mark_read_delay(20);
  const auto& items = host_->folders().inbox->items();
  ASSERT_TRUE(items[0]->UnRead());
  ASSERT_TRUE(items[1]->UnRead());
  ASSERT_TRUE(items[2]->UnRead());
  // Two lines selected: neither is read yet.
  ClickRow(1);
  ClickRow(2, Qt::ControlModifier);
  Pump(150);
  EXPECT_TRUE(items[1]->UnRead());
  EXPECT_TRUE(items[2]->UnRead());
  // One line on show: it is marked read and no longer bold.
  ClickRow(0);
  Pump(150, [&] { return !items[0]->UnRead(); });
  EXPECT_FALSE(items[0]->UnRead());
  // Gives the list a moment to take up the change before its font is read.
  Pump(20);
  ItemListModel* list = window().item_model();
  EXPECT_FALSE(
      list->data(list->index(0, ItemListModel::kSubject), Qt::FontRole).value<QFont>().bold());
  // Message 1 was selected earlier, but only together with another line, so it must still be
  // unread.
  EXPECT_TRUE(items[1]->UnRead());
}

TEST_F(ExplorerSessionTest, NewMailShowsUpWhileTheWindowIsOpen) {
  Open();
  int before = window().item_model()->count();
  host_->DeliverNextSample();
  Pump(200, [&] { return window().item_model()->count() == before + 1; });
  EXPECT_EQ(window().item_model()->count(), before + 1);
  // The whole log is searched, because the add-in may have been called again after the new mail.
  EXPECT_NE(std::find(log_->calls.begin(), log_->calls.end(), "NewMail"), log_->calls.end());
}

TEST_F(ExplorerSessionTest, AFolderOfFiftyThousandMessagesReadsOnlyTheLinesShown) {
  MemoryDesktopHost::Options options;
  options.generated_messages = 50000;
  Open(options);
  ItemListModel* list = window().item_model();
  // At least, not exactly: sample_mail keeps its default here, so the folder may hold more than
  // the generated messages.
  EXPECT_GE(list->count(), 50000);
  // Under 1000 reads for 50000 messages means less than 2 percent of the folder was touched to
  // fill the window.
  EXPECT_LT(list->rows_read(), 1000);
  QTableView* view = window().item_view();
  // Jumping to the end brings new lines into sight, so the limit below rises from 1000 to 2000.
  // Reading the lines that were jumped over would go far beyond it.
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  Pump(50);
  EXPECT_LT(list->rows_read(), 2000);
  // The last line is there and readable.
  ClickRow(list->count() - 1);
  EXPECT_EQ(explorer().SelectedItems().size(), 1u);
  EXPECT_FALSE(window().preview()->toPlainText().isEmpty());
}

TEST_F(ExplorerSessionTest, WhyPageExplainsTheVerdictOfTheSelectedMessage) {
  testing::DesktopDataFolder data({"prizes@lottery.example"});
  // The data folder and the weights are saved before Open, so the session starts with them.
  SaveQzSetting(settings_, keys::kFileLocation, data.folder());
  for (const char* key : {"General", "Casino", "Adult", "Money", "Free", "Debt", "Personal"}) {
    SaveWeight(settings_, key, "5");
  }
  MemoryDesktopHost::Options options;
  options.sample_mail = false;
  Open(options);
  // Matches twice: the sender is the one banned entry, and the body holds kJunkPhrase.
  MailMessage junk{.subject = "You won",
                   .body = "Click to claim your prize today.",
                   .sender_address = "prizes@lottery.example",
                   .sender_name = "Lottery"};
  MailMessage fine{.subject = "Lunch",
                   .body = "Noon at the usual place?",
                   .sender_address = "ann@example.org",
                   .sender_name = "Ann"};
  host_->folders().inbox->Deliver(junk);
  host_->folders().inbox->Deliver(fine);
  window().Refresh();

  QTabWidget* pane = window().reading_pane();
  ASSERT_TRUE(pane->isTabVisible(1));
  pane->setCurrentIndex(1);
  ClickRow(0);
  std::string why = window().why()->toPlainText().toStdString();
  EXPECT_NE(why.find("banned entry 1 \"prizes@lottery.example\" matches the sender's address"),
            std::string::npos)
      << why;
  EXPECT_NE(why.find("\"claim your prize\" in the body"), std::string::npos) << why;
  EXPECT_NE(why.find("Early stop after"), std::string::npos) << why;
  // The phrase's record has a score of 3 and is unweighted, so the weight of 5 does not multiply
  // it. The other 1000.00 goes with the banned sender.
  EXPECT_NE(why.find("Total: 1003.00 >= 3.00: junk"), std::string::npos) << why;
  testing::SaveScreenshot(window(), "explorer_why");

  ClickRow(1);
  why = window().why()->toPlainText().toStdString();
  EXPECT_NE(why.find("Total: 0.00 < 3.00: not junk"), std::string::npos) << why;
  // Explaining judged nothing for real: both messages are still there.
  EXPECT_EQ(host_->folders().inbox->Items()->Count(), 2);
}

TEST_F(ExplorerSessionTest, ClosingTheWindowRaisesCloseAndShutsTheHostDown) {
  Open();
  int closes = 0;
  host::Subscription sub = explorer().Close().Subscribe([&] { ++closes; });
  window().close();
  // Exactly one: closing must not raise the event again on its way through the shutdown.
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(explorer().closed());
  EXPECT_NE(std::find(log_->calls.begin(), log_->calls.end(), "OnBeginShutdown"),
            log_->calls.end());
}

TEST_F(ExplorerSessionTest, AClosePutOffWhileBusyHappensOnceADialogShownMeanwhileIsDone) {
  Open();
  bool busy = true;
  // The callback refers to the local variable, so the test can end the busy state later just by
  // changing it.
  window().busy = [&busy] { return busy; };
  window().close();
  ASSERT_TRUE(window().isVisible()) << "put off while busy";
  busy = false;
  // The retry comes while a dialog is up; the close waits for it instead
  // of being forgotten.
  QMessageBox box(QMessageBox::Information, "Quenzil", "Working", QMessageBox::Ok, &window());
  // Starts false, so the check after the dialog also fails if the timer never ran.
  bool open_under_dialog = false;
  // Has to be started before exec, which returns only once the box is accepted. With the box as
  // its context, the timer is dropped if the box goes first.
  QTimer::singleShot(300, &box, [&] {
    open_under_dialog = window().isVisible();
    box.accept();
  });
  box.exec();
  EXPECT_TRUE(open_under_dialog) << "kept while the dialog was up";
  // With the box gone nothing holds the close back, so the window must go without being asked a
  // second time.
  Pump(1000, [&] { return !window().isVisible(); });
  EXPECT_FALSE(window().isVisible());
  EXPECT_TRUE(explorer().closed());
}

}  // namespace
}  // namespace qz::desktop
