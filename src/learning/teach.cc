#include "learning/teach.h"

#include <utility>

#include "learning/learner_state_file.h"
#include "platform/failure.h"
#include "platform/file_lock.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "store/data_files.h"
#include "store/learned_phrases.h"
#include "store/phrase_table.h"
#include "store/settings_keys.h"

namespace qz::learning {
namespace {

struct LearningFiles {
  std::string state;
  std::string table;
  std::string lock;
};

LearningFiles FilesOf(const AddinState& s) {
  LearningFiles files;
  files.state = DataFilePath(s.DataFolder, kLearnerStateFileName);
  files.table = DataFilePath(s.DataFolder, kLearnedPhraseFileName);
  files.lock = files.state + ".lock";
  return files;
}

// The state file's state; the empty state when there is none, or when it is
// damaged, which is then kept aside and reported. A file that cannot be read
// fails: learning afresh would overwrite what it holds.
LearnerState ReadState(AddinState& s, const std::string& path) {
  if (!PlainFileExists(path)) return {};
  std::string text;
  {
    TextFileReader file(path);
    while (!file.AtEnd()) {
      text += file.ReadRawLine();
      text += '\n';
    }
  }
  try {
    return ParseLearnerState(text);
  } catch (const Failure& failure) {
    if (failure.number() != err::kBadFileFormat) throw;
    const Failure named(err::kBadFileFormat, "The learning state file \"" + ResolvePath(path) +
                                                 "\" is damaged: " + failure.description() + ".");
    ReportUnusableLearningFile(s, path, named,
                               "Learning starts afresh from the built-in phrases.");
    return {};
  }
}

// State first, then the table written from it: a crash between the two
// leaves a table that the next correction rewrites from the state.
void Save(const LearningFiles& files, const Learner& learner) {
  TextFileWriter state(files.state);
  state.WriteBytes(SerializeLearnerState(learner.state()));
  state.Commit();
  WriteLearnedPhrases(files.table, learner.Records());
}

// How a message that failed is named: by its subject when that can still be
// read, else by its place among the messages taught.
std::string NameOf(const host::Ref<host::MailItem>& item, size_t position) {
  std::string name = "Message " + Decimal(static_cast<int64_t>(position + 1));
  if (item) {
    try {
      name += " (\"" + item->Subject() + "\")";
    } catch (const Failure&) {
    }
  }
  return name;
}

}  // namespace

bool LearningEnabled(const AddinState& s) { return qz::LearningEnabled(s.env.settings); }

std::string KeyOf(host::MailItem& item) {
  std::string body = item.Body();
  if (body.empty()) body = item.HTMLBody();
  return MessageKey(item.MessageId(), item.Subject(), body);
}

TeachOutcome Teach(AddinState& s, const std::vector<host::Ref<host::MailItem>>& items,
                   Label label) {
  TeachOutcome outcome;
  if (!LearningEnabled(s)) return outcome;
  const LearningFiles files = FilesOf(s);
  FileLock lock(files.lock);
  Learner learner(ReadState(s, files.state));
  // Another writer may have learned since s's records were loaded: the
  // verdicts learned from must be the ones of the state re-read.
  SetLearnedPhrases(s, learner.Records());
  bool changed = false;
  for (size_t i = 0; i < items.size(); ++i) {
    try {
      if (!items[i]) Raise(err::kObjectRequired);
      const std::string key = KeyOf(*items[i]);
      const LearnOutcome learned = learner.Learn(s, items[i], label, key);
      if (learned.known) {
        ++outcome.known;
        continue;
      }
      changed = true;
      ++outcome.learned;
      if (learned.relabelled) ++outcome.relabelled;
      if (s.taught_observer) s.taught_observer(key);
    } catch (const Failure& failure) {
      outcome.failed.push_back(NameOf(items[i], i) + " could not be learned: " +
                               failure.description());
    }
  }
  if (changed) Save(files, learner);
  return outcome;
}

int Forget(AddinState& s, const std::vector<std::string>& keys) {
  if (!LearningEnabled(s)) return 0;
  const LearningFiles files = FilesOf(s);
  FileLock lock(files.lock);
  Learner learner(ReadState(s, files.state));
  SetLearnedPhrases(s, learner.Records());
  int known = 0;
  for (const std::string& key : keys) {
    if (learner.Forget(s, key)) ++known;
  }
  if (known > 0) Save(files, learner);
  return known;
}

}  // namespace qz::learning
