#include "cli/terminal_ui.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/stop_signals.h"
#include "platform/text.h"

namespace qz::cli {

namespace {

constexpr size_t kBarWidth = 30;
// A bar narrower than this says nothing; the line then shows only its text.
constexpr size_t kMinBarWidth = 5;
constexpr size_t kDefaultColumns = 80;

// Set by SIGWINCH; the next redraw reads the width again.
std::atomic<bool> resized{false};
int resize_handlers = 0;  // TerminalUis following resizes
struct sigaction previous_winch;

void OnResize(int) { resized.store(true); }
// A bar redraws at most this often; a terminal cannot show more and a scan
// of many small messages would spend its time drawing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(80);
// A form that keeps a timer enabled for ever would never let the command end.
constexpr int kMaxTimerRounds = 1000000;

bool AnyTimerEnabled(const ui::Form& form) {
  for (ui::Timer* timer : form.Timers()) {
    if (timer->enabled()) return true;
  }
  return false;
}

template <typename T>
T* FirstOf(const ui::Form& form, ui::ControlKind kind) {
  for (const auto& control : form.controls()) {
    if (control->kind() == kind) return static_cast<T*>(control.get());
  }
  return nullptr;
}

ui::Button* ButtonCaptioned(const ui::Form& form, std::string_view caption) {
  for (const auto& control : form.controls()) {
    if (control->kind() != ui::ControlKind::kButton || !control->enabled()) continue;
    auto* button = static_cast<ui::Button*>(control.get());
    if (LowerCase(button->caption()) == LowerCase(caption)) return button;
  }
  return nullptr;
}

std::string Lower(std::string_view text) { return LowerCase(TrimBlanks(text)); }

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TerminalUi::TerminalUi(std::ostream& err, TerminalOptions options) : err_(err), options_(options) {
  if (!options_.draw_progress || options_.terminal_fd < 0) return;
  follows_resizes_ = true;
  if (resize_handlers++ > 0) return;
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_winch);
}

TerminalUi::~TerminalUi() {
  if (follows_resizes_ && --resize_handlers == 0) sigaction(SIGWINCH, &previous_winch, nullptr);
}

void TerminalUi::ShowModal(ui::Form& form) {
  form.on_unload = nullptr;  // the loop below watches loaded()
  form.Load();
  modal_.push_back(Shown{&form});
  const size_t depth = modal_.size() - 1;
  if (auto* bar = FirstOf<ui::ProgressBar>(form, ui::ControlKind::kProgressBar)) {
    auto redraw = [this, depth](ui::Control&) {
      if (depth < modal_.size()) Draw(modal_[depth], false);
    };
    bar->AddListener(redraw);
    for (const auto& control : form.controls()) {
      if (control->kind() == ui::ControlKind::kLabel) control->AddListener(redraw);
    }
  }
  try {
    if (form.loaded() && form.name() == "frmFilesBrowse") AskForDataFolder(form);
    for (int round = 0; form.loaded() && AnyTimerEnabled(form) && round < kMaxTimerRounds;
         ++round) {
      // The list is fetched afresh for each timer: a handler may rebuild it.
      for (size_t i = 0; form.loaded(); ++i) {
        std::vector<ui::Timer*> timers = form.Timers();
        if (i >= timers.size()) break;
        timers[i]->Fire();
      }
    }
    if (form.loaded() && !FirstOf<ui::ProgressBar>(form, ui::ControlKind::kProgressBar)) {
      EndLine();
      err_ << "The window \"" << (form.caption.empty() ? form.name() : form.caption)
           << "\" cannot be used on a terminal; it was closed.\n";
    }
    if (form.loaded()) form.CloseBox();
    if (form.loaded()) form.Unload();
  } catch (...) {
    modal_.pop_back();
    EndLine();
    throw;
  }
  if (modal_.back().drawn) Draw(modal_.back(), true);
  modal_.pop_back();
  EndLine();
}

void TerminalUi::ShowModeless(ui::Form& form) {
  // Nothing on a terminal can stay open beside the command.
  form.on_unload = nullptr;
  form.Load();
  EndLine();
  err_ << "The window \"" << (form.caption.empty() ? form.name() : form.caption)
       << "\" cannot be used on a terminal; it was closed.\n";
  if (form.loaded()) form.Unload();
}

void TerminalUi::Draw(Shown& shown, bool force) {
  const ui::Form& form = *shown.form;
  auto* bar = FirstOf<ui::ProgressBar>(form, ui::ControlKind::kProgressBar);
  if (!bar) return;
  const auto now = std::chrono::steady_clock::now();
  const bool done = bar->value() >= bar->max();
  shown.drawn = true;
  const bool resize = options_.draw_progress && resized.exchange(false);
  if (resize) columns_ = 0;
  if (!options_.draw_progress) {
    // Without a live bar only the final state is printed, when the form ends.
    if (!force) return;
  } else if (!force && !done && !resize && now - shown.last_draw < kRedrawInterval) {
    return;
  }
  shown.last_draw = now;
  std::vector<std::string_view> captions;
  for (const auto& control : form.controls()) {
    if (control->kind() != ui::ControlKind::kLabel || !control->IsShown()) continue;
    const std::string& caption = static_cast<ui::Label*>(control.get())->caption();
    if (!caption.empty()) captions.push_back(caption);
  }
  // A printed line is not fitted: it is read later, not redrawn over.
  const size_t room = options_.draw_progress ? LineRoom() : SIZE_MAX;
  // Too narrow a line loses its first labels (the window's title) before
  // the last, which says how far the work is.
  auto joined = [&captions](size_t from) {
    std::string text;
    for (size_t i = from; i < captions.size(); ++i) {
      if (!text.empty()) text += "  ";
      text += captions[i];
    }
    return text;
  };
  size_t first = 0;
  while (first + 1 < captions.size() && CharCount(joined(first)) > room) ++first;
  const std::string text = joined(first);
  const size_t text_width = CharCount(text);
  const size_t frame = 4;  // "  [" and "]"
  size_t cells = kBarWidth;
  if (text_width + frame + cells > room) {
    cells = room > text_width + frame ? room - text_width - frame : 0;
  }
  std::string line;
  if (cells >= kMinBarWidth) {
    const int span = std::max(1, bar->max() - bar->min());
    const int64_t value = bar->value() - bar->min();
    const size_t filled = static_cast<size_t>(std::clamp<int64_t>(
        value * static_cast<int64_t>(cells) / span, 0, static_cast<int64_t>(cells)));
    line = text + "  [" + std::string(filled, '#') + std::string(cells - filled, '.') + "]";
  } else {
    line = LeftChars(text, room);
  }
  if (options_.draw_progress) {
    err_ << "\r" << line << "\x1b[K" << std::flush;
    line_open_ = true;
  } else if (force) {
    err_ << line << "\n";
  }
}

size_t TerminalUi::LineRoom() {
  if (columns_ == 0) {
    winsize size{};
    columns_ = options_.terminal_fd >= 0 && ioctl(options_.terminal_fd, TIOCGWINSZ, &size) == 0 &&
                       size.ws_col > 0
                   ? size.ws_col
                   : kDefaultColumns;
  }
  // Writing into the last column makes some terminals wrap at once.
  return std::max<size_t>(columns_, 2) - 1;
}

void TerminalUi::EndLine() {
  if (!line_open_) return;
  err_ << "\n";
  line_open_ = false;
}

bool TerminalUi::PressCancel() {
  if (modal_.empty()) return false;
  ui::Button* cancel = ButtonCaptioned(*modal_.back().form, "Cancel");
  if (!cancel) return false;
  confirming_cancel_ = true;
  cancel->Click();
  return true;
}

MsgBoxResult TerminalUi::ShowBox(const BoxRequest& request) {
  EndLine();
  const std::string_view title = request.title;
  const std::string shown = TerminalText(request.text);
  MsgBoxResult answer = MsgBoxResult::kOk;
  const bool failure =
      request.buttons == MsgBoxButtons::kOkOnly && (title == kProductName || title == "ERROR");
  if (failure) ++failure_boxes_;
  if (request.buttons == MsgBoxButtons::kOkOnly) {
    err_ << title << ": " << shown << "\n";
  } else if (const bool confirming = std::exchange(confirming_cancel_, false);
             std::exchange(next_yes_, false) || options_.answer == Answer::kYes) {
    err_ << title << ": " << shown << " [y/n] yes\n";
    answer = MsgBoxResult::kYes;
  } else if (options_.answer == Answer::kNo) {
    err_ << title << ": " << shown << " [y/n] no\n";
    answer = MsgBoxResult::kNo;
  } else if (options_.keyboard_fd >= 0) {
    err_ << title << ": " << shown << " [y/n] " << std::flush;
    const Reply reply = ReadReply();
    if (reply.kind == Reply::kInterrupted) {
      answer = confirming ? MsgBoxResult::kYes : MsgBoxResult::kNo;
      err_ << (confirming ? "yes" : "no") << " (interrupted)\n";
    } else {
      if (reply.kind == Reply::kEnd) err_ << "\n";
      const std::string text = Lower(reply.text);
      answer = (text == "y" || text == "yes") ? MsgBoxResult::kYes : MsgBoxResult::kNo;
    }
  } else {
    err_ << title << ": " << shown << " [y/n] no (no terminal to ask; --yes or --no answers)\n";
    answer = MsgBoxResult::kNo;
  }
  if (!request.details.empty()) {
    // Indented, a line of its own for each line of the details.
    err_ << "  " << ReplaceAll(TerminalText(request.details), "\n", "\n  ") << "\n";
  }
  err_ << std::flush;
  boxes_.push_back({std::string(title), std::string(request.text), answer,
                    std::string(request.details), failure});
  return answer;
}

std::optional<std::string> TerminalUi::FileDialog(FileDialogMode mode, std::string_view filter) {
  EndLine();
  if (options_.keyboard_fd < 0) {
    err_ << "No file can be chosen without a terminal.\n";
    return std::nullopt;
  }
  err_ << (mode == FileDialogMode::kOpen ? "File to open" : "File to save") << " ("
       << filter.substr(0, filter.find('|')) << "), empty to cancel: " << std::flush;
  std::optional<std::string> line = ReadLine();
  if (!line || TrimBlanks(*line).empty()) return std::nullopt;
  return std::string(TrimBlanks(*line));
}

void TerminalUi::AskForDataFolder(ui::Form& form) {
  auto* text = FirstOf<ui::TextBox>(form, ui::ControlKind::kTextBox);
  if (!text || options_.keyboard_fd < 0) return;  // closed by ShowModal
  while (form.loaded()) {
    EndLine();
    for (const auto& control : form.controls()) {
      if (control->kind() == ui::ControlKind::kLabel) {
        err_ << TerminalText(static_cast<ui::Label*>(control.get())->caption()) << "\n";
      }
    }
    err_ << "Folder (empty to cancel): " << std::flush;
    std::optional<std::string> line = ReadLine();
    if (!line || TrimBlanks(*line).empty()) return;
    text->Type(TrimBlanks(*line));
    // Ok closes the dialog when the folder holds the files and complains
    // otherwise.
    ui::Button* ok = ButtonCaptioned(form, "Ok");
    if (!ok) return;
    ok->Click();
  }
}

TerminalUi::Reply TerminalUi::ReadReply() {
  Reply reply;
  const int fd = options_.keyboard_fd;
  if (fd < 0) return reply;
  // The stop signals stay blocked except inside ppoll, so one that comes
  // after the look at the counts still ends the wait.
  sigset_t stop, before;
  sigemptyset(&stop);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, signal_number);
  pthread_sigmask(SIG_BLOCK, &stop, &before);
  // Read a byte at a time: nothing is read ahead of the line, so the next
  // question starts where this one ended. The end of input ends only this
  // reply, because a terminal gives more after Ctrl-D.
  for (;;) {
    if (TakeInterrupts() > 0 || StopRequested()) {
      reply.kind = Reply::kInterrupted;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (ppoll(&p, 1, nullptr, &before) < 0) {
      if (errno == EINTR) continue;
      reply.kind = Reply::kEnd;
      break;
    }
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      reply.kind = Reply::kEnd;
      break;
    }
    if (c == '\n') {
      reply.kind = Reply::kLine;
      break;
    }
    reply.text += c;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return reply;
}

std::optional<std::string> TerminalUi::ReadLine() {
  Reply reply = ReadReply();
  if (reply.kind != Reply::kLine) return std::nullopt;
  return std::move(reply.text);
}

}  // namespace qz::cli
