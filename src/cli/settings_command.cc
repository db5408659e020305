// quenzil settings [set KEY VALUE]: shows every setting the filter keeps, or
// sets a weight or an option as the Settings dialog's sliders and boxes
// would, refusing what they cannot hold.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "platform/text.h"
#include "store/settings_keys.h"
#include "ui/settings/frm_settings.h"
#include "ui/settings/settings_fields.h"

namespace qz::cli {

namespace {

// The range in this help text is written out by hand, while the listing takes its range from
// settings::kMinWeight and kMaxWeight; a change to those constants has to be repeated here.
const CommandInfo kCommand{
    "settings",
    "[set KEY VALUE]",
    "Show every setting with its value and meaning, or set one.",
    "KEY is SECTION.NAME as shown (\"Weights.Casino\"). The weights take a whole number\n"
    "from 0 to 10 and the options 0 (off) or 1 (on), as the Settings dialog's sliders\n"
    "and boxes do; the other settings are the filter's own and are not set here. A\n"
    "Settings dialog open meanwhile shows the new value when it is next opened.",
    {},
    0,
    3,
};

// Decides what "set" does with a setting: kWeight and kFlag each have their own check of the
// value, and kOwn is refused whatever the value.
enum class Kind { kWeight, kFlag, kOwn };

// `section` and `key` are views, so they must refer to text that outlives the list, as the key
// constants and the dialog's field tables do. `meaning` is a string because some are put together
// at run time.
struct Setting {
  std::string_view section;
  std::string_view key;
  std::string meaning;
  Kind kind;
};

// The order built here is the order the settings are printed in.
std::vector<Setting> AllSettings() {
  using namespace keys;
  std::vector<Setting> all = {
      {kSettings, kFileLocation, "the data folder: the phrase file and the sender lists",
       Kind::kOwn},
      {kSettings, kDefaultFolderName, "the Inbox cleaned by default", Kind::kOwn},
      {kSettings, kJunkMailID, "the junk folder's entry ID", Kind::kOwn},
      {kSettings, kJunkMailName, "the junk folder's name", Kind::kOwn},
  };
  // Options and weights come from the Settings dialog's own tables, so a field added there is
  // listed and can be set here without a change to this function.
  for (const settings::Field& field : settings::kOptionFields) {
    all.push_back({kSettings, field.key, std::string(field.caption) + " (0 or 1)", Kind::kFlag});
  }
  all.push_back({kSettings, kFirstRun, "0 once the first start has set the weights", Kind::kOwn});
  all.push_back({kSettings, kVersion, "the version of the filter that last started", Kind::kOwn});
  all.push_back(
      {kSettings, kCodePage, "the code page of the data files (empty: windows-1252)", Kind::kOwn});
  // A kFlag among settings of kind kOwn, so "set" accepts it although its neighbours are refused.
  all.push_back(
      {kSettings, kLearning, "0 turns learning from corrections off (0 or 1)", Kind::kFlag});
  all.push_back({kSettings, kHelpBaseAddressKey,
                 "the help site's address (empty: the built-in one)", Kind::kOwn});
  for (const settings::Field& field : settings::kWeightFields) {
    all.push_back({kWeights, field.key,
                   "the weight of \"" + std::string(field.caption) + "\" (" +
                       Decimal(settings::kMinWeight) + " to " + Decimal(settings::kMaxWeight) + ")",
                   Kind::kWeight});
  }
  return all;
}

// The form in which settings are shown and in which KEY is matched: section "Weights" and key
// "Casino" give "Weights.Casino".
std::string Name(const Setting& setting) {
  return std::string(setting.section) + "." + std::string(setting.key);
}

// An empty result is shown as not set, so a setting saved as an empty text looks the same as one
// never saved.
std::string Stored(SettingsStore& store, const Setting& setting) {
  return store.GetSetting(keys::kApp, setting.section, setting.key);
}

}  // namespace

int RunSettings(const Args& args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  const std::vector<std::string>& operands = parsed->operands;
  // Either no operands or exactly three starting with "set" pass: "set" alone, "set KEY" and any
  // other first word end here, before the settings are opened.
  if (!operands.empty() && (operands[0] != "set" || operands.size() != 3)) {
    err << "quenzil settings: \"set KEY VALUE\" sets a setting\n" << UsageLine(kCommand) << "\n";
    return kExitError;
  }
  // In-memory saving is left off: this run ends right after the write, so a value kept only in
  // memory would be lost while being reported as set.
  Platform platform(*parsed, err);
  SettingsStore& store = platform.settings();
  const std::vector<Setting> all = AllSettings();

  if (operands.empty()) {
    for (const Setting& setting : all) {
      const std::string value = Stored(store, setting);
      out << Name(setting) << " = " << (value.empty() ? "(not set)" : value) << "\n    "
          << setting.meaning << "\n";
    }
    return kExitOk;
  }
  const std::string& key = operands[1];
  const Setting* chosen = nullptr;
  for (const Setting& setting : all) {
    // Case is ignored on both sides, so "weights.casino" finds "Weights.Casino". The pointer stays
    // valid because `all` is const and does not grow.
    if (LowerCase(Name(setting)) == LowerCase(key)) chosen = &setting;
  }
  if (!chosen) {
    err << "quenzil settings: there is no setting \"" << key << "\"; \"quenzil settings\" lists "
        << "them\n";
    return kExitError;
  }
  const std::string& value = operands[2];
  // Stays empty when the value is acceptable; otherwise it holds the reason, which is printed, and
  // nothing is written.
  std::string refused;
  switch (chosen->kind) {
    case Kind::kWeight:
      refused = settings::RefusedWeight(value);
      break;
    case Kind::kFlag:
      refused = settings::RefusedFlag(value);
      break;
    case Kind::kOwn:
      refused = "the filter keeps this setting itself";
      break;
  }
  if (!refused.empty()) {
    err << "quenzil settings: " << Name(*chosen) << " was not set: " << refused << "\n";
    return kExitError;
  }
  // Stored as the dialog's save writes a slider's or a box's value.
  const std::string before = Stored(store, *chosen);
  // Must come after the check above, since std::stoi throws on text that is not a number. Going
  // through a number gives one spelling in the file: if the check lets " 7 " through, "7" is
  // stored.
  const std::string stored = Decimal(std::stoi(std::string(TrimBlanks(value))));
  store.SaveSetting(keys::kApp, chosen->section, chosen->key, stored);
  // Reached only when the save did not throw. The old value had to be read before the save; read
  // now, it would be the new one.
  out << Name(*chosen) << " = " << stored << " (was " << (before.empty() ? "not set" : before)
      << ")\n";
  return kExitOk;
}

}  // namespace qz::cli
