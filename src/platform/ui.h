#ifndef QUENZIL_PLATFORM_UI_H_
#define QUENZIL_PLATFORM_UI_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/form.h"

namespace qz {

enum class MsgBoxButtons { kOkOnly, kYesNo };
enum class MsgBoxResult { kOk, kYes, kNo };
enum class FileDialogMode { kOpen, kSave };

// What one message box shows: `text` exactly as given (CR LF breaks the
// line), `title` as its caption, its buttons, and for a failure the
// failure's details apart from the text, as a window's box shows its
// details and a terminal a line of its own (empty for other boxes). A Ui
// that has nowhere to show details shows the text alone.
struct BoxRequest {
  std::string_view text;
  MsgBoxButtons buttons = MsgBoxButtons::kOkOnly;
  std::string_view title;
  std::string_view details;
};

// The user interface as the system sees it: forms shown modally or
// modelessly, message boxes and file dialogs. The scripted Ui (tests) and
// the Qt Ui (desktop program) implement it.
class Ui {
 public:
  virtual ~Ui() = default;

  // Loads the form (Form::Load), shows it and returns once it has unloaded.
  // While it shows, its enabled timers fire and user actions run its
  // handlers.
  virtual void ShowModal(ui::Form& form) = 0;
  // Loads and shows the form and returns at once.
  virtual void ShowModeless(ui::Form& form) = 0;

  // One modal message box, shown as `box` says. The user's answer: kOk for
  // an OK box. Every box goes through here; MsgBox and FailureBox only
  // fill the request in.
  virtual MsgBoxResult ShowBox(const BoxRequest& box) = 0;

  // A modal message box. `title` is the caption; callers pass kProductName
  // for the default title.
  MsgBoxResult MsgBox(std::string_view text, MsgBoxButtons buttons, std::string_view title) {
    return ShowBox({.text = text, .buttons = buttons, .title = title});
  }

  // An OK box reporting a failure: `text` exactly as MsgBox shows it, and
  // `details` (Failure::detail) apart from it.
  void FailureBox(std::string_view text, std::string_view details, std::string_view title) {
    ShowBox({.text = text, .buttons = MsgBoxButtons::kOkOnly, .title = title, .details = details});
  }

  // A file open or save dialog with one file type list in the form
  // "Description (*.ext)|*.ext". The chosen full path, or nothing when the
  // user cancelled.
  virtual std::optional<std::string> FileDialog(FileDialogMode mode, std::string_view filter) = 0;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_UI_H_
