#include "cli/terminal_ui.h"

#include <algorithm>
#include <utility>

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/text.h"

namespace qz::cli {

namespace {

constexpr int kBarWidth = 30;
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

TerminalUi::TerminalUi(std::ostream& err, TerminalOptions options) : err_(err), options_(options) {}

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
  if (!options_.draw_progress) {
    // Without a live bar only the final state is printed, when the form ends.
    if (!force) return;
  } else if (!force && !done && now - shown.last_draw < kRedrawInterval) {
    return;
  }
  shown.last_draw = now;
  std::string line;
  for (const auto& control : form.controls()) {
    if (control->kind() != ui::ControlKind::kLabel || !control->IsShown()) continue;
    const std::string& caption = static_cast<ui::Label*>(control.get())->caption();
    if (caption.empty()) continue;
    if (!line.empty()) line += "  ";
    line += caption;
  }
  const int span = std::max(1, bar->max() - bar->min());
  const int filled = std::clamp((bar->value() - bar->min()) * kBarWidth / span, 0, kBarWidth);
  line += "  [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
  if (options_.draw_progress) {
    err_ << "\r" << line << "\x1b[K" << std::flush;
    line_open_ = true;
  } else if (force) {
    err_ << line << "\n";
  }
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
  cancel->Click();
  return true;
}

MsgBoxResult TerminalUi::MsgBox(std::string_view text, MsgBoxButtons buttons,
                                std::string_view title) {
  EndLine();
  const std::string shown = TerminalText(text);
  MsgBoxResult answer = MsgBoxResult::kOk;
  if (buttons == MsgBoxButtons::kOkOnly) {
    err_ << title << ": " << shown << "\n";
    if (title == "Quenzil" || title == "ERROR") ++failure_boxes_;
  } else if (std::exchange(next_yes_, false) || options_.answer == Answer::kYes) {
    err_ << title << ": " << shown << " [y/n] yes\n";
    answer = MsgBoxResult::kYes;
  } else if (options_.answer == Answer::kNo) {
    err_ << title << ": " << shown << " [y/n] no\n";
    answer = MsgBoxResult::kNo;
  } else if (options_.keyboard) {
    err_ << title << ": " << shown << " [y/n] " << std::flush;
    std::optional<std::string> line = ReadLine();
    if (!line) err_ << "\n";
    const std::string reply = line ? Lower(*line) : "";
    answer = (reply == "y" || reply == "yes") ? MsgBoxResult::kYes : MsgBoxResult::kNo;
  } else {
    err_ << title << ": " << shown << " [y/n] no (no terminal to ask; --yes or --no answers)\n";
    answer = MsgBoxResult::kNo;
  }
  err_ << std::flush;
  boxes_.push_back({std::string(title), std::string(text), answer});
  return answer;
}

void TerminalUi::FailureBox(std::string_view text, std::string_view details,
                            std::string_view title) {
  MsgBox(text, MsgBoxButtons::kOkOnly, title);
  if (details.empty()) return;
  // Indented, a line of its own for each line of the details.
  err_ << "  " << ReplaceAll(TerminalText(details), "\n", "\n  ") << "\n" << std::flush;
  boxes_.back().details = std::string(details);
}

std::optional<std::string> TerminalUi::FileDialog(FileDialogMode mode, std::string_view filter) {
  EndLine();
  if (!options_.keyboard) {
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
  if (!text || !options_.keyboard) return;  // closed by ShowModal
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

std::optional<std::string> TerminalUi::ReadLine() {
  std::string line;
  if (!options_.keyboard || !std::getline(*options_.keyboard, line)) return std::nullopt;
  return line;
}

}  // namespace qz::cli
