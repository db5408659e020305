#ifndef QUENZIL_LEARNING_TEACH_H_
#define QUENZIL_LEARNING_TEACH_H_

#include <string>
#include <utility>
#include <vector>

#include "host/object_model.h"
#include "learning/learner.h"
#include "store/state.h"

// The one way a correction reaches the learner, whoever makes it (the
// window, `quenzil learn`, the sender commands, a move seen in another mail
// program, `quenzil undo`). The learner's state lives in the state file
// (learner_state_file.h) in s.DataFolder, and the learned phrase file is
// written from it. Every writer, in this process or another, takes turns on
// one lock file beside them and re-reads the state under it, so concurrent
// corrections all count.
namespace qz::learning {

// The setting Learning of our own section: false when it turns learning off.
bool LearningEnabled(const AddinState& s);

// The key `item` is learned under: MessageKey of its Message-ID, its subject
// and its body (the HTML body when the plain one is empty). Failures reading
// the item reach the caller.
std::string KeyOf(host::MailItem& item);

// What one Teach did, message by message.
struct TeachOutcome {
  int learned = 0;     // learned now: new, or relabelled (counted here and below)
  int known = 0;       // already learned with this label: nothing changed
  int relabelled = 0;  // had been learned with the other label, taken back first
  // One line per message that could not be read or learned, naming it; the
  // others are learned all the same.
  std::vector<std::string> failed;
};

// Learns each of `items` as `label`: under the lock, re-reads the state file
// (a damaged one is kept aside, reported in a message box and learning starts
// afresh), learns, writes the state file and then the learned phrase file
// (each replaced whole and atomically; a learned phrase file damaged since it
// was loaded is kept aside first), and leaves s's learned records the ones
// written. Does nothing and returns zeros when learning is off. A state file
// that cannot be read, or a file that cannot be written, fails (Failure):
// each file is then whole, old or new (a state written before a table that
// failed is ahead of it until the next correction rewrites the table).
//
// The verdicts learned from yield to the host. A Teach or Forget called from
// such a yield (a nested event) on the same thread is made by the running
// one, under its lock, before it writes the files; the nested call returns
// zeros at once.
TeachOutcome Teach(AddinState& s, const std::vector<host::Ref<host::MailItem>>& items, Label label);

// Takes back what the messages of `keys` taught, under the lock as Teach
// does, with the files rewritten and s updated; returns how many of the keys
// were known. Nothing (0) when learning is off.
int Forget(AddinState& s, const std::vector<std::string>& keys);

// What undoing an operation does to what it taught: forgets the lessons of
// `keys`, and learns again, as it had been learned before the operation,
// each message of `relearn` (its key and the label it had, "junk" or
// "normal") found among `messages` (those the undo put back); one that is
// not among them stays forgotten. Returns how many keys were forgotten.
int TakeBack(AddinState& s, const std::vector<std::string>& keys,
             const std::vector<std::pair<std::string, std::string>>& relearn,
             const std::vector<host::Ref<host::Item>>& messages);

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_TEACH_H_
