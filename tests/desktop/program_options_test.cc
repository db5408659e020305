// The desktop program's command line: Qt's own window options are left to
// QApplication, so that the program's parser sees only its own.

#include <gtest/gtest.h>

#include <QStringList>

#include "desktop/program_session.h"

namespace qz::desktop {
namespace {

TEST(WithoutQtOptions, TakesOutQtsOptionsAndTheirValuesOnly) {
  const struct {
    QStringList given;
    QStringList kept;
  } cases[] = {
      {{"q", "--demo", "-platform", "offscreen"}, {"q", "--demo"}},
      {{"q", "--platform", "offscreen", "--memory"}, {"q", "--memory"}},
      {{"q", "-style", "fusion", "-reverse", "--demo"}, {"q", "--demo"}},
      {{"q", "-style=fusion", "--stylesheet=a.css", "-widgetcount"}, {"q"}},
      {{"q", "-qwindowgeometry", "640x480", "-qwindowtitle", "T", "-qwindowicon", "i.png"}, {"q"}},
      {{"q", "-platformtheme", "x", "-platformpluginpath", "/p", "-plugin", "evdev"}, {"q"}},
      {{"q", "-session", "s", "-testability", "-qmljsdebugger=port:1"}, {"q"}},
      {{"q", "-display", ":1", "-geometry", "10x10", "--maildir", "M"}, {"q", "--maildir", "M"}},
      // Only words with a dash are options, as for Qt.
      {{"q", "--screenshot", "platform"}, {"q", "--screenshot", "platform"}},
      // Only the three that Qt reads joined take "=value"; others stay.
      {{"q", "-platform=offscreen", "-reverse=1"}, {"q", "-platform=offscreen", "-reverse=1"}},
      {{"q", "--frobnicate", "-h", "--version"}, {"q", "--frobnicate", "-h", "--version"}},
      // Qt takes an option that wants a value even as the last argument.
      {{"q", "--demo", "-platform"}, {"q", "--demo"}},
      {{"-platform"}, {"-platform"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithoutQtOptions(c.given), c.kept) << c.given.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace qz::desktop
