// Command bars kept in the host's state file.
#include <gtest/gtest.h>

#include "maildir_test_util.h"
#include "platform/failure.h"

namespace qz::host::maildir {
namespace {

// Sets values that differ from each other, reopens the host and reads them back. The block ends
// before the reopening, so no reference into the first run is still held.
TEST(CommandBars, KeptBarsAndButtonsComeBackInTheNextRun) {
  MaildirFixture f;
  f.host->OpenExplorer(f.Inbox());
  {
    Ref<CommandBars> bars = f.host->application()->ActiveExplorer()->CommandBars();
    Ref<CommandBar> bar = bars->Add("Quenzil");
    bar->SetPosition(kBarTop);
    bar->SetVisible(true);
    Ref<CommandBarControl> button = bar->Controls()->Add(kControlButton, false);
    // The state file separates its fields with tabs, so a caption holding both a tab and a
    // backslash shows that such characters are escaped on writing and restored on reading.
    button->SetCaption("Clean\tFolder \\ 1");
    button->SetStyle(kButtonIconAndCaption);
    button->SetFaceId(721);
    button->SetTag("Clean Folder");
    button->SetOnAction("!<SpamFilter.Connect>");
    button->SetEnabled(false);
    // The second argument marks this button as temporary. It counts while the host runs, giving 2,
    // but is not written, so 1 is left after the reopening.
    bar->Controls()->Add(kControlButton, true)->SetCaption("temporary");
    EXPECT_EQ(bar->Controls()->Count(), 2);
  }
  f.Open();
  f.host->OpenExplorer(f.Inbox());
  Ref<CommandBars> bars = f.host->application()->ActiveExplorer()->CommandBars();
  ASSERT_EQ(bars->Count(), 1);
  Ref<CommandBar> bar = bars->Item("Quenzil");
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Position(), kBarTop);
  ASSERT_EQ(bar->Controls()->Count(), 1);
  Ref<CommandBarControl> button = bar->Controls()->Item(1);
  EXPECT_EQ(button->Caption(), "Clean\tFolder \\ 1");
  EXPECT_EQ(button->Style(), kButtonIconAndCaption);
  EXPECT_EQ(button->FaceId(), 721);
  EXPECT_EQ(button->Tag(), "Clean Folder");
  EXPECT_EQ(button->OnAction(), "!<SpamFilter.Connect>");
  EXPECT_FALSE(button->Enabled());
  EXPECT_TRUE(f.warnings.empty());
}

// Damage is handled line by line. The Quenzil line is dropped for a number beyond 32 bits, and the
// short button line, the plain garbage and the binary bytes are dropped too, which makes four
// warnings. The Ok bar between them is still loaded.
TEST(CommandBars, ADamagedStateFileIsReportedAndRunsOn) {
  MaildirFixture f;
  mkdir(f.temp.File("state").c_str(), 0700);
  WriteWhole(f.temp.File("state/command-bars.txt"),
             "quenzil-command-bars\t1\nbar\tQuenzil\t1\t99999999999999\nbar\tOk\t1\t1\n"
             "button\tonly two\tfields\ngarbage\n\x01\x02\xff\n");
  f.Open();
  f.host->OpenExplorer(f.Inbox());
  Ref<CommandBars> bars = f.host->application()->ActiveExplorer()->CommandBars();
  EXPECT_EQ(bars->Count(), 1);
  EXPECT_EQ(bars->Item(1)->Name(), "Ok");
  EXPECT_EQ(f.warnings.size(), 4u);
  EXPECT_THROW(bars->Item("Quenzil"), Failure);
}

// The first click connects the add-in in mode 0, and the second finds it loaded and raises just
// the event. No "startup" entry appears, because the add-in was loaded on demand and not with the
// host.
TEST(CommandBars, AClickLoadsTheAddInItsActionNamesThenRaisesClick) {
  MaildirFixture f;
  f.host->OpenExplorer(f.Inbox());
  struct Probe : IDTExtensibility2 {
    explicit Probe(std::vector<std::string>& log) : log(log) {}
    void IDTExtensibility2_OnConnection(Ref<Application>, int32_t mode, Custom&) override {
      log.push_back("connect " + std::to_string(mode));
    }
    void IDTExtensibility2_OnDisconnection(int32_t, Custom&) override {
      log.push_back("disconnect");
    }
    void IDTExtensibility2_OnAddInsUpdate(Custom&) override {}
    void IDTExtensibility2_OnStartupComplete(Custom&) override { log.push_back("startup"); }
    void IDTExtensibility2_OnBeginShutdown(Custom&) override { log.push_back("begin shutdown"); }
    std::vector<std::string>& log;
  };
  std::vector<std::string> log;
  f.host->RegisterAddIn({"Probe.Connect", [&] { return std::make_unique<Probe>(log); }});
  Ref<CommandBarControl> button =
      f.host->application()->ActiveExplorer()->CommandBars()->Add("Bar")->Controls()->Add(
          kControlButton, false);
  button->SetOnAction(OnActionFor("Probe.Connect"));
  Subscription click =
      button->Click().Subscribe([&](Ref<CommandBarControl>, bool&) { log.push_back("click"); });
  f.host->Click(button);
  f.host->Click(button);
  // Has to run while log is alive. The probe holds a reference to log, which is declared after f
  // and so is destroyed before the host. It also adds the last two entries that the comparison
  // expects.
  f.host->ShutDown();
  EXPECT_EQ(log, (std::vector<std::string>{"connect 0", "click", "click", "begin shutdown",
                                           "disconnect"}));
}

}  // namespace
}  // namespace qz::host::maildir
