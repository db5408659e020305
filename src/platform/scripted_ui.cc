#include "platform/scripted_ui.h"

#include <stdexcept>
#include <utility>

namespace qz {

namespace {

// Runs the next script queued for the form's name, if any.
void RunNextScript(std::map<std::string, std::deque<std::function<void(ui::Form&)>>>& scripts,
                   ui::Form& form) {
  auto it = scripts.find(form.name());
  if (it == scripts.end() || it->second.empty()) return;
  // Taken off the queue first: the script may show the same form again.
  std::function<void(ui::Form&)> script = std::move(it->second.front());
  it->second.pop_front();
  script(form);
}

bool AnyTimerEnabled(const ui::Form& form) {
  for (ui::Timer* timer : form.Timers()) {
    if (timer->enabled()) return true;
  }
  return false;
}

}  // namespace

void ScriptedUi::ShowModal(ui::Form& form) {
  shown_forms.push_back(form.name());
  form.on_unload = nullptr;  // the loop below watches loaded()
  form.Load();
  if (form.loaded()) RunNextScript(scripts_, form);
  for (int round = 0; form.loaded() && AnyTimerEnabled(form); ++round) {
    if (round >= kMaxTimerRounds) {
      throw std::logic_error("form " + form.name() + ": a timer stays enabled for ever");
    }
    // Each enabled timer fires once per round, in tab order. The list is
    // fetched afresh for each timer, since a handler may rebuild the form.
    for (size_t i = 0; form.loaded(); ++i) {
      std::vector<ui::Timer*> timers = form.Timers();
      if (i >= timers.size()) break;
      timers[i]->Fire();
    }
  }
  if (form.loaded()) form.CloseBox();
  if (form.loaded()) form.Unload();
}

void ScriptedUi::ShowModeless(ui::Form& form) {
  shown_forms.push_back(form.name());
  form.on_unload = nullptr;
  form.Load();
  if (form.loaded()) RunNextScript(scripts_, form);
}

MsgBoxResult ScriptedUi::ShowBox(const BoxRequest& request) {
  MsgBoxResult answer = MsgBoxResult::kOk;
  if (request.buttons == MsgBoxButtons::kYesNo) {
    answer = default_answer;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
  }
  Box box{std::string(request.text), std::string(request.title), request.buttons, answer,
          std::string(request.details)};
  if (on_box) on_box(box);
  boxes.push_back(std::move(box));
  return answer;
}

std::optional<std::string> ScriptedUi::FileDialog(FileDialogMode mode, std::string_view filter) {
  file_dialogs.push_back({mode, std::string(filter)});
  if (file_names_.empty()) return std::nullopt;
  std::optional<std::string> path = std::move(file_names_.front());
  file_names_.pop_front();
  return path;
}

std::vector<std::string> ScriptedUi::BoxTexts() const {
  std::vector<std::string> texts;
  texts.reserve(boxes.size());
  for (const Box& box : boxes) texts.push_back(box.text);
  return texts;
}

}  // namespace qz
