// The program over Maildir folders on disk, as `quenzil-desktop --demo`
// runs it: the shipped sample mailbox and data files of the test's own
// (a small phrase table, so the verdicts do not move when the shipped,
// trained table is retrained), new mail
// delivered into new/ while the window is open, and mail and folders that
// break under it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "addin/connect.h"
#include "desktop/corrections_view.h"
#include "desktop/desktop_session.h"
#include "desktop/item_list_model.h"
#include "desktop/maildir_desktop_host.h"
#include "desktop/qt_message_loop.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "qt_app.h"
#include "sample_maildir_fixture.h"
#include "support/data_folder.h"
#include "support/temp_folder.h"

namespace qz::desktop {
namespace {

namespace fs = std::filesystem;
using testing::Pump;

// Junk by the test's phrase table (money-making phrases).
constexpr const char* kJunkMessage =
    "From: Financial Freedom <opportunity@cash-now.example>\r\n"
    "To: Demo User <demo@example.net>\r\n"
    "Subject: Make money fast working from home!!!\r\n"
    "Message-ID: <live-1@quenzil.invalid>\r\n"
    "\r\n"
    "Earn $5000 a week from home. This is not a scam! Be your own boss, no\r\n"
    "experience required. Make money fast, act now, limited time offer.\r\n";

class MaildirWindowTest : public testing::SampleMaildirTest {
 protected:
  void Open() {
    StartSession();
    Pump(100);
  }

  void ClickRow(int row) {
    QTableView* view = window().item_view();
    QRect rect = view->visualRect(view->model()->index(row, ItemListModel::kSubject));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  }
};

TEST_F(MaildirWindowTest, CleanFolderOnTheSampleMailboxMovesItsJunkOnDisk) {
  Open();
  const int32_t before = CountIn("Inbox");
  ASSERT_EQ(before, 12);
  ASSERT_EQ(CountIn("Inbox/Junk Mail"), 0);  // made by the add-in's start-up
  // The list shows the messages' dates, newest first.
  ItemListModel* list = window().item_model();
  EXPECT_FALSE(window().item_view()->isColumnHidden(ItemListModel::kDate));
  EXPECT_EQ(list->data(list->index(0, ItemListModel::kDate), Qt::DisplayRole)
                .toString()
                .left(8)
                .toStdString(),
            "2025-12-");

  // Two lines selected are the explorer's selection, and the window finds
  // them again when it reads the host anew.
  ClickRow(2);
  {
    QTableView* view = window().item_view();
    QRect rect = view->visualRect(view->model()->index(4, ItemListModel::kSubject));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
  }
  EXPECT_EQ(maildir().application()->ActiveExplorer()->Selection()->Count(), 2);
  window().Refresh();
  QModelIndexList rows = window().item_view()->selectionModel()->selectedRows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].row() + rows[1].row(), 6);

  // The "Why?" page of a junk message, before it goes (the second
  // delivered, second to last on the list).
  window().resize(960, 640);
  ClickRow(10);
  window().reading_pane()->setCurrentIndex(1);
  EXPECT_NE(window().why()->toPlainText().toStdString().find(">= 3.00: junk"), std::string::npos);
  Pump(20);
  testing::SaveScreenshot(window(), "explorer_why_maildir");
  window().reading_pane()->setCurrentIndex(0);

  QAction* clean = window().ButtonCaptioned("Clean Folder");
  ASSERT_NE(clean, nullptr);
  QToolBar* bar = window().ToolBarNamed("Quenzil");
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar->widgetForAction(clean), Qt::LeftButton);

  const int32_t junk = CountIn("Inbox/Junk Mail");
  EXPECT_GT(junk, 0);
  EXPECT_EQ(CountIn("Inbox") + junk, before);
  EXPECT_EQ(FilesIn(fs::path(root_) / ".INBOX.Junk Mail" / "cur"), junk);
  Pump(50);
  EXPECT_EQ(window().item_model()->count(), before - junk);
  window().resize(960, 600);
  ClickRow(0);
  Pump(20);  // the reading pane lays out its header
  testing::SaveScreenshot(window(), "explorer_maildir");
}

TEST_F(MaildirWindowTest, NewMailIsJudgedAndMovedWhileTheWindowIsOpen) {
  Open();
  const int32_t inbox = CountIn("Inbox");
  const int32_t junk = CountIn("Inbox/Junk Mail");
  // Another program delivers into new/; the window learns of it through
  // the event loop alone.
  maildir().Deliver(maildir().Inbox(1), kJunkMessage);
  Pump(3000, [&] { return CountIn("Inbox/Junk Mail") == junk + 1; });
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), junk + 1);
  EXPECT_EQ(CountIn("Inbox"), inbox);
  EXPECT_EQ(FilesIn(fs::path(root_) / "new"), 0);
}

TEST_F(MaildirWindowTest, ClosingWhileNewMailIsJudgedWaitsForTheHandlerToReturn) {
  Open();
  const int32_t junk = CountIn("Inbox/Junk Mail");
  // The close (a close box clicked, or the stop signal's watch) comes in
  // while the add-in's new-mail handler yields: the host raises NewMail
  // just before ItemAdd, so a timer started then fires inside the handler.
  bool asked = false;
  bool open_after_asking = false;
  host::Subscription news = maildir().application()->NewMail().Subscribe([&] {
    QTimer::singleShot(0, &window(), [&] {
      asked = true;
      window().close();
      open_after_asking = window().isVisible();
    });
  });
  maildir().Deliver(maildir().Inbox(1), kJunkMessage);
  Pump(3000, [&] { return asked && !window().isVisible(); });
  ASSERT_TRUE(asked);
  EXPECT_TRUE(open_after_asking) << "put off while the handler ran";
  EXPECT_FALSE(window().isVisible()) << "closed once it had returned";
  // The handler ran to its end before the add-in was let go.
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), junk + 1);
}

TEST_F(MaildirWindowTest, MailArrivingDuringAScanIsJudgedInsideItsYields) {
  Open();
  host::Ref<host::MAPIFolder> junk_folder = maildir().FindFolder("Inbox/Junk Mail");
  ASSERT_FALSE(junk_folder.IsNothing());
  // Delivered while the first junk message lands: the scan is running and
  // only its yields to the Qt event loop can let the delivery in.
  bool delivered = false;
  bool scan_running_at_arrival = false;
  host::Subscription arrival =
      maildir().Inbox(1)->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) {
        scan_running_at_arrival = QApplication::activeModalWidget() != nullptr;
      });
  host::Subscription landing =
      junk_folder->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) {
        if (delivered) return;
        delivered = true;
        maildir().Deliver(maildir().Inbox(1), kJunkMessage);
        // A yield runs a full round (the delivery's notifier among it) at
        // most every few milliseconds; past that, the scan's next yield does.
        std::this_thread::sleep_for(2 * QtMessageLoop::kRoundSpacing);
      });
  QToolBar* bar = window().ToolBarNamed("Quenzil");
  ASSERT_NE(bar, nullptr);
  QTest::mouseClick(bar->widgetForAction(window().ButtonCaptioned("Clean Folder")), Qt::LeftButton);
  ASSERT_TRUE(delivered);
  EXPECT_TRUE(scan_running_at_arrival);
  // The arrival was judged by the add-in's new-mail handler and moved.
  EXPECT_FALSE(maildir().FindByMessageId("live-1@quenzil.invalid").IsNothing());
  bool in_junk = false;
  for (int32_t i = 1; i <= junk_folder->Items()->Count(); ++i) {
    if (junk_folder->Items()->Item(i)->AsMailItem()->Subject() ==
        "Make money fast working from home!!!") {
      in_junk = true;
    }
  }
  EXPECT_TRUE(in_junk);
}

TEST_F(MaildirWindowTest, BrokenMessagesAndAFolderThatVanishesLeaveTheWindowStanding) {
  fs::path broken = fs::path(root_) / ".Broken";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(broken / sub);
  int n = 0;
  for (const auto& e :
       fs::directory_iterator(std::string(QZ_SOURCE_DIR) + "/tests/fixtures/broken")) {
    if (e.path().extension() == ".md") continue;
    fs::copy_file(e.path(), broken / "cur" / (std::to_string(1700000000 + n++) + ".M1P1.x:2,S"));
  }
  Open();
  host::Ref<host::MAPIFolder> folder = maildir().FindFolder("Broken");
  ASSERT_FALSE(folder.IsNothing());
  maildir().ShowFolder(folder);
  window().Refresh();
  ASSERT_EQ(window().item_model()->count(), n);
  for (int row = 0; row < n; ++row) {
    ClickRow(row);
    (void)window().preview()->toPlainText();
  }
  window().reading_pane()->setCurrentIndex(1);
  ClickRow(0);
  EXPECT_FALSE(window().why()->toPlainText().isEmpty());

  // The folder goes away under the window.
  fs::remove_all(broken);
  window().Refresh();
  Pump(50);
  EXPECT_EQ(window().item_model()->count(), 0);
  // And the window still works: back to the Inbox.
  maildir().ShowFolder(maildir().Inbox(1));
  window().Refresh();
  EXPECT_GT(window().item_model()->count(), 0);
}

// Three messages whose delivery order (their file names) is not the order
// of their "Date:" headers, and one without a date.
void WriteDatedMessages(const fs::path& cur) {
  struct Message {
    const char* file;
    const char* date;
    const char* subject;
  } messages[] = {
      {"1700000001.M1P1.a:2,S", "Date: Tue, 20 Aug 2002 10:12:13 +0100\r\n", "summer 2002"},
      {"1700000002.M2P1.a:2,S", "Date: Mon, 1 Jan 2001 00:00:00 +0000\r\n", "new year 2001"},
      {"1700000003.M3P1.a:2,S", "Date: 3 Mar 2003 03:03:03 -0500\r\n", "march 2003"},
      {"1700000004.M4P1.a:2,S", "", "no date"},  // delivered 2023: the newest
  };
  for (const Message& m : messages) {
    std::ofstream(cur / m.file, std::ios::binary)
        << "From: Someone <someone@example.org>\r\n"
        << m.date << "Subject: " << m.subject << "\r\n\r\nbody\r\n";
  }
}

TEST_F(MaildirWindowTest, DatesComeFromTheHeaderAndTheListSortsByThemAndIsCachedForNextTime) {
  fs::path dated = fs::path(root_) / ".Dated";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dated / sub);
  WriteDatedMessages(dated / "cur");
  Open();
  maildir().ShowFolder(maildir().FindFolder("Dated"));
  window().Refresh();
  ItemListModel* list = window().item_model();
  auto subjects = [list] {
    std::vector<std::string> out;
    for (int r = 0; r < list->rowCount(); ++r) out.push_back(list->RowAt(r).subject);
    return out;
  };
  EXPECT_EQ(subjects(),
            (std::vector<std::string>{"no date", "march 2003", "summer 2002", "new year 2001"}));
  EXPECT_EQ(list->data(list->index(1, ItemListModel::kDate), Qt::DisplayRole)
                .toString()
                .left(10)
                .toStdString(),
            "2003-03-03");
  // The header's date in the preview too.
  ClickRow(3);
  EXPECT_NE(window().message_header()->text().toStdString().find("2001-01-0"), std::string::npos);
  // Oldest first from a click on the header.
  QHeaderView* header = window().item_view()->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(ItemListModel::kDate) + 10, 5));
  EXPECT_EQ(subjects().front(), "new year 2001");

  // The lines were kept in the folder's hidden cache; a later window reads
  // them from there, even with a message file no longer readable.
  const fs::path cache = dated / ".quenzil-headers";
  ASSERT_TRUE(fs::exists(cache));
  session_.reset();
  std::ofstream(dated / "cur" / "1700000002.M2P1.a:2,S", std::ios::trunc)
      << "Subject: changed\r\n\r\n";
  Open();
  maildir().ShowFolder(maildir().FindFolder("Dated"));
  window().Refresh();
  EXPECT_EQ(window().item_model()->count(), 4);
  EXPECT_EQ(window().item_model()->RowAt(3).subject, "new year 2001");
}

TEST_F(MaildirWindowTest, DeleteMovesTheSelectionToTheTrashMadeWhenMissing) {
  Open();
  const int32_t before = CountIn("Inbox");
  ASSERT_EQ(CountIn("Trash"), -1);
  ClickRow(0);
  const std::string subject = window().item_model()->RowAt(0).subject;
  QTest::keyClick(window().item_view(), Qt::Key_Delete);
  EXPECT_EQ(CountIn("Inbox"), before - 1);
  ASSERT_EQ(CountIn("Trash"), 1);
  EXPECT_TRUE(fs::is_directory(fs::path(root_) / ".Trash" / "cur"));
  EXPECT_EQ(maildir().FindFolder("Trash")->Items()->Item(1)->AsMailItem()->Subject(), subject);
  EXPECT_EQ(window().item_model()->count(), before - 1);
}

TEST_F(MaildirWindowTest, JAndShiftJTeachTheFilterAndMoveTheMessageThereAndBack) {
  Open();
  const int32_t inbox = CountIn("Inbox");
  const int32_t junk = CountIn("Inbox/Junk Mail");
  ClickRow(0);
  const std::string subject = window().item_model()->RowAt(0).subject;
  QTest::keyClick(window().item_view(), Qt::Key_J);
  EXPECT_EQ(CountIn("Inbox"), inbox - 1);
  ASSERT_EQ(CountIn("Inbox/Junk Mail"), junk + 1);
  EXPECT_EQ(window().findChild<QLabel*>("CorrectionsStatus")->text().toStdString(),
            "Junk: learned 1 message, moved 1 message.");
  // In the junk folder, Shift+J sends it back where it was judged.
  maildir().ShowFolder(maildir().FindFolder("Inbox/Junk Mail"));
  window().Refresh();
  int row = -1;
  for (int r = 0; r < window().item_model()->count(); ++r) {
    if (window().item_model()->RowAt(r).subject == subject) row = r;
  }
  ASSERT_GE(row, 0);
  ClickRow(row);
  QTest::keyClick(window().item_view(), Qt::Key_J, Qt::ShiftModifier);
  EXPECT_EQ(CountIn("Inbox"), inbox);
  EXPECT_EQ(CountIn("Inbox/Junk Mail"), junk);
  EXPECT_EQ(window().findChild<QLabel*>("CorrectionsStatus")->text().toStdString(),
            "Not junk: learned 1 message, moved 1 message.");
}

TEST_F(MaildirWindowTest, TheWindowFitsTheScreenAndKeepsItsSizeAndSplitters) {
  const std::string state = temp_.File("window.ini");
  {
    Open();
    window().set_state_file(state);
    const QRect area = window().screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window().frameGeometry())) << area.width() << "x" << area.height();
    window().resize(500, 400);
    auto* split = window().findChild<QSplitter*>();
    ASSERT_NE(split, nullptr);
    split->setSizes({120, 380});
    Q_EMIT split->splitterMoved(120, 1);
    Pump(700);
    session_.reset();
  }
  Open();
  window().set_state_file(state);
  EXPECT_EQ(window().size(), QSize(500, 400));
  EXPECT_EQ(window().findChild<QSplitter*>()->sizes().front(), 120);
}

TEST_F(MaildirWindowTest, ASizeChangedJustBeforeClosingIsKept) {
  const std::string state = temp_.File("window.ini");
  Open();
  window().set_state_file(state);
  window().resize(520, 410);
  window().close();
  session_.reset();
  Open();
  window().set_state_file(state);
  EXPECT_EQ(window().size(), QSize(520, 410));
}

}  // namespace
}  // namespace qz::desktop
