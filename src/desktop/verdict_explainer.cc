#include "desktop/verdict_explainer.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "engine/verdict.h"
#include "platform/failure.h"
#include "platform/message_loop.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "store/categories.h"
#include "store/phrase_table.h"
#include "store/sender_lists.h"
#include "store/settings_keys.h"
#include "store/state.h"

namespace qz::desktop {

namespace {

// Explaining is a read made while the window draws: it must not run other
// events inside it, so this loop never yields.
class StillLoop : public MessageLoop {
 public:
  void DoEvents() override {}
  uint32_t TickCount() override { return 0; }
};

// Boxes become part of the explanation instead of interrupting the user.
class CollectingUi : public Ui {
 public:
  void ShowModal(ui::Form&) override {}
  void ShowModeless(ui::Form&) override {}
  MsgBoxResult MsgBox(std::string_view text, MsgBoxButtons buttons, std::string_view) override {
    boxes.emplace_back(text);
    return buttons == MsgBoxButtons::kYesNo ? MsgBoxResult::kNo : MsgBoxResult::kOk;
  }
  std::optional<std::string> FileDialog(FileDialogMode, std::string_view) override {
    return std::nullopt;
  }
  std::vector<std::string> boxes;
};

std::string Score(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  return buffer;
}

std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string VerdictCategoryName(int16_t verdict_id) {
  for (int16_t filter_id = 1; filter_id <= 7; ++filter_id) {
    if (VerdictCategoryOfFilterId(filter_id) == verdict_id) {
      return std::string(*CategoryName(filter_id));
    }
  }
  return "Category " + Decimal(verdict_id);
}

}  // namespace

std::string ExplainVerdict(SettingsStore& settings, host::Components& components,
                           const host::Ref<host::MailItem>& item) {
  StillLoop loop;
  CollectingUi ui;
  RecordingShell shell;
  Services services{.settings = settings,
                    .ui = ui,
                    .loop = loop,
                    .shell = shell,
                    .components = components,
                    .create_application = [] { return host::Ref<host::Application>(); }};
  AddinState s(services);
  s.DataFolder = GetQzSetting(settings, keys::kFileLocation);
  if (s.DataFolder.empty()) return "The data folder has not been located yet.";

  std::string text;
  auto note = [&text](const std::string& line) { text += line + "\n"; };
  try {
    LoadSenderLists(s);
    LoadPhraseTable(s);
  } catch (const Failure& f) {
    return "The data files could not be read: " + f.description();
  }

  Verdict v;
  try {
    v = JudgeMail(s, item);
  } catch (const Failure& f) {
    return "The verdict failed: " + f.description();
  }

  note(v.junk ? "Junk: the total reaches 3.0." : "Not junk: the total stays below 3.0.");
  note("");
  if (v.sender > 0) {
    note("Sender: on the banned list  (+" + Decimal(v.sender) + ")");
  } else if (v.sender < 0) {
    note("Sender: on the allowed list  (" + Decimal(v.sender) + ")");
  } else {
    note("Sender: on neither list  (0)");
  }
  note("");
  note(Pad("Category", 24) + Pad("Score", 10) + "Weight");
  note(Pad("Unweighted phrases", 24) + Score(v.CategoryScore[kFirstCategory]));
  // The verdict stops searching once the unweighted and the weighted scores
  // so far reach 3.0 (Casino, scored last, never counts for that).
  bool stopped = false;
  float running = v.CategoryScore[kFirstCategory];
  for (int16_t id : kWeightedOrder) {
    std::string name = Pad(VerdictCategoryName(id), 24);
    if (stopped) {
      note(name + Pad("-", 10) + "not searched (early stop)");
      continue;
    }
    std::string weight = settings.GetSetting(keys::kApp, keys::kWeights, *WeightKeyOf(id));
    note(name + Pad(Score(v.CategoryScore[id]), 10) + (weight.empty() ? "(none)" : weight));
    if (id == kWeightedOrder.back()) break;
    running += v.CategoryScore[id];
    if (running >= kJunkThreshold) stopped = true;
  }
  note(Pad("Other phrases", 24) + Score(v.category0));
  note("");
  note("Total " + Score(v.total) + " against 3.0");
  for (const std::string& box : ui.boxes) note("Note: " + box);
  return text;
}

}  // namespace qz::desktop
