/*
 * Runs the engine's explanation over an AddinState built for this one call, with a message loop
 * and a box collector local to it; the settings and host components are the caller's. The data
 * folder comes first, then the sender lists and phrase table, then the judging, since each step
 * reads what the one before put into the state. A step that fails ends the call with its own text.
 */
#include "desktop/verdict_explainer.h"

#include <optional>
#include <vector>

#include "engine/verdict_explanation.h"
#include "platform/failure.h"
#include "platform/message_loop.h"
#include "platform/shell.h"
#include "platform/ui.h"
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
  // Two readings always differ by 0, so code that measures time against this loop sees none pass.
  uint32_t TickCount() override { return 0; }
};

// Boxes become part of the explanation instead of interrupting the user.
class CollectingUi : public Ui {
 public:
  void ShowModal(ui::Form&) override {}
  void ShowModeless(ui::Form&) override {}
  MsgBoxResult ShowBox(const BoxRequest& request) override {
    boxes.emplace_back(request.text);
    // A question is declined at once, so the code that asked goes on without waiting.
    return request.buttons == MsgBoxButtons::kYesNo ? MsgBoxResult::kNo : MsgBoxResult::kOk;
  }
  std::optional<std::string> FileDialog(FileDialogMode, std::string_view) override {
    return std::nullopt;
  }
  std::vector<std::string> boxes;
};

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
  // Unlike LocateDataFolder, this tries no other folder and writes nothing back.
  s.DataFolder = GetQzSetting(settings, keys::kFileLocation);
  if (s.DataFolder.empty()) return "The data folder has not been located yet.";

  try {
    LoadSenderLists(s);
    LoadPhraseTable(s);
  } catch (const Failure& f) {
    return "The data files could not be read: " + f.description() +
           (f.detail().empty() ? "" : "\n" + f.detail());
  }

  std::string text;
  try {
    text = Explain(s, item).text;
  } catch (const Failure& f) {
    return "The verdict failed: " + f.description();
  }
  // Boxes raised while loading are listed too, ahead of those from the judging.
  for (const std::string& box : ui.boxes) text += "Note: " + box + "\n";
  return text;
}

}  // namespace qz::desktop
