#include "desktop/verdict_explainer.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "engine/verdict.h"
#include "engine/verdict_observer.h"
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

std::string Score(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string Pad(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string CategoryLabel(int16_t verdict_id) {
  if (verdict_id == kFirstCategory) return "Unweighted (8)";
  if (verdict_id == kLastCategory) return "Unweighted (0)";
  for (int16_t filter_id = 1; filter_id <= 7; ++filter_id) {
    if (VerdictCategoryOfFilterId(filter_id) == verdict_id) {
      return std::string(*CategoryName(filter_id));
    }
  }
  return "Category " + Decimal(verdict_id);
}

const char* PartName(TextPart part) {
  switch (part) {
    case TextPart::kBody:
      return "body";
    case TextPart::kHtmlBody:
      return "HTML body";
    case TextPart::kSubject:
      return "subject";
  }
  return "";
}

// Writes the verdict down as it is made, in the verdict's own numbers.
class Recorder : public VerdictObserver {
 public:
  void OnSenderMatch(const SenderMatch& m) override {
    senders_ += "  " + std::string(m.list == SenderListKind::kBanned ? "banned" : "allowed") +
                " entry " + Decimal(m.index) + " \"" + std::string(m.entry) + "\" matches the " +
                (m.field == SenderField::kAddress ? "address" : "name") + " \"" +
                std::string(m.sender) + "\"  (" + (m.points > 0 ? "+" : "") +
                Decimal(m.points) + ")\n";
  }
  void OnSenderResult(int16_t result) override { sender_ = result; }
  void OnPhraseHit(const PhraseHit& h) override {
    hits_ += "  " + Pad("\"" + std::string(h.phrase) + "\"", 28) + Pad(PartName(h.where), 11) +
             Pad(CategoryLabel(h.category), 22) + "+" + Score(h.score) +
             (h.weight_factor ? "  x " + Number(*h.weight_factor) : std::string()) + "\n";
  }
  void OnCategory(const CategoryResult& r) override {
    std::string line = "  " + Pad(CategoryLabel(r.category), 22) + Pad(Score(r.phrase_score), 9);
    if (r.weight) {
      line += Pad("weight " + Number(*r.weight), 12) + Pad("x " + Number(*r.weight_factor), 10);
    } else {
      line += Pad("", 22);
    }
    line += "= " + Score(r.score);
    if (r.failed) line += "  (could not be scored)";
    categories_ += line + "\n";
  }
  void OnEarlyStop(int16_t last, float running, std::span<const int16_t> skipped) override {
    early_ = "Early stop: the phrase scores reached " + Score(running) + " after " +
             CategoryLabel(last) + ".\nNot searched:";
    for (int16_t id : skipped) early_ += " " + CategoryLabel(id) + ",";
    if (!skipped.empty()) early_.pop_back();
    early_ += ".\n";
  }
  void OnTotal(float total, bool junk) override {
    total_ = total;
    junk_ = junk;
  }

  std::string Text() const {
    std::string text = junk_ ? "Junk: the total reaches 3.0.\n\n"
                             : "Not junk: the total stays below 3.0.\n\n";
    text += "Sender: " + std::string(sender_ > 0   ? "banned"
                                     : sender_ < 0 ? "allowed"
                                                   : "on neither list") +
            "  (" + (sender_ > 0 ? "+" : "") + Decimal(sender_) + ")\n" + senders_ + "\n";
    text += "Phrases found:\n" + (hits_.empty() ? std::string("  none\n") : hits_) + "\n";
    text += "Categories:\n" + categories_;
    if (!early_.empty()) text += early_;
    text += "\nTotal " + Score(total_) + " against 3.0\n";
    return text;
  }

 private:
  int16_t sender_ = 0;
  std::string senders_;
  std::string hits_;
  std::string categories_;
  std::string early_;
  float total_ = 0.0f;
  bool junk_ = false;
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
  s.DataFolder = GetQzSetting(settings, keys::kFileLocation);
  if (s.DataFolder.empty()) return "The data folder has not been located yet.";

  try {
    LoadSenderLists(s);
    LoadPhraseTable(s);
  } catch (const Failure& f) {
    return "The data files could not be read: " + f.description();
  }

  Recorder recorder;
  try {
    JudgeMail(s, item, &recorder);
  } catch (const Failure& f) {
    return "The verdict failed: " + f.description();
  }
  std::string text = recorder.Text();
  for (const std::string& box : ui.boxes) text += "Note: " + box + "\n";
  return text;
}

}  // namespace qz::desktop
