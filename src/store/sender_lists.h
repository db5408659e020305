#ifndef QUENZIL_STORE_SENDER_LISTS_H_
#define QUENZIL_STORE_SENDER_LISTS_H_

#include "store/state.h"

namespace qz {

// Rebuilds BannedList/BannedCount and AllowedList/AllowedCount from the
// three list files in s.DataFolder, read in the field form of the count
// line: the ban file's entries with every "*" deleted; the allow file's
// entries with every "*" deleted, followed by the contact file's entries
// unchanged. Never yields.
//
// A file with lines beyond its count is read as its count says, and named
// once per add-in in a notice titled "Quenzil 1.5" (after the lists are
// replaced), since the entries written there by hand are not used.
//
// No error handler: a missing or short file, a count outside 16 bits or an
// allowed total above 32767 (err::kOverflow) reaches the caller. The lists
// are replaced only when all three files were read, so after a failure both
// lists hold what they held before, each agreeing with its count.
void LoadSenderLists(AddinState& s);

}  // namespace qz

#endif  // QUENZIL_STORE_SENDER_LISTS_H_
