#ifndef QUENZIL_HOST_MAILDIR_MOVE_JOURNAL_H_
#define QUENZIL_HOST_MAILDIR_MOVE_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The journal of the moves the last operations made, so that the last one
// can be undone: which message went from which folder to which, and whether
// it was unread before the operation touched it.
//
// A text file of lines, each written whole with one append before the move
// it announces is made, so that a program killed half-way leaves every move
// it made in the journal (a line whose move never happened is found out at
// undo time: the message is not where the line says). Several programs may
// append at once; each line is one write. Lines (fields separated by a tab):
//
//   op     ID  TIME  NAME     an operation began (TIME in seconds)
//   mv     ID  FROM  TO  WAS  UNIQUE  U
//                             a message moved: folder identities (the
//                             folders' EntryID), its unique name in FROM and
//                             in TO, U "u" when it was unread before, else "r"
//   taught ID  KEY [BEFORE]   the operation taught the learner that message;
//                             BEFORE the label it had had ("junk", "normal")
//   back   ID  UNIQUE         undo took that message back (written before it
//                             does)
//   undone ID                 the operation is undone
//
// Fields are escaped as in the host's other state files (tab_fields.h).
// Lines that cannot be read are passed over. The journal keeps the last
// kKeptOperations operations, and every one begun in the last kKeptSeconds,
// when it grows past kCompactBytes.
namespace qz::host::maildir {

struct JournalMove {
  std::string from_folder;  // EntryID of the folder it came from
  std::string to_folder;    // EntryID of the folder it went to
  std::string was_unique;   // its unique name in from_folder
  std::string unique;       // its unique name in to_folder
  bool was_unread = false;  // its read state before the operation
};

struct JournalOperation {
  std::string id;
  std::string time;  // seconds since 1970, as written
  std::string name;
  std::vector<JournalMove> moves;
  std::vector<std::string> taught;                                 // keys of the messages it taught
  std::vector<std::pair<std::string, std::string>> taught_before;  // relabelled: key, label
  std::vector<std::string> taken_back;  // unique names undo took back so far
  bool undone = false;
};

class MoveJournal {
 public:
  static constexpr int kKeptOperations = 20;
  static constexpr int64_t kKeptSeconds = 60 * 60;
  static constexpr int64_t kCompactBytes = 1 << 20;

  // `path` empty: nothing is journalled and nothing can be undone.
  explicit MoveJournal(std::string path);

  bool enabled() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Starts an operation and gives its identity ("" when its line cannot be
  // written). Failures to write are not the operation's: the journal is the
  // undo's, so these calls only say what failed in `problem` (when given),
  // for the caller to warn of, and the operation goes on unjournalled.
  std::string Begin(std::string_view name, std::string* problem);
  bool Record(const std::string& id, const JournalMove& move, std::string* problem);
  bool Taught(const std::string& id, std::string_view key, std::string_view before,
              std::string* problem);
  bool TakenBack(const std::string& id, const std::string& unique, std::string* problem);
  bool MarkUndone(const std::string& id, std::string* problem);

  // Every operation in the journal, oldest first.
  std::vector<JournalOperation> Read() const;

 private:
  bool Append(const std::string& line, std::string* problem);
  void CompactIfLarge();

  std::string path_;
};

// Where the programs keep the journal: $XDG_STATE_HOME/quenzil/moves.journal
// (default ~/.local/state/quenzil/).
std::string DefaultMoveJournalPath();

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_MOVE_JOURNAL_H_
