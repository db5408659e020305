#include "learning/teach.h"

#include <unordered_map>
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
    if (failure.number() != err::kInvalidFileFormat) throw;
    const Failure named(err::kInvalidFileFormat, "The learning state file \"" + ResolvePath(path) +
                                                     "\" is damaged: " + failure.description() +
                                                     ".");
    ReportUnusableLearningFile(s, path, named, "Learning starts afresh from the built-in phrases.");
    return {};
  }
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

// State first, then the table written from it: a crash between the two
// leaves a table that the next correction rewrites from the state. A table
// that no longer reads (damaged since it was loaded) is kept aside first.
void Save(AddinState& s, const LearningFiles& files, const Learner& learner) {
  TextFileWriter state(files.state);
  state.WriteBytes(SerializeLearnerState(learner.state()));
  state.Commit();
  try {
    ReadLearnedPhrases(files.table);
  } catch (const Failure& failure) {
    if (failure.number() != err::kInvalidFileFormat) throw;
    ReportUnusableLearningFile(s, files.table, failure,
                               "A new one is written from the learning state.");
  }
  WriteLearnedPhrases(files.table, learner.Records());
}

// A correction asked for from a yield of a running Teach (the verdicts it
// learns from let the host run its events): the running one makes it, under
// the lock it holds, before it writes the files.
struct Deferred {
  std::vector<host::Ref<host::MailItem>> items;
  Label label = Label::kJunk;
  std::vector<std::string> forget;  // a Forget's keys, when items is empty
};

// The corrections deferred to the Teach or Forget running on this thread;
// null when none runs.
thread_local std::vector<Deferred>* running = nullptr;

// Holds the lock, the state read under it and what is deferred to it.
class Lesson {
 public:
  explicit Lesson(AddinState& s)
      : s_(s), files_(FilesOf(s)), lock_(files_.lock), learner_(ReadState(s, files_.state)) {
    // Another writer may have learned since s's records were loaded: the
    // verdicts learned from must be the ones of the state just read.
    learner_.Publish(s);
    running = &deferred_;
  }
  ~Lesson() { running = nullptr; }
  Lesson(const Lesson&) = delete;
  Lesson& operator=(const Lesson&) = delete;

  void Learn(const std::vector<host::Ref<host::MailItem>>& items, Label label,
             TeachOutcome& outcome);
  int Forget(const std::vector<std::string>& keys);
  // Makes the deferred corrections, then writes the files when anything
  // changed.
  void Finish();

 private:
  AddinState& s_;
  const LearningFiles files_;
  FileLock lock_;
  Learner learner_;
  std::vector<Deferred> deferred_;
  bool changed_ = false;
};

void Lesson::Learn(const std::vector<host::Ref<host::MailItem>>& items, Label label,
                   TeachOutcome& outcome) {
  for (size_t i = 0; i < items.size(); ++i) {
    try {
      if (!items[i]) Raise(err::kObjectRequired);
      const std::string key = KeyOf(*items[i]);
      const LearnOutcome learned = learner_.Learn(s_, items[i], label, key);
      if (learned.known) {
        ++outcome.known;
        continue;
      }
      changed_ = true;
      ++outcome.learned;
      if (learned.relabelled) ++outcome.relabelled;
      if (s_.taught_observer) {
        const char* before = label == Label::kJunk ? "normal" : "junk";
        s_.taught_observer(key, learned.relabelled ? before : "");
      }
    } catch (const Failure& failure) {
      outcome.failed.push_back(NameOf(items[i], i) +
                               " could not be learned: " + failure.description());
    }
  }
}

int Lesson::Forget(const std::vector<std::string>& keys) {
  int known = 0;
  for (const std::string& key : keys) {
    if (learner_.Forget(s_, key)) ++known;
  }
  if (known > 0) changed_ = true;
  return known;
}

void Lesson::Finish() {
  // Each deferred correction may defer more while it learns.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    Deferred next = std::move(deferred_[i]);
    if (next.items.empty()) {
      Forget(next.forget);
    } else {
      TeachOutcome ignored;
      Learn(next.items, next.label, ignored);
    }
  }
  deferred_.clear();
  running = nullptr;
  if (changed_) Save(s_, files_, learner_);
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
  if (!LearningEnabled(s) || items.empty()) return outcome;
  if (running) {
    running->push_back({items, label, {}});
    return outcome;
  }
  Lesson lesson(s);
  lesson.Learn(items, label, outcome);
  lesson.Finish();
  return outcome;
}

int Forget(AddinState& s, const std::vector<std::string>& keys) {
  if (!LearningEnabled(s) || keys.empty()) return 0;
  if (running) {
    running->push_back({{}, Label::kJunk, keys});
    return 0;
  }
  Lesson lesson(s);
  const int known = lesson.Forget(keys);
  lesson.Finish();
  return known;
}

int TakeBack(AddinState& s, const std::vector<std::string>& keys,
             const std::vector<std::pair<std::string, std::string>>& relearn,
             const std::vector<host::Ref<host::Item>>& messages) {
  const int forgotten = Forget(s, keys);
  if (relearn.empty()) return forgotten;
  std::unordered_map<std::string, host::Ref<host::MailItem>> by_key;  // the first of equal keys
  for (const host::Ref<host::Item>& item : messages) {
    try {
      host::Ref<host::MailItem> mail = item->AsMailItem();
      by_key.emplace(KeyOf(*mail), std::move(mail));
    } catch (const Failure&) {
      // Not mail, or gone again: nothing to learn from.
    }
  }
  // In relearn's order, one Teach for each run of the same label.
  std::vector<host::Ref<host::MailItem>> run;
  Label run_label = Label::kJunk;
  for (const auto& [key, before] : relearn) {
    auto found = by_key.find(key);
    if (found == by_key.end()) continue;
    const Label label = before == "junk" ? Label::kJunk : Label::kNormal;
    if (!run.empty() && label != run_label) {
      Teach(s, run, run_label);
      run.clear();
    }
    run_label = label;
    run.push_back(found->second);
  }
  if (!run.empty()) Teach(s, run, run_label);
  return forgotten;
}

}  // namespace qz::learning
