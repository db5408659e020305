// quenzil list ban|allow [add|remove ADDRESS...]: shows or edits a sender
// list as the Settings dialog's "Banned" and "Allowed" pages do, with the
// same editor, so a list changed here follows the dialog's rules and is
// written as the dialog writes it.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "engine/data_folder.h"
#include "host/memory/memory_host.h"
#include "platform/controls.h"
#include "platform/failure.h"
#include "platform/number.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "store/data_files.h"
#include "ui/settings/sender_list_editor.h"

namespace qz::cli {

namespace {

const CommandInfo kCommand{
    "list",
    "ban|allow [add|remove ADDRESS...]",
    "Show the ban or the allow list, or add or remove addresses.",
    "An address is taken without blanks at its ends; an empty one, one already on\n"
    "the list and one that would make the list longer than 32767 entries are\n"
    "refused, as in the Settings dialog, and then nothing is written. Each change\n"
    "replaces the list file whole. The allow list holds the addresses added to it;\n"
    "the senders of the contacts are allowed besides.",
    {},
    1,
    SIZE_MAX,
};

struct SenderList {
  std::string_view word;  // on the command line
  std::string_view file_name;
  std::string_view name;  // in messages
};
constexpr SenderList kLists[] = {{"ban", kDialogBanFileName, "the ban list"},
                                 {"allow", kDialogAllowFileName, "the allow list"}};

// The entries of a list file read the way the dialog reads them; false,
// with the reason on `err`, when the file cannot be read whole. Lines after
// the entries the count line covers are reported: no reader takes them, and
// `beyond` is set so that a change keeps a copy of the file first.
bool ReadEntries(const std::string& path, std::vector<std::string>& entries, bool& beyond,
                 std::ostream& err) {
  try {
    ListFileReader file(path, CountLineForm::kWholeLine);
    for (int i = 0; i < file.count(); ++i) entries.push_back(file.ReadEntry());
    const std::vector<std::string> rest = file.ReadRest();
    beyond = std::any_of(rest.begin(), rest.end(), [](const std::string& l) { return !l.empty(); });
    if (!rest.empty()) {
      err << "quenzil list: " << path << ": the count line says " << file.count()
          << "; these lines after the entries are not on the list, and a change here keeps "
          << "a copy of the file before it writes it:\n";
      for (const std::string& line : rest) err << "  " << line << "\n";
    }
  } catch (const Failure& failure) {
    err << "quenzil list: " << path << " cannot be read: " << failure.description() << "\n";
    if (!failure.detail().empty()) err << "  " << failure.detail() << "\n";
    return false;
  }
  return true;
}

// Applies `verb` to the dialog's list box for every address; false, with the
// reason on `err`, when the editor refuses one.
bool Edit(TerminalUi& ui, const SenderList& list, std::string_view verb,
          const std::vector<std::string>& addresses, ui::ListBox& box, std::ostream& err) {
  ui::TextBox text("txt");
  if (box.ListCount() == 0) box.AddItem(kNoAddresses);
  for (const std::string& address : addresses) {
    const std::string entry(TrimBlanks(address));
    if (entry.empty()) {
      err << "quenzil list: an empty address cannot be put on " << list.name << "\n";
      return false;
    }
    const auto& items = box.items();
    if (verb == "add") {
      // The editor refuses a duplicate with a message box.
      const size_t boxes = ui.boxes().size();
      text.set_text(address);
      settings::AddSender(ui, box, text);
      if (ui.boxes().size() != boxes) {
        err << "quenzil list: \"" << entry << "\" is on " << list.name << " already\n";
        return false;
      }
    } else {
      auto found = std::find(items.begin(), items.end(), entry);
      if (found == items.end() || entry == kNoAddresses) {
        err << "quenzil list: \"" << entry << "\" is not on " << list.name << "\n";
        return false;
      }
      box.set_list_index(static_cast<int>(found - items.begin()));
      settings::RemoveSender(box);
    }
  }
  return true;
}

}  // namespace

int RunList(const Args& args, std::ostream& out, std::ostream& err) {
  int status = kExitOk;
  auto parsed = ParseArguments(kCommand, args, out, err, status);
  if (!parsed) return status;
  const std::vector<std::string>& operands = parsed->operands;
  const SenderList* list = nullptr;
  for (const SenderList& candidate : kLists) {
    if (operands[0] == candidate.word) list = &candidate;
  }
  const std::string verb = operands.size() > 1 ? operands[1] : "";
  if (!list || (operands.size() > 1 && verb != "add" && verb != "remove") ||
      (!verb.empty() && operands.size() < 3)) {
    err << "quenzil list: say which list (ban or allow), then add or remove and the addresses\n"
        << UsageLine(kCommand) << "\n";
    return kExitError;
  }

  Platform platform(*parsed, err);
  host::memory::MemoryHost host;
  AddinState s{platform.Bind(host.components(), [&host] { return host.application(); })};
  s.DataFilesMissing = false;
  LocateDataFolder(s);
  if (s.DataFilesMissing) {
    err << "quenzil list: the data files were not found in " << s.DataFolder << "\n";
    return kExitError;
  }
  const std::string path = ResolvePath(DataFilePath(s.DataFolder, list->file_name));
  std::vector<std::string> entries;
  bool beyond = false;
  if (!ReadEntries(path, entries, beyond, err)) return kExitError;

  if (verb.empty()) {
    for (const std::string& entry : entries) out << entry << "\n";
    if (entries.empty()) err << "(" << list->name << " is empty)\n";
    return kExitOk;
  }
  ui::ListBox box("lst");
  for (const std::string& entry : entries) box.AddItem(entry);
  const std::vector<std::string> addresses(operands.begin() + 2, operands.end());
  if (!Edit(platform.ui(), *list, verb, addresses, box, err)) {
    err << "quenzil list: nothing was written\n";
    return kExitError;
  }
  try {
    if (beyond) {
      const std::string copy = KeepCopyOf(path);
      err << "quenzil list: " << KeptCopyNotice(path, copy) << "\n";
    }
    WriteListFileDialogForm(path, box.items());
  } catch (const Failure& failure) {
    if (failure.number() == err::kOverflow) {
      err << "quenzil list: " << list->name << " cannot hold more than " << kMaxWhole16
          << " entries; nothing "
          << "was written\n";
    } else {
      err << "quenzil list: " << path << " cannot be written: " << failure.description() << "\n";
      if (!failure.detail().empty()) err << "  " << failure.detail() << "\n";
    }
    return kExitError;
  }
  const size_t now = ReadListFile(path, CountLineForm::kWholeLine).size();
  out << (verb == "add" ? "Added " : "Removed ") << addresses.size()
      << (addresses.size() == 1 ? " address" : " addresses") << (verb == "add" ? " to " : " from ")
      << list->name << "; it holds " << now << (now == 1 ? " entry" : " entries") << ".\n";
  return kExitOk;
}

}  // namespace qz::cli
