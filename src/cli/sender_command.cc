/*
 * Carries out a sender command by pressing the add-in's own button on the named messages. Names,
 * folder and button are all checked before the click, so a bad one ends the run before anything is
 * pressed. The click's own result is not used: what happened is read from the folder's item count
 * and from the message boxes added meanwhile, which is why both are noted just before it.
 */
#include "cli/sender_command.h"

#include <string>
#include <vector>

#include "addin/connect.h"
#include "cli/session.h"
#include "platform/failure.h"

namespace qz::cli {

static int SenderButtonIn(Session& session, const Arguments& parsed, const CommandInfo& command,
                          std::string_view caption, std::ostream& out, std::ostream& err) {
  host::maildir::MaildirHost& host = session.host();

  std::vector<host::Ref<host::Item>> items;
  host::Ref<host::MAPIFolder> folder;
  // Needs at least one operand, because the first message found sets `folder`, which is used
  // without a check after the loop.
  for (const std::string& name : parsed.operands) {
    host::Ref<host::Item> item = FindMessage(host, name);
    if (item.IsNothing()) {
      err << "quenzil " << command.name << ": no message " << name << " in any folder\n";
      return kExitError;
    }
    host::Ref<host::MAPIFolder> holder = host.FolderOf(item);
    // Folders are compared by EntryID because different folders can bear the same name.
    if (folder.IsNothing()) {
      folder = holder;
    } else if (holder->EntryID() != folder->EntryID()) {
      err << "quenzil " << command.name << ": the messages are in different folders (\""
          << folder->Name() << "\" and \"" << holder->Name() << "\"); name the messages of one "
          << "folder at a time\n";
      return kExitError;
    }
    items.push_back(item);
  }

  AddinState& s = session.state();
  if (session.CurrentFolder()->EntryID() != folder->EntryID()) host.ShowFolder(folder);
  host.SetSelection(items);
  // Fetched once the folder is shown and the selection set, so that Enabled() is asked in the
  // state the click will meet.
  host::Ref<host::CommandBarControl> button = session.Button(caption);
  if (button.IsNothing() || !button->Enabled()) {
    err << "quenzil " << command.name << ": \"" << caption << "\" cannot be used in \""
        << folder->Name() << "\"\n";
    return kExitError;
  }
  const std::string folder_name = folder->Name();
  out << caption << ", " << Messages(static_cast<int64_t>(items.size())) << " in \"" << folder_name
      << "\":\n";
  // Described before the click, while the messages are still in the folder they were found in.
  for (const auto& item : items) out << "  " << Describe(s, item) << "\n";

  const int32_t before = folder->Items()->Count();
  const size_t boxes_before = session.ui().boxes().size();
  host.Click(button);
  // The net change in the folder: 12 items before and 9 after give 3.
  const int32_t moved = before - folder->Items()->Count();

  // The add-in refuses a selection beyond its limit with an OK box; its
  // other OK boxes (a copy kept of a damaged list) only inform, and its
  // failures count in Status().
  const bool refused = items.size() > static_cast<size_t>(kMaxSelectedSenders);
  bool declined = false;
  const auto& boxes = session.ui().boxes();
  // Starts at the first box the click added, so an answer given earlier in the session is not
  // taken for this one.
  for (size_t i = boxes_before; i < boxes.size(); ++i) {
    if (boxes[i].answer == MsgBoxResult::kNo) declined = true;
  }
  if (declined) {
    out << "Nothing was changed.\n";
  } else if (moved > 0) {
    out << Messages(moved) << " moved out of \"" << folder_name << "\".\n";
  }
  // Declining is not an error in itself; without a refusal the session's status decides.
  return refused ? kExitError : session.Status();
}

int RunSenderButton(const CommandInfo& command, std::string_view caption, const Args& args,
                    std::ostream& out, std::ostream& err) {
  return RunMailboxCommand(command, args, out, err, [&](Session& session, const Arguments& parsed) {
    return SenderButtonIn(session, parsed, command, caption, out, err);
  });
}

}  // namespace qz::cli
