#ifndef QUENZIL_PLATFORM_SCRIPTED_UI_H_
#define QUENZIL_PLATFORM_SCRIPTED_UI_H_

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace qz {

// A Ui for tests and demos: message boxes are recorded and answered from a
// queue, file dialogs from another, and a form shown modally runs the script
// queued for its name.
//
// ShowModal(form): Load(); then, while the form is loaded: the next script
// queued for the form's name runs (once); then enabled timers fire (in tab
// order, each once per round) until none is enabled; if the form is still
// open after its script and with no enabled timer, the close box is pressed.
// Nested ShowModal calls (a dialog opening another) work the same way.
// A form whose timers stay enabled for kMaxTimerRounds rounds is a test
// that would never end: ShowModal throws std::logic_error. A form that its
// close box does not unload is unloaded, so that ShowModal always returns
// with the form unloaded.
class ScriptedUi : public Ui {
 public:
  struct Box {
    std::string text;
    std::string title;
    MsgBoxButtons buttons;
    MsgBoxResult answer;
    std::string details;  // FailureBox's details; empty for other boxes
  };

  static constexpr int kMaxTimerRounds = 100000;

  void ShowModal(ui::Form& form) override;
  void ShowModeless(ui::Form& form) override;
  MsgBoxResult ShowBox(const BoxRequest& request) override;
  std::optional<std::string> FileDialog(FileDialogMode mode, std::string_view filter) override;

  // The answer to the next Yes/No box. Without one queued, a Yes/No box is
  // answered `default_answer`. OK boxes are always answered kOk.
  void QueueAnswer(MsgBoxResult answer) { answers_.push_back(answer); }
  MsgBoxResult default_answer = MsgBoxResult::kNo;

  // The result of the next file dialog (nothing = cancelled).
  void QueueFileName(std::optional<std::string> path) { file_names_.push_back(std::move(path)); }

  // Runs `script` the next time a form of that name is shown modally or
  // modelessly; scripts for one name run in the order queued.
  void OnShow(const std::string& form_name, std::function<void(ui::Form&)> script) {
    scripts_[form_name].push_back(std::move(script));
  }

  // Every box shown, in order, and the names of the forms shown.
  std::vector<Box> boxes;
  std::vector<std::string> shown_forms;
  struct FileDialogCall {
    FileDialogMode mode;
    std::string filter;
  };
  std::vector<FileDialogCall> file_dialogs;

  // Texts of the boxes shown, for compact assertions.
  std::vector<std::string> BoxTexts() const;
  // Called for every box before it is answered (a demo prints it).
  std::function<void(const Box&)> on_box;

 private:
  std::deque<MsgBoxResult> answers_;
  std::deque<std::optional<std::string>> file_names_;
  std::map<std::string, std::deque<std::function<void(ui::Form&)>>> scripts_;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_SCRIPTED_UI_H_
