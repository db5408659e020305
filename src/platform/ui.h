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

  // A modal message box. `title` is the caption; callers pass kProductName
  // for the default title.
  virtual MsgBoxResult MsgBox(std::string_view text, MsgBoxButtons buttons,
                              std::string_view title) = 0;

  // An OK box reporting a failure: `text` exactly as MsgBox shows it, and
  // `details` (Failure::detail) apart from it, as a window's box shows its
  // details and a terminal a line of its own. Without details it is
  // MsgBox(text, kOkOnly, title). A Ui that has nowhere to show details
  // shows the text alone.
  virtual void FailureBox(std::string_view text, std::string_view details, std::string_view title) {
    (void)details;
    MsgBox(text, MsgBoxButtons::kOkOnly, title);
  }

  // A file open or save dialog with one file type list in the form
  // "Description (*.ext)|*.ext". The chosen full path, or nothing when the
  // user cancelled.
  virtual std::optional<std::string> FileDialog(FileDialogMode mode, std::string_view filter) = 0;
};

}  // namespace qz

#endif  // QUENZIL_PLATFORM_UI_H_
