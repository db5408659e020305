#ifndef QUENZIL_CLI_TERMINAL_UI_H_
#define QUENZIL_CLI_TERMINAL_UI_H_

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace qz::cli {

// How Yes/No questions are answered.
enum class Answer {
  kAsk,  // on the terminal; No when there is none
  kYes,  // --yes
  kNo,   // --no
};

struct TerminalOptions {
  Answer answer = Answer::kAsk;
  // The descriptor questions are read from, a line at a time (the terminal's
  // standard input); -1 when the program has no terminal to ask.
  int keyboard_fd = -1;
  // Draw progress windows as a bar on one terminal line (redrawn with CR).
  // Off, a progress window prints its final state once.
  bool draw_progress = false;
  // The terminal the bar is drawn on, whose width the line is fitted to
  // (followed on SIGWINCH); -1: 80 columns.
  int terminal_fd = -1;
};

// The Ui service on a terminal. Everything goes to `err` (standard error), so
// that standard output carries only a command's results.
//
// Message boxes: an OK box prints its title and text (CR LF becomes a new
// line); a Yes/No box prints its question and takes the answer from the
// options: --yes/--no answer it (the answer is printed after it), otherwise
// it is asked on the keyboard ("y"/"yes" is Yes, anything else No) and,
// without a keyboard, answered No with a note saying so. The end of input
// (Ctrl-D) answers No and ends only that question: a terminal can be read
// again, so the next question is asked as usual. A Ctrl-C while a question
// waits (or one that came since the last yield) answers it: Yes when the
// question confirms a Cancel that a Ctrl-C pressed (PressCancel), so a second
// Ctrl-C stops the work between two items, and No for any other question.
// A SIGTERM or SIGHUP answers the same way.
//
// Forms shown modally run like a window that nobody touches: loaded, then
// their enabled timers fire in tab order, round after round, until none is
// enabled or the form unloads itself; a form still open then is closed with
// its close box. A form with a progress bar is drawn as a bar with its
// labels while it shows, fitted to the terminal's width: the bar narrows,
// and goes when even a short one leaves no room, and the text is cut, so
// the line never wraps and each redraw overwrites the last. PressCancel is the user's click on the
// Cancel button of the form on top. The data folder dialog asks for its folder on the keyboard;
// other forms that wait for the user (the Settings dialog) cannot be used on a terminal: a note
// says so and they are closed.
class TerminalUi : public Ui {
 public:
  TerminalUi(std::ostream& err, TerminalOptions options);
  ~TerminalUi() override;
  TerminalUi(const TerminalUi&) = delete;
  TerminalUi& operator=(const TerminalUi&) = delete;

  void ShowModal(ui::Form& form) override;
  void ShowModeless(ui::Form& form) override;
  // "title: text", a Yes/No box with its answer; details indented on lines
  // of their own below it.
  MsgBoxResult ShowBox(const BoxRequest& request) override;
  std::optional<std::string> FileDialog(FileDialogMode mode, std::string_view filter) override;

  // Clicks the enabled button captioned "Cancel" of the topmost form shown
  // modally. False when there is none (nothing was clicked). The next Yes/No
  // question is then taken as the confirmation of this Cancel.
  bool PressCancel();
  // The next Yes/No question is answered Yes without asking (a stop signal
  // confirming its own Cancel).
  void AnswerNextYes() { next_yes_ = true; }

  // The OK boxes shown that reported a failure (Box::failure).
  int failure_boxes() const { return failure_boxes_; }
  // Every box shown, title and text, in order.
  struct Box {
    std::string title;
    std::string text;
    MsgBoxResult answer;
    std::string details = {};
    // An OK box reporting a failure: titled kProductName (the default title
    // of the failure messages) or "ERROR".
    bool failure = false;
  };
  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  struct Shown {
    ui::Form* form;
    bool drawn = false;
    std::chrono::steady_clock::time_point last_draw{};
  };
  struct Reply {
    enum Kind { kLine, kEnd, kInterrupted } kind = kEnd;
    std::string text;
  };
  void Draw(Shown& shown, bool force);
  // The columns a progress line may use, read again after a SIGWINCH.
  size_t LineRoom();
  void EndLine();
  void AskForDataFolder(ui::Form& form);
  // One line from the keyboard; kInterrupted when a Ctrl-C or a stop signal
  // came first (the Ctrl-C is used up).
  Reply ReadReply();
  std::optional<std::string> ReadLine();

  std::ostream& err_;
  TerminalOptions options_;
  std::vector<Shown> modal_;  // forms shown modally, innermost last
  bool line_open_ = false;    // a progress line is on the screen
  bool next_yes_ = false;
  bool confirming_cancel_ = false;  // the next question confirms PressCancel's click
  size_t columns_ = 0;              // the terminal's width as last read; 0 unread
  bool follows_resizes_ = false;    // the SIGWINCH handler is ours
  int failure_boxes_ = 0;
  std::vector<Box> boxes_;
};

// The text of a message box for a terminal: CR LF and lone CRs become LF.
std::string TerminalText(std::string_view text);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_TERMINAL_UI_H_
