#ifndef QUENZIL_LEARNING_CORRECTIONS_H_
#define QUENZIL_LEARNING_CORRECTIONS_H_

#include <functional>
#include <string>
#include <vector>

#include "host/object_model.h"
#include "learning/teach.h"
#include "store/state.h"

// Junk and Not Junk on chosen messages, as the window's buttons and keys and
// `quenzil junk` / `quenzil not-junk` do them: each message is taught to the
// learner and moved where its label says. The caller brackets the call in
// one operation of the host, so that undo takes it back whole.
namespace qz::learning {

struct MarkOutcome {
  int moved = 0;
  TeachOutcome taught;
  // One line per message that could not be moved, naming it; what could be
  // taught of it is taught all the same.
  std::vector<std::string> failed;
};

// What the host knows of a message's folders.
struct MessagePlaces {
  // The folder that holds the item now.
  std::function<host::Ref<host::MAPIFolder>(host::Ref<host::Item>)> folder_of;
  // The folder it was judged in before it went to the junk folder; Nothing
  // when that is not known.
  std::function<host::Ref<host::MAPIFolder>(host::Ref<host::Item>)> judged_in;
};

// Teaches `items` as junk and moves those not in the junk folder into it,
// marked read unless the setting MarkUnread says otherwise (as a clean
// does).
MarkOutcome MarkAsJunk(AddinState& s, const std::vector<host::Ref<host::Item>>& items,
                       const MessagePlaces& places);

// Teaches `items` as normal mail and moves those in the junk folder back to
// the folder they were judged in, or the Inbox when that is not known.
MarkOutcome MarkAsNormal(AddinState& s, const std::vector<host::Ref<host::Item>>& items,
                         const MessagePlaces& places);

}  // namespace qz::learning

#endif  // QUENZIL_LEARNING_CORRECTIONS_H_
