#ifndef QUENZIL_TOOLS_EVALUATE_EVALUATION_H_
#define QUENZIL_TOOLS_EVALUATE_EVALUATION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"

// Measuring the filter on labelled mail the way a user meets it: the message
// files become the Inbox of a Maildir in a home of their own, the command
// line's session starts the mail client and the add-in on it (first start,
// so the first-run weights and no sender lists), and "Clean Folder" is
// pressed, exactly as `quenzil clean` does. What moved into the junk folder
// is what the filter junked.
namespace qz::eval {

// What one category added to the totals of the verdicts of a run.
struct CategoryFigures {
  double points = 0.0;   // the sum of its scores as they entered the totals
  int32_t messages = 0;  // verdicts it added a non-zero score to
};

// The result of one clean.
struct CleanFigures {
  int32_t messages = 0;  // message files put into the Inbox
  int32_t judged = 0;    // verdicts made (items that are no mail are not judged)
  int32_t junk = 0;      // items in the junk folder afterwards
  std::array<CategoryFigures, 9> category{};  // by category id
  std::vector<float> totals;                  // every verdict's total, in the order judged
  bool failed = false;   // the session did not start, or a failure box was shown
  std::string problems;  // what the session reported on its error stream
};

struct CleanOptions {
  // A phrase file ("Orvane.Dat") to judge with; empty: the shipped one.
  std::string phrase_file;
  // Where the temporary homes are made; empty: the system's temporary folder.
  std::string temp_root;
};

// A home of its own for one run of the program, removed with it: a Maildir
// whose Inbox (cur/) holds `files` under their own names as unread messages
// (linked, or copied, never moved), and the environment variables HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME pointing into the home
// while it lives (restored afterwards). With options.phrase_file the
// add-in's folder is filled from the shipped files with that phrase file;
// otherwise the first start installs the shipped ones.
class EvaluationHome {
 public:
  EvaluationHome(const std::vector<std::string>& files, const CleanOptions& options);
  ~EvaluationHome();
  EvaluationHome(const EvaluationHome&) = delete;
  EvaluationHome& operator=(const EvaluationHome&) = delete;

  // False, with the reason in problem(), when the home could not be made.
  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  // The paths of the messages in the Inbox, in the order of `files`.
  const std::vector<std::string>& messages() const { return messages_; }
  // The command line's arguments for this home: --maildir and --yes.
  cli::Arguments Arguments() const;

 private:
  std::string path_;
  std::string maildir_;
  std::vector<std::string> messages_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
  std::string problem_;
};

// Cleans an Inbox made of `files` (paths of raw message files) in an
// EvaluationHome and counts: the command line's session is started on it and
// its "Clean Folder" button clicked, as `quenzil clean --yes` does.
CleanFigures CleanAndCount(const std::vector<std::string>& files, const CleanOptions& options);

// The message files of a Maildir (cur/ and new/), sorted by name.
std::vector<std::string> MaildirFiles(const std::string& maildir);

// One labelled split: its spam and its normal mail, each cleaned on its own.
struct SplitFigures {
  std::string name;
  CleanFigures spam;
  CleanFigures ham;
};

// "train  spam caught 450 of 500 (90.0 %)  ham junked 3 of 2625 (0.11 %)"
// and the per-category contributions, for people.
void PrintSplit(const SplitFigures& split, std::ostream& out);

}  // namespace qz::eval

#endif  // QUENZIL_TOOLS_EVALUATE_EVALUATION_H_
