// File dialogs, their file type lists, and the message loop's yield.

#include "desktop/qt_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "desktop/qt_message_loop.h"
#include "qt_app.h"

namespace qz::desktop {
namespace {

TEST(NameFilters, FileTypeListsBecomeQtFilters) {
  struct Case {
    const char* list;
    const char* filters;  // Qt's filters joined by " | "
  };
  const Case cases[] = {
      {"Quenzil Data (*.qzd)|*.qzd", "Quenzil Data (*.qzd)"},
      {"Quenzil Data|*.qzd", "Quenzil Data (*.qzd)"},
      {"Text (*.txt;*.dat)|*.txt;*.dat|All (*.*)|*.*", "Text (*.txt *.dat) | All (*.*)"},
      {"Odd|", "Odd (*)"},
      {"", "All files (*)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameFiltersOf(c.list).join(" | ").toStdString(), c.filters) << c.list;
  }
}

// Every title the system gives its boxes, on the shortest texts it shows in
// them: the title reads in full, as given, and no box carries an icon.
TEST(QtUiMsgBox, TitlesShowInFullAndNoBoxHasAnIcon) {
  struct Case {
    const char* title;
    const char* text;
    MsgBoxButtons buttons;
  };
  const Case cases[] = {
      {"Warning", "Are You Sure?", MsgBoxButtons::kYesNo},
      {"Warning", "Are you sure you want to save your settings?", MsgBoxButtons::kYesNo},
      {"Quenzil 1.5", "Done Exporting Filters", MsgBoxButtons::kOkOnly},
      {"Quenzil", "1", MsgBoxButtons::kOkOnly},
      {"ERROR", "x", MsgBoxButtons::kOkOnly},
      {"Error", "Address already added", MsgBoxButtons::kOkOnly},
  };
  QtUi ui;
  for (const Case& c : cases) {
    bool seen = false;
    testing::WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                       [&](QWidget* w) {
                         auto* box = qobject_cast<QMessageBox*>(w);
                         seen = true;
                         EXPECT_EQ(box->windowTitle().toStdString(), c.title);
                         EXPECT_EQ(box->icon(), QMessageBox::NoIcon) << c.title;
                         EXPECT_TRUE(box->iconPixmap().isNull()) << c.title;
                         EXPECT_GE(box->width(), TitleBarWidth(box->windowTitle())) << c.title;
                         box->escapeButton()->click();
                       });
    ui.MsgBox(c.text, c.buttons, c.title);
    EXPECT_TRUE(seen) << c.title;
  }
  testing::CloseAllModals();
}

// Types `name` into the open file dialog and accepts it.
void ChooseInFileDialog(const QString& path) {
  testing::WhenModal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                     [path](QWidget* w) {
                       auto* dialog = qobject_cast<QFileDialog*>(w);
                       EXPECT_EQ(dialog->nameFilters(), QStringList{"Quenzil Data (*.qzd)"});
                       auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
                       ASSERT_NE(edit, nullptr);
                       edit->setText(path);
                       QTest::keyClick(edit, Qt::Key_Return);
                     });
}

TEST(QtUiFileDialog, OpenAndSaveReturnTheChosenPathAndCancelNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString existing = dir.filePath("banned.qzd");
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\r\nspam@example.com\r\n");
  }
  QtUi ui;
  ChooseInFileDialog(existing);
  std::optional<std::string> opened =
      ui.FileDialog(FileDialogMode::kOpen, "Quenzil Data (*.qzd)|*.qzd");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, existing.toStdString());

  // Saving may name a file that does not exist yet, and over an existing
  // one it asks nothing.
  QString fresh = dir.filePath("export.qzd");
  ChooseInFileDialog(fresh);
  EXPECT_EQ(ui.FileDialog(FileDialogMode::kSave, "Quenzil Data (*.qzd)|*.qzd"),
            fresh.toStdString());
  ChooseInFileDialog(existing);
  EXPECT_EQ(ui.FileDialog(FileDialogMode::kSave, "Quenzil Data (*.qzd)|*.qzd"),
            existing.toStdString());

  testing::WhenModal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                     [](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
  EXPECT_EQ(ui.FileDialog(FileDialogMode::kOpen, "Quenzil Data (*.qzd)|*.qzd"), std::nullopt);
  testing::CloseAllModals();
}

TEST(QtMessageLoop, DoEventsRunsPendingEventsAndTicksMove) {
  QtMessageLoop loop;
  int ran = 0;
  QTimer::singleShot(0, [&] { ++ran; });
  QMetaObject::invokeMethod(
      qApp, [&] { ++ran; }, Qt::QueuedConnection);
  loop.DoEvents();
  EXPECT_EQ(ran, 2);

  // Ticks count real milliseconds on a clock that never goes back.
  uint32_t before = loop.TickCount();
  QTest::qSleep(30);
  uint32_t after = loop.TickCount();
  EXPECT_GE(after - before, 30u);
  EXPECT_LT(after - before, 5000u);
}

TEST(QtMessageLoop, TimersExpiringDuringLongWorkRunInsideDoEvents) {
  // The Cancel click and new mail reach a scan this way.
  QtMessageLoop loop;
  bool fired = false;
  QTimer::singleShot(20, [&] { fired = true; });
  uint32_t start = loop.TickCount();
  while (!fired && loop.TickCount() - start < 5000) loop.DoEvents();
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace qz::desktop
