#ifndef QUENZIL_STORE_STATE_H_
#define QUENZIL_STORE_STATE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/components.h"
#include "host/object_model.h"
#include "platform/failure.h"
#include "platform/message_loop.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace qz {

// The platform services an add-in works with, chosen by the program's
// composition root and handed down.
struct Services {
  SettingsStore& settings;
  Ui& ui;
  MessageLoop& loop;
  Shell& shell;
  host::Components& components;
  // "create Outlook.Application": the running host's application object.
  std::function<host::Ref<host::Application>()> create_application;
  // The add-in's own folder (where the data files live by default), ending
  // in the path separator.
  std::string addin_folder;
  // Where the program's shipped data files are (the phrase file and the
  // empty list and filter files), ending in the path separator; empty when
  // the program ships none. LocateDataFolder creates addin_folder from it
  // when addin_folder does not exist yet (the installer's role).
  std::string shipped_data_folder;
  // The help site's base address used when no setting names one.
  std::string default_help_base = "https://quenzil.invalid/help/";
};

struct PhraseRecord {
  std::string Phrase;
  float Score = 0.0f;
  int16_t Category = 0;
};

// One change of the learned records at the end of the phrase table
// (ChangeLearnedPhrases): at `position` of the learned records as they were
// before the change, the record there goes when `removes`, and `record`,
// when there is one, takes its place (or, when nothing goes, comes before
// it; position LearnedCount: after the last).
struct LearnedRecordChange {
  uint32_t position = 0;
  bool removes = false;
  std::optional<PhraseRecord> record;
};

// The process-wide state of one loaded add-in, with the names the modules
// share. Owned by Connect and passed by reference; a test builds the one it
// needs.
struct AddinState {
  explicit AddinState(Services& services) : env(services) {}
  Services& env;

  // Host application objects (Connect and the Clean Folder command).
  host::Ref<host::Application> GblOutlook;
  host::Ref<host::Application> OlApp;

  // Folder location.
  int16_t InboxStoreIndex = 0;
  std::string JunkMailName;
  std::string JunkMailID;
  host::Ref<host::MAPIFolder> JunkMailFolder;
  bool FolderFound = false;
  host::Ref<host::MAPIFolder> MatchedFolder;

  // Data folder location.
  std::string DataFolder;
  bool DataFilesMissing = false;

  // Phrase table: built-in phrases first, custom filters after them, then
  // the learned phrases (learning/), which are its last LearnedCount records.
  std::vector<PhraseRecord> PhraseTable;  // PhraseTable[0] is record 1
  int16_t PhraseCount = 0;
  int16_t LearnedCount = 0;
  // Bumped whenever PhraseTable is replaced (SetPhraseTable), so the
  // prepared form is rebuilt.
  uint64_t PhraseTableVersion = 0;
  // Bumped whenever only the learned records are replaced
  // (SetLearnedPhrases): the prepared built-in and custom part is kept.
  uint64_t LearnedPhrasesVersion = 0;
  // The changes that made the learned records of LearnedChangesTo from
  // those of the version before it (ChangeLearnedPhrases), so that the
  // engine brings its preparation up to date from them alone; they say
  // nothing once LearnedPhrasesVersion has moved on. Their records were
  // moved into the table: the engine reads them there.
  std::vector<LearnedRecordChange> LearnedChanges;
  uint64_t LearnedChangesTo = 0;
  // The engine's own state for this add-in (engine/engine_state.h: the
  // prepared phrase table, the scan's observer), held here for it without
  // its type.
  std::shared_ptr<void> engine;
  // True once a whole table was set (SetPhraseTable): a later load that
  // fails keeps it.
  bool PhraseTableLoaded = false;
  // Set when LoadPhraseTable failed with no whole table to keep: no mail is
  // judged (the verdict raises it, err::kNoPhraseTable) until a load
  // succeeds. Its detail says which file to restore and how.
  std::optional<Failure> PhraseTableUnusable;
  // The empty built-in phrase file was reported (once per add-in).
  bool EmptyPhraseFileReported = false;

  // Sender lists.
  // List files whose lines beyond their count were reported (once each).
  std::set<std::string> ReportedListFiles;
  std::vector<std::string> BannedList;
  int16_t BannedCount = 0;
  std::vector<std::string> AllowedList;
  int16_t AllowedCount = 0;

  // The folder the explorer shows (toolbar events).
  std::string CurrentFolderName;
  std::string CurrentFolderID;

  // Guards.
  bool MoveInProgress = false;
  bool CancelRequested = false;

  // Told the key of every message a correction taught the learner, when
  // set, with the label it had been learned as before ("junk", "normal";
  // "" when it was new): the host's journal of moves notes it in the
  // operation under way, so that undoing the operation takes it back.
  std::function<void(const std::string& key, const std::string& before)> taught_observer;

  // Import/export choices.
  bool GblInExForFilters = false;
  bool GblInExCancelled = false;
  int16_t GblInExDirection = 0;
  int16_t GblInExSource = 0;
  std::string GblInExFilename;
  std::string GblInExDupMode;
};

// Moves made while one lives are the user's (a correction, Allow Sender's
// moves to the Inbox): the add-in's new-mail handler must not judge a
// message put back into the Inbox, nor wait for a delivery that never comes.
// MoveInProgress is restored rather than cleared, in case a nested command
// moves too.
class UsersMoves {
 public:
  explicit UsersMoves(AddinState& s) : s_(s), was_(s.MoveInProgress) { s_.MoveInProgress = true; }
  ~UsersMoves() { s_.MoveInProgress = was_; }
  UsersMoves(const UsersMoves&) = delete;
  UsersMoves& operator=(const UsersMoves&) = delete;

 private:
  AddinState& s_;
  const bool was_;
};

}  // namespace qz

#endif  // QUENZIL_STORE_STATE_H_
