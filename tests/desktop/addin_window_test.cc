// The program with the Quenzil add-in loaded, driven through the real
// widgets: Clean Folder and its progress window, the Settings dialog and
// its pages, Ban Sender on the selected message.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "addin/connect.h"
#include "desktop/desktop_session.h"
#include "desktop/form_window.h"
#include "desktop/item_list_model.h"
#include "desktop/memory_desktop_host.h"
#include "desktop/qt_message_loop.h"
#include "desktop_fixture.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "qt_app.h"
#include "store/data_files.h"
#include "store/settings_keys.h"
#include "support/temp_folder.h"

namespace qz::desktop {
namespace {

using host::memory::MailMessage;
using testing::AnswerBox;
using testing::Find;
using testing::Pump;
using testing::SaveScreenshot;
using testing::WhenModalTitled;

MailMessage Junk(int n) {
  return {.subject = "Prize " + std::to_string(n),
          .body = "Reply today to claim your prize.",
          .sender_address = "win" + std::to_string(n) + "@prizes.example",
          .sender_name = "Prize Office"};
}

// These messages all share one sender and differ in the subject alone. They stand for mail that
// Clean Folder must leave in the Inbox.
MailMessage Fine(int n) {
  return {.subject = "Notes " + std::to_string(n),
          .body = "The notes from today's meeting are attached.",
          .sender_address = "ann@example.org",
          .sender_name = "Ann Example"};
}

// A test calls Open first, since the helpers below go through session_ or host_, which are null
// until then. Modal windows run inside the click that opens them, so tests register their answers
// and hooks before clicking.
class AddinWindowTest : public ::testing::Test {
 protected:
  // With the data folder already remembered, startup does not stop to ask for it. The data folder
  // test blanks this setting again to bring that dialog up.
  void SetUp() override { SaveQzSetting(settings_, keys::kFileLocation, data_.folder()); }
  void TearDown() override { testing::CloseAllModals(); }

  // Opens the window over an Inbox holding `messages`, with the add-in
  // started up.
  void Open(const std::vector<MailMessage>& messages) { Open(messages, data_.folder()); }
  // The first overload passes the data folder as the add-in's own folder; the data folder test
  // passes an empty one instead. The call can run a modal dialog while the add-in connects, so an
  // answer to such a dialog has to be registered beforehand.
  void Open(const std::vector<MailMessage>& messages, const std::string& addin_folder) {
    MemoryDesktopHost::Options host_options;
    host_options.sample_mail = false;
    auto host = std::make_unique<MemoryDesktopHost>(host_options);
    // The raw pointer is taken before the host is moved into the session, because the local
    // unique_ptr is empty afterwards.
    host_ = host.get();
    // The mail is in the Inbox before the add-in is added, so it counts as existing mail and not
    // as arrivals during the test.
    for (const MailMessage& m : messages) host_->folders().inbox->Deliver(m);
    DesktopSession::Options options;
    options.settings = &settings_;
    options.shell = &shell_;
    options.addin_folder = addin_folder;
    session_ = std::make_unique<DesktopSession>(std::move(host), options);
    // The add-in is registered before Start, so that it connects as part of the startup.
    session_->AddAddIn([](Services& services) { return ConnectRegistration(services); });
    session_->Start();
    // Lets events queued during startup run, so the widgets are settled before a test measures or
    // clicks them.
    Pump(50);
  }

  ExplorerWindow& window() { return session_->window(); }
  host::Ref<host::memory::MemoryFolder> inbox() { return host_->folders().inbox; }
  // The folder is looked up by path on each call. Tests use it straight after Open, so it has to
  // exist once the add-in has started, before anything was cleaned.
  host::Ref<host::memory::MemoryFolder> junk() {
    return host_->memory_host().FolderAt("Personal Folders/Inbox/Junk Mail");
  }

  // Clicks the add-in's button captioned `caption` on its toolbar.
  void ClickButton(const std::string& caption) {
    // The click goes to the tool button widget that draws the action, not to the action itself. A
    // command that shows a modal window finishes inside this call, so the line after ClickButton
    // already sees the result. A failed ASSERT here leaves this helper but not the calling test.
    QToolBar* bar = window().ToolBarNamed(kCommandBarName);
    ASSERT_NE(bar, nullptr);
    QAction* action = window().ButtonCaptioned(caption);
    ASSERT_NE(action, nullptr) << caption;
    ASSERT_TRUE(action->isEnabled()) << caption;
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
  }

  void ClickRow(int row) {
    QTableView* view = window().item_view();
    // visualRect gives viewport coordinates, which is why the click is sent to the viewport and
    // not to the view. Rows count from 0, and the row must be scrolled into view for the click to
    // land on it.
    QRect rect = view->visualRect(view->model()->index(row, ItemListModel::kSubject));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  }

  testing::DesktopDataFolder data_;
  MemorySettingsStore settings_;
  RecordingShell shell_;
  // Not owned: the session holds the host after Open.
  MemoryDesktopHost* host_ = nullptr;
  // Declared last so that it is destroyed first, while the settings and shell it was given
  // pointers to, and the data folder, still exist.
  std::unique_ptr<DesktopSession> session_;
};

TEST_F(AddinWindowTest, TheToolbarHasTheFourButtonsWithIconsAndFollowsTheFolderShown) {
  Open({Fine(1)});
  QToolBar* bar = window().ToolBarNamed(kCommandBarName);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  for (const char* caption : {"Clean Folder", "Ban Sender", "Allow Sender", "Settings"}) {
    QAction* action = window().ButtonCaptioned(caption);
    ASSERT_NE(action, nullptr) << caption;
    EXPECT_FALSE(action->icon().isNull()) << caption;
    EXPECT_TRUE(action->isEnabled()) << caption;
  }
  // In the contacts the three mail commands are greyed out; Settings is not.
  host_->folders().explorer->ShowFolder(host_->folders().contacts);
  // The folder was changed through the host's explorer and not by a click in the window, so the
  // window is told to catch up before the buttons are checked.
  window().Refresh();
  EXPECT_FALSE(window().ButtonCaptioned("Clean Folder")->isEnabled());
  EXPECT_FALSE(window().ButtonCaptioned("Ban Sender")->isEnabled());
  EXPECT_TRUE(window().ButtonCaptioned("Settings")->isEnabled());
  // In the junk folder the first button empties it.
  host_->folders().explorer->ShowFolder(junk());
  window().Refresh();
  EXPECT_NE(window().ButtonCaptioned("Empty Junk"), nullptr);
  EXPECT_TRUE(window().ButtonCaptioned("Empty Junk")->isEnabled());
}

TEST_F(AddinWindowTest, CleanFolderShowsTheProgressWindowAndMovesTheJunk) {
  std::vector<MailMessage> messages;
  // Multiples of 3 are junk, so 3, 6, 9 and 12 should move: 4 messages leave and 8 stay.
  for (int n = 1; n <= 12; ++n) messages.push_back(n % 3 == 0 ? Junk(n) : Fine(n));
  Open(messages);
  window().resize(900, 560);
  ClickRow(2);
  Pump(20);  // the reading pane lays out its header
  SaveScreenshot(window(), "explorer");

  std::string shown_process;
  std::string shown_title;
  // Set before the click, because the progress window opens and closes inside ClickButton and its
  // labels could not be read afterwards.
  session_->ui().on_form_shown = [&](FormWindow& w) {
    if (w.form().name() != "frmProgress") return;
    shown_title = w.windowTitle().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w.WidgetOf("lblProcess"))) {
      shown_process = label->text().toStdString();
    }
  };
  // The first junk message landing in the junk folder: the scan is under
  // way inside the progress window.
  bool grabbed = false;
  host::Subscription landing = junk()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) {
    // Four messages land during the scan; the checks and the screenshot are done for the first one
    // alone.
    if (grabbed) return;
    grabbed = true;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      SaveScreenshot(*modal, "progress");
      auto* progress = qobject_cast<QLabel*>(modal->findChild<QLabel*>("lblProgress"));
      EXPECT_NE(progress, nullptr);
      if (progress) {
        // rfind with start position 0 can match at the beginning only, so a result of 0 means the
        // text starts with this prefix.
        EXPECT_EQ(progress->text().toStdString().rfind("Progress: ", 0), 0u);
      }
    } else {
      ADD_FAILURE() << "no progress window while the scan moves junk";
    }
  });
  ClickButton("Clean Folder");
  EXPECT_EQ(shown_title, "Quenzil 1.5");
  EXPECT_EQ(shown_process, "Filtering Out Spam");
  EXPECT_TRUE(grabbed);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the window closed itself
  EXPECT_EQ(inbox()->Items()->Count(), 8);
  EXPECT_EQ(junk()->Items()->Count(), 4);
  // The folders are up to date as soon as the click returns, but the list follows through the
  // event loop and needs a moment before it is counted.
  Pump(50);
  EXPECT_EQ(window().item_model()->count(), 8);
}

// Thousands of moves, each raising ItemAdd on the junk folder: the list
// follows in a few batches, not one reset per message, and keeps the line
// the user had selected.
TEST_F(AddinWindowTest, ACleanOfALargeFolderUpdatesTheListInAFewBatches) {
  std::vector<MailMessage> messages;
  // Even numbers are junk, so exactly half of the 4000 messages move and 2000 stay.
  for (int n = 1; n <= 4000; ++n) messages.push_back(n % 2 == 0 ? Junk(n) : Fine(n));
  Open(messages);
  ItemListModel* list = window().item_model();
  ASSERT_EQ(list->count(), 4000);
  ClickRow(2);  // a good message: it stays
  // The line is remembered by its subject, since its row number can change when rows above it are
  // removed.
  const std::string chosen = list->RowAt(2).subject;
  ASSERT_EQ(chosen.rfind("Notes ", 0), 0u);
  // Taken after the list was filled, so that resets from startup are not charged to the clean.
  const int resets = list->resets();
  int updates = 0;
  // Counts removals of rows, which a model reset does not signal. Together with the limit on
  // resets this shows that the list shrank by taking rows out.
  QObject::connect(list, &QAbstractItemModel::rowsRemoved, [&updates] { ++updates; });
  ClickButton("Clean Folder");
  Pump(400, [&] { return list->count() == 2000; });
  EXPECT_EQ(list->count(), 2000);
  EXPECT_EQ(inbox()->Items()->Count(), 2000);
  // One reset per message would make this difference about 2000.
  EXPECT_LE(list->resets() - resets, 5);
  EXPECT_GT(updates, 0);
  QModelIndexList rows = window().item_view()->selectionModel()->selectedRows();
  // Must hold before rows.front() below, which is undefined on an empty list.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(list->RowAt(rows.front().row()).subject, chosen);
}

// The page frames of frmSettings and the tabs that show them.
struct Page {
  // The caption on the tab, also used as the page's name in the results of VisiblePages.
  const char* tab;
  // The object name of the widget that holds the page's controls.
  const char* frame;
  const char* screenshot;
};
// The order must match the tabs from left to right: the settings test clicks tab i and compares it
// with kPages[i], and ClickTab(…, 3) counts on Banned being at index 3.
constexpr Page kPages[] = {
    {"General", "Frame6", "settings_general"},
    {"Filter Settings", "Frame3", "settings_filter_settings"},
    {"Custom Filters", "Frame7", "settings_custom_filters"},
    {"Banned", "Frame4", "settings_banned"},
    {"Allowed", "Frame5", "settings_allowed"},
    {"Help", "Frame16", "settings_help"},
};

// Which page frames are visible in the dialog.
std::vector<std::string> VisiblePages(QWidget& dialog) {
  // Captions are collected in the order of kPages, so a comparison with a one-element vector
  // checks both that the right page shows and that the other five do not.
  std::vector<std::string> visible;
  for (const Page& p : kPages) {
    QWidget* frame = Find<QWidget>(dialog, p.frame);
    // A frame that cannot be found counts as not visible. isVisible is also false when a parent
    // widget is hidden.
    if (frame != nullptr && frame->isVisible()) visible.push_back(p.tab);
  }
  return visible;
}

TEST_F(AddinWindowTest, SettingsOpensOnGeneralSwitchesPagesAndOkWritesTheMovedSlider) {
  Open({Fine(1)});
  ASSERT_EQ(settings_.GetSetting(keys::kApp, keys::kWeights, keys::kGeneral), "5");  // first run
  // Shows that the handler ran to the slider checks. Without it, a dialog that never opened, or an
  // ASSERT that left the lambda early, would skip the expectations inside.
  bool checked = false;
  WhenModalTitled("Quenzil 1.5", [&](QWidget* dialog) {
    EXPECT_EQ(VisiblePages(*dialog), std::vector<std::string>{"General"});
    auto* tabs = Find<QTabWidget>(*dialog, "TabStrip1");
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    // Also keeps the loop below within the bounds of kPages.
    ASSERT_EQ(bar->count(), 6);
    for (int i = 0; i < bar->count(); ++i) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      EXPECT_EQ(bar->tabText(i).toStdString(), kPages[i].tab);
      EXPECT_EQ(VisiblePages(*dialog), std::vector<std::string>{kPages[i].tab});
      SaveScreenshot(*dialog, kPages[i].screenshot);
    }
    // The loop ended on Help, so the Filter Settings page is brought back before its slider gets
    // focus and keys.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    auto* slider = Find<QSlider>(*dialog, "sldrGeneral");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 5);
    slider->setFocus();
    // The right arrow moves a slider by one single step, so two presses take it from 5 to 7.
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 7);
    checked = true;
    // Registered before the click on Command1, because the question is asked inside that click and
    // would otherwise wait there unanswered.
    AnswerBox(QMessageBox::Yes, [](const std::string& text, const std::string& title) {
      EXPECT_EQ(text, "Are you sure you want to save your settings?");
      EXPECT_EQ(title, "Warning");
    });
    QTest::mouseClick(Find<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
  });
  ClickButton("Settings");
  EXPECT_TRUE(checked);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(settings_.GetSetting(keys::kApp, keys::kWeights, keys::kGeneral), "7");
  // A slider that was not moved keeps its value: saving writes 7 for the one and leaves 5 for the
  // other.
  EXPECT_EQ(settings_.GetSetting(keys::kApp, keys::kWeights, keys::kCasino), "5");
}

// The next modal form window drawing the form named `form`.
void WhenForm(const std::string& form, std::function<void(QWidget*)> act) {
  // Matches on the object name, because different forms share the window title "Quenzil 1.5". The
  // name is captured by value, as the predicate runs after this function has returned.
  testing::WhenModal([form](QWidget* w) { return w->objectName().toStdString() == form; },
                     std::move(act));
}

// Serves both frmSettings and frmImportExport, whose tab widgets carry the same object name. The
// index counts from 0.
void ClickTab(QWidget& dialog, int index) {
  auto* tabs = Find<QTabWidget>(dialog, "TabStrip1");
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

TEST_F(AddinWindowTest, ImportExportOnTheBannedPageExportsTheListToTheFileTyped) {
  // Written before Open, so the list is on disk when the add-in starts.
  WriteListFileDialogForm(DataFilePath(data_.folder(), kBanFileName),
                          {"spam@example.com", "*@junk.example"});
  Open({Fine(1)});
  // The folder path ends with a separator, so the file name can be appended directly.
  const std::string out = data_.folder() + "banned.qzd";
  std::string notice;
  bool exported = false;
  WhenForm("frmSettings", [&](QWidget* settings) {
    ClickTab(*settings, 3);  // Banned
    // Registered from inside the settings handler, just before Command13 opens this second dialog
    // on top of the first. The two handlers nest in the same way as the windows.
    WhenForm("frmImportExport", [&](QWidget* dialog) {
      EXPECT_EQ(dialog->windowTitle().toStdString(), "Quenzil 1.5");
      SaveScreenshot(*dialog, "import_export_import");
      // A sender list cannot ask about duplicates.
      EXPECT_FALSE(Find<QWidget>(*dialog, "Option2")->isEnabled());
      ClickTab(*dialog, 1);  // Export
      EXPECT_FALSE(Find<QWidget>(*dialog, "Frame1")->isVisible());
      EXPECT_TRUE(Find<QWidget>(*dialog, "Frame2")->isVisible());
      SaveScreenshot(*dialog, "import_export_export");
      auto* path = Find<QLineEdit>(*dialog, "txtOutFileName");
      ASSERT_NE(path, nullptr);
      path->setFocus();
      QTest::keyClicks(path, QString::fromStdString(out));
      AnswerBox(QMessageBox::Ok,
                [&](const std::string& text, const std::string&) { notice = text; });
      QTest::mouseClick(Find<QPushButton>(*dialog, "Command2"), Qt::LeftButton);  // Ok
      exported = true;
    });
    // Returns once the import and export dialog has closed, so the Cancel click below reaches a
    // settings dialog that is on top again.
    QTest::mouseClick(Find<QPushButton>(*settings, "Command13"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(*settings, "Command2"), Qt::LeftButton);  // Cancel
  });
  ClickButton("Settings");
  EXPECT_TRUE(exported);
  EXPECT_EQ(notice, "Done Exporting File");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Opened in binary so that the line ends arrive unchanged and the \r\n pairs can be compared
  // byte for byte.
  std::ifstream file(out, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "spam@example.com\r\n*@junk.example\r\n");
}

TEST_F(AddinWindowTest, BanSenderWritesTheSelectedSenderToTheBanFile) {
  Open({Fine(1), Junk(2), Fine(3)});
  // Changed after startup and still honoured: the click below moves the banned message because of
  // it.
  SaveQzSetting(settings_, keys::kMoveBanned, "1");
  ClickRow(1);
  // Confirms that the click on the row in the view reached the host's selection, which is what the
  // command works from.
  ASSERT_EQ(host_->folders().explorer->SelectedItems().size(), 1u);
  std::string asked;
  AnswerBox(QMessageBox::Yes, [&](const std::string& text, const std::string&) { asked = text; });
  ClickButton("Ban Sender");
  EXPECT_EQ(asked, "Are you sure you want to ban this sender?");
  std::vector<std::string> banned =
      ReadListFile(DataFilePath(data_.folder(), kBanFileName), CountLineForm::kField);
  EXPECT_EQ(banned, std::vector<std::string>{"win2@prizes.example"});
  // The banned message went to the junk folder and left the list.
  EXPECT_EQ(junk()->Items()->Count(), 1);
  Pump(50);
  EXPECT_EQ(window().item_model()->count(), 2);
}

}  // namespace
}  // namespace qz::desktop

namespace qz::desktop {
namespace {

TEST_F(AddinWindowTest, CancelInTheProgressWindowStopsTheScanWhenAnsweredYes) {
  std::vector<MailMessage> messages;
  // All 60 are junk, so the scan has a move to make for each message and a cancelled run is
  // visible in the counts.
  for (int n = 1; n <= 60; ++n) messages.push_back(Junk(n));
  Open(messages);
  std::string asked;
  bool clicked = false;
  host::Subscription landing = junk()->Items()->ItemAdd().Subscribe([&](host::Ref<host::Item>) {
    if (clicked) return;
    // Set before anything else, so that later messages landing do not queue a second click.
    clicked = true;
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    // Clicked as the user would, between two messages: the scan's next
    // yield runs the click, and the question comes from inside the scan.
    QPointer<QPushButton> cancel = Find<QPushButton>(*modal, "Command1");
    ASSERT_FALSE(cancel.isNull());
    // A zero timer queues the click for the event loop instead of running it here, inside the
    // notification for a message that is still being moved.
    QTimer::singleShot(0, [cancel] {
      if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
    });
    AnswerBox(QMessageBox::Yes, [&](const std::string& text, const std::string& title) {
      asked = text;
      EXPECT_EQ(title, "Warning");
    });
    // The message loop runs a full round (timers, input) at most every few
    // milliseconds; a scan of 60 messages can end within that. Past it,
    // the scan's next yield is a full round and takes the click.
    std::this_thread::sleep_for(2 * QtMessageLoop::kRoundSpacing);
  });
  ClickButton("Clean Folder");
  EXPECT_EQ(asked, "Are You Sure You Want To Cancel Filtering?");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_GE(junk()->Items()->Count(), 1);
  // How many messages move before the click is taken depends on timing, so the count is held
  // between bounds: at least the one that triggered the click, and fewer than all.
  EXPECT_LT(junk()->Items()->Count(), 60);
  // The sum is exact whatever the timing: with 3 messages moved, 57 must remain, so cancelling
  // neither loses nor doubles one.
  EXPECT_EQ(inbox()->Items()->Count() + junk()->Items()->Count(), 60);
}

TEST_F(AddinWindowTest, EmptyJunkAsksAndEmptiesTheJunkFolderInTheProgressWindow) {
  Open({Junk(1), Fine(2), Junk(3)});
  // Fills the junk folder through the add-in itself: messages 1 and 3 move, message 2 stays.
  ClickButton("Clean Folder");
  ASSERT_EQ(junk()->Items()->Count(), 2);
  QTreeWidget* tree = window().folder_view();
  // The tree line is found by the folder's entry id, so the lookup does not depend on the caption
  // shown there.
  QTreeWidgetItem* line = window().FolderItem(junk()->EntryID());
  ASSERT_NE(line, nullptr);
  // Selecting the folder in the tree changes the folder shown, and with it the caption of the
  // first button to Empty Junk.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(line).center());
  ASSERT_NE(window().ButtonCaptioned("Empty Junk"), nullptr);
  std::string process;
  // Installed after the first clean, so that the text of that scan cannot be mistaken for the one
  // from emptying.
  session_->ui().on_form_shown = [&](FormWindow& w) {
    if (auto* label = qobject_cast<QLabel*>(w.WidgetOf("lblProcess"))) {
      process = label->text().toStdString();
    }
  };
  std::string asked;
  AnswerBox(QMessageBox::Yes, [&](const std::string& text, const std::string& title) {
    asked = text + " / " + title;
  });
  ClickButton("Empty Junk");
  EXPECT_EQ(asked, "Are You Sure? / Warning");
  EXPECT_EQ(process, "Deleting Junk Mail");
  EXPECT_EQ(junk()->Items()->Count(), 0);
  Pump(50);
  // The list shows the junk folder at this point, not the Inbox, where message 2 still is.
  EXPECT_EQ(window().item_model()->count(), 0);
}

TEST_F(AddinWindowTest, AllowSenderInTheJunkFolderListsTheSenderAndMovesTheMessageBack) {
  Open({Junk(1), Fine(2), Junk(3)});
  ClickButton("Clean Folder");
  ASSERT_EQ(junk()->Items()->Count(), 2);
  // Set after the clean, so the two settings are in place just for the Allow Sender command.
  SaveQzSetting(settings_, keys::kMoveAllowed, "1");
  SaveQzSetting(settings_, keys::kShowDialog, "1");  // no confirmation
  QTreeWidget* tree = window().folder_view();
  QTreeWidgetItem* line = window().FolderItem(junk()->EntryID());
  ASSERT_NE(line, nullptr);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(line).center());
  ClickRow(1);
  ClickButton("Allow Sender");
  std::vector<std::string> allowed =
      ReadListFile(DataFilePath(data_.folder(), kAllowFileName), CountLineForm::kField);
  EXPECT_EQ(allowed, std::vector<std::string>{"win3@prizes.example"});
  // Back in the Inbox, and not judged junk again on the way.
  EXPECT_EQ(junk()->Items()->Count(), 1);
  // Message 2, which never left, and message 3, which came back.
  EXPECT_EQ(inbox()->Items()->Count(), 2);
  Pump(50);
  // The list still shows the junk folder, where message 1 is left.
  EXPECT_EQ(window().item_model()->count(), 1);
}

TEST_F(AddinWindowTest, TheDataFolderDialogRefusesAWrongPathAndTakesTheRightOne) {
  // Nothing remembered and the add-in's own folder empty: the dialog opens
  // over the window while the add-in connects.
  SaveQzSetting(settings_, keys::kFileLocation, "");
  // A folder without the data files, passed to Open below so that startup cannot find them there
  // either.
  test::TempFolder empty;
  std::string refusal;
  bool stayed_open = false;
  // Registered before Open, because the dialog runs while the session starts and Open does not
  // return until it is done.
  WhenForm("frmFilesBrowse", [&](QWidget* dialog) {
    SaveScreenshot(*dialog, "files_browse");
    auto* path = Find<QLineEdit>(*dialog, "Text1");
    ASSERT_NE(path, nullptr);
    path->setFocus();
    QTest::keyClicks(path, "/no/such/folder");
    AnswerBox(QMessageBox::Ok, [&](const std::string& text, const std::string& title) {
      refusal = text + " / " + title;
    });
    QTest::mouseClick(Find<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
    // The refusal must leave the dialog open and clear the box. The second path is typed into the
    // same box, so leftover text would be mixed into it.
    stayed_open = dialog->isVisible() && path->text().isEmpty();
    std::string folder = data_.folder();
    folder.pop_back();  // no separator at the end: the dialog adds it
    QTest::keyClicks(path, QString::fromStdString(folder));
    QTest::mouseClick(Find<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
  });
  Open({Fine(1)}, empty.folder());
  EXPECT_EQ(refusal, "The path you entered did not contain the needed files / Quenzil 1.5");
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The stored path has its separator again, although the one typed had none.
  EXPECT_EQ(GetQzSetting(settings_, keys::kFileLocation), data_.folder());
  EXPECT_NE(window().ToolBarNamed(kCommandBarName), nullptr);  // the add-in is active
}

}  // namespace
}  // namespace qz::desktop
