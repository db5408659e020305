// quenzil empty-junk: shows the junk folder and presses "Empty Junk"; the
// add-in asks "Are You Sure?" first.
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "store/settings_keys.h"

namespace qz::cli {

namespace {

// Both operand bounds are 0, so any operand is refused as "too many arguments".
const CommandInfo kCommand{
    "empty-junk",
    "",
    "Empty the junk folder: delete its messages, or move them to \"Deleted Items\" when the\n"
    "option to do so is set.",
    "The filter asks \"Are You Sure?\" first: on the terminal, or answered by --yes / --no.",
    MailboxOptions(),
    0,
    0,
};

}  // namespace

static int EmptyJunkIn(Session& session, std::ostream& out, std::ostream& err) {
  AddinState& s = session.state();
  host::Ref<host::MAPIFolder> junk = s.JunkMailFolder;
  // Has to come before the button lookup: the add-in gives the button the caption kEmptyJunk only
  // while the junk folder is the current one.
  session.host().ShowFolder(junk);
  const std::string name = junk->Name();
  const int32_t before = junk->Items()->Count();
  if (before == 0) {
    out << "\"" << name << "\" is empty.\n";
    return session.Status();
  }
  host::Ref<host::CommandBarControl> button = session.Button(kEmptyJunk);
  if (button.IsNothing()) {
    err << "quenzil empty-junk: the filter does not show \"" << name << "\" as its junk folder\n";
    return kExitError;
  }
  // Marks where this click's boxes begin, so an earlier answer is not taken for a refusal.
  const size_t boxes_before = session.ui().boxes().size();
  session.host().Click(button);
  const auto& boxes = session.ui().boxes();
  for (size_t i = boxes_before; i < boxes.size(); ++i) {
    // A No to any box of this click is reported as nothing emptied, and no count is made.
    if (boxes[i].answer == MsgBoxResult::kNo) {
      out << "Nothing was emptied.\n";
      return session.Status();
    }
  }
  // Counted from the folder, not assumed: 12 messages before and 2 left give "10 of 12 messages".
  const int32_t emptied = before - junk->Items()->Count();
  // Read here only to word the report; the click has already done the work.
  const bool to_deleted = GetQzFlag(s.env.settings, keys::kMoveToDeletedItems) != 0;
  out << "Emptied \"" << name << "\": " << emptied << " of " << Messages(before) << " "
      << (to_deleted ? "moved to \"Deleted Items\".\n" : "deleted.\n");
  return session.Status();
}

int RunEmptyJunk(const Args& args, std::ostream& out, std::ostream& err) {
  return RunMailboxCommand(kCommand, args, out, err, [&](Session& session, const Arguments&) {
    return EmptyJunkIn(session, out, err);
  });
}

}  // namespace qz::cli
