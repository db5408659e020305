/*
 * These tests check ScriptedUi, which runs forms without a screen. A test queues scripts, answers
 * and file names beforehand, and the shown forms, boxes and dialogs are recorded for it to
 * inspect. ShowModal loads the form, runs the script queued for its name, fires its timers and
 * returns once the form is unloaded, so whatever it needs must be queued before the call. The form
 * classes write to a log shared with the test body, which shows the order of events across nested
 * forms.
 */
#include "platform/scripted_ui.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"

namespace qz {
namespace {

// A progress window like the scan's: its timer fires once, does the work,
// and unloads the form.
class ProgressForm : public ui::Form {
 public:
  // Both references are kept, so the Ui and the log must outlive the form.
  ProgressForm(Ui& ui, std::vector<std::string>& log) : Form("frmProgress"), ui_(ui), log_(log) {}
  // Null until BuildControls has run; still usable after Unload, when a test reads the caption.
  ui::Label* label = nullptr;
  ui::Timer* timer = nullptr;
  ui::Form* child = nullptr;  // shown modally from the timer when set

 protected:
  void BuildControls() override {
    label = &Add<ui::Label>("Label1");
    timer = &Add<ui::Timer>("Timer1");
    timer->on_timer = [this] {
      // Switched off first, so that the timer fires once although the handler shows other windows
      // before it unloads the form.
      timer->set_enabled(false);
      log_.push_back("timer");
      if (child != nullptr) ui_.ShowModal(*child);
      ui_.MsgBox("Done", MsgBoxButtons::kOkOnly, kProductName);
      Unload();
    };
  }
  void Form_Load() override { log_.push_back("load"); }

 private:
  Ui& ui_;
  std::vector<std::string>& log_;
};

class QuestionForm : public ui::Form {
 public:
  QuestionForm(Ui& ui, std::vector<std::string>& log) : Form("frmQuestion"), ui_(ui), log_(log) {}
  ui::Button* ok = nullptr;

 protected:
  void BuildControls() override {
    ok = &Add<ui::Button>("cmdOk");
    ok->on_click = [this] {
      MsgBoxResult answer = ui_.MsgBox("Sure?", MsgBoxButtons::kYesNo, "Warning");
      log_.push_back(answer == MsgBoxResult::kYes ? "yes" : "no");
      Unload();
    };
  }
  // ShowModal ends up here when neither a script nor a timer has closed the form. It has to
  // unload, or the form would stay open.
  void OnCloseBox() override {
    log_.push_back("close box");
    Unload();
  }

 private:
  Ui& ui_;
  std::vector<std::string>& log_;
};

TEST(ScriptedUi, ModalFormRunsScriptThenTimer) {
  ScriptedUi ui;
  std::vector<std::string> log;
  ProgressForm form(ui, log);
  // Runs after Form_Load and before the first timer. The cast holds because ProgressForm is the
  // class that uses this name.
  ui.OnShow("frmProgress", [&](ui::Form& f) {
    log.push_back("script");
    static_cast<ProgressForm&>(f).label->set_caption("Cleaning Inbox");
  });
  ui.ShowModal(form);
  EXPECT_EQ(log, (std::vector<std::string>{"load", "script", "timer"}));
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(form.label->caption(), "Cleaning Inbox");
  EXPECT_EQ(ui.shown_forms, (std::vector<std::string>{"frmProgress"}));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Quenzil");
  EXPECT_EQ(ui.boxes[0].answer, MsgBoxResult::kOk);
}

TEST(ScriptedUi, NestedModalAndAnswers) {
  ScriptedUi ui;
  std::vector<std::string> log;
  ProgressForm outer(ui, log);
  QuestionForm inner(ui, log);
  outer.child = &inner;
  // The first box to appear takes this answer. The inner form is shown from the outer timer before
  // "Done", so "Sure?" gets it.
  ui.QueueAnswer(MsgBoxResult::kYes);
  ui.OnShow("frmQuestion", [](ui::Form& f) { static_cast<QuestionForm&>(f).ok->Click(); });
  ui.ShowModal(outer);
  // The second time no script is queued: the close box ends it.
  ui.ShowModal(inner);
  // One "load" for three showings, since QuestionForm does not log its loading.
  EXPECT_EQ(log, (std::vector<std::string>{"load", "timer", "yes", "close box"}));
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"Sure?", "Done"}));
  EXPECT_EQ(ui.boxes[0].buttons, MsgBoxButtons::kYesNo);
  EXPECT_EQ(ui.boxes[0].title, "Warning");
  EXPECT_EQ(ui.shown_forms,
            (std::vector<std::string>{"frmProgress", "frmQuestion", "frmQuestion"}));

  // Without a queued answer a Yes/No box gets the default.
  EXPECT_EQ(ui.MsgBox("Again?", MsgBoxButtons::kYesNo, "Warning"), MsgBoxResult::kNo);
  ui.default_answer = MsgBoxResult::kYes;
  EXPECT_EQ(ui.MsgBox("Again?", MsgBoxButtons::kYesNo, "Warning"), MsgBoxResult::kYes);
}

TEST(ScriptedUi, FileDialogsFromTheQueue) {
  ScriptedUi ui;
  ui.QueueFileName("/data/list.qzd");
  // An empty optional in the queue plays a user who cancels the dialog.
  ui.QueueFileName(std::nullopt);
  EXPECT_EQ(ui.FileDialog(FileDialogMode::kSave, "Quenzil Data (*.qzd)|*.qzd"), "/data/list.qzd");
  EXPECT_EQ(ui.FileDialog(FileDialogMode::kOpen, "Quenzil Data (*.qzd)|*.qzd"), std::nullopt);
  EXPECT_EQ(ui.FileDialog(FileDialogMode::kOpen, "x"), std::nullopt);  // empty queue: cancelled
  ASSERT_EQ(ui.file_dialogs.size(), 3u);
  EXPECT_EQ(ui.file_dialogs[0].mode, FileDialogMode::kSave);
  EXPECT_EQ(ui.file_dialogs[0].filter, "Quenzil Data (*.qzd)|*.qzd");
}

// Its timer is left enabled and nothing unloads the form, so a modal loop without a limit would
// not return.
class EndlessForm : public ui::Form {
 public:
  EndlessForm() : Form("frmEndless") {}
  int fired = 0;

 protected:
  void BuildControls() override {
    auto& timer = Add<ui::Timer>("Timer1");
    timer.on_timer = [this] { ++fired; };
  }
};

TEST(ScriptedUi, TimerThatNeverStopsIsReported) {
  ScriptedUi ui;
  EndlessForm form;
  EXPECT_THROW(ui.ShowModal(form), std::logic_error);
  EXPECT_EQ(form.fired, ScriptedUi::kMaxTimerRounds);
}

TEST(ScriptedUi, ModelessFormStaysOpen) {
  ScriptedUi ui;
  std::vector<std::string> log;
  QuestionForm form(ui, log);
  bool ran = false;
  ui.OnShow("frmQuestion", [&](ui::Form&) { ran = true; });
  ui.ShowModeless(form);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(form.loaded());
  // An empty log shows that ShowModeless did not press the close box, as ShowModal does for a form
  // left open.
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace qz
