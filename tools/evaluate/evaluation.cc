// The clean runs through the command line's own session (cli/session.h), the
// composition `quenzil clean` uses: the Maildir host, the add-in loaded into
// it, its toolbar button clicked. The only addition is a verdict observer on
// the scan, which sees the verdicts' own numbers and changes nothing.
#include "evaluation.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "addin/connect.h"
#include "cli/command_line.h"
#include "cli/session.h"
#include "engine/data_folder.h"
#include "engine/engine_state.h"
#include "engine/verdict_observer.h"
#include "platform/user_folders.h"
#include "store/data_files.h"

namespace qz::eval {
namespace {

namespace fs = std::filesystem;

// Adds up, verdict by verdict, what each category put into the total.
class Tally : public VerdictObserver {
 public:
  // The tally writes straight into the caller's figures and keeps only a reference, so they must
  // outlive it.
  explicit Tally(CleanFigures& figures) : figures_(figures) {}

  void OnCategory(const CategoryResult& result) override {
    // An id outside 0 to 8 is dropped, which keeps the array index in range. The score is
    // assigned, not added: a second report for the same category within one verdict replaces the
    // first.
    if (result.category >= 0 && result.category <= 8) current_[result.category] = result.score;
  }
  // Closes one verdict. Scores wait in current_ until their total arrives, and only then enter the
  // figures: with 2.5 in category 8 and 0 in category 7, category 8 gains 2.5 points and one
  // message, and category 7 gains neither.
  void OnTotal(float total, bool /*junk*/) override {
    for (size_t id = 0; id < current_.size(); ++id) {
      if (current_[id] == 0.0f) continue;
      figures_.category[id].points += current_[id];
      figures_.category[id].messages++;
    }
    // Without this, a category not reported for the next verdict would be counted again with its
    // old score.
    current_.fill(0.0f);
    figures_.totals.push_back(total);
    figures_.judged++;
  }

 private:
  CleanFigures& figures_;
  // One slot per category id for the verdict in progress; zero means the category has added
  // nothing to it.
  std::array<float, 9> current_{};
};

// Puts `file` into `cur` under its own name, as an unread message; the
// path it has there.
std::string LinkInto(const fs::path& file, const fs::path& cur) {
  std::string name = file.filename().string();
  // ":2," opens the flag part of a Maildir name, and no letters after it means no flags: "msg1"
  // becomes "msg1:2,". A name that already has the marker is kept as it is.
  if (name.find(":2,") == std::string::npos) name += ":2,";
  std::error_code ec;
  // A hard link cannot cross file systems, so the error is taken as a code and a copy is tried
  // instead. If the copy fails too it throws, and the constructor of EvaluationHome turns that
  // into problem_.
  fs::create_hard_link(file, cur / name, ec);
  if (ec) fs::copy_file(file, cur / name, fs::copy_options::overwrite_existing);
  return (cur / name).string();
}

// The add-in's folder filled from the shipped files with another phrase
// file, so the first start finds it and installs nothing over it.
void InstallDataFiles(const std::string& addin_folder, const std::string& phrase_file) {
  fs::create_directories(addin_folder);
  const std::string shipped = ShippedDataFolder();
  for (const auto& entry : fs::directory_iterator(shipped)) {
    // The comparison is case-sensitive: "X.Dat" is copied, "X.dat" is not.
    if (entry.is_regular_file() && entry.path().extension() == ".Dat") {
      fs::copy_file(entry.path(), fs::path(addin_folder) / entry.path().filename());
    }
  }
  // Comes after the loop and overwrites, because the loop may already have put a shipped file
  // under this name.
  fs::copy_file(phrase_file, fs::path(addin_folder) / std::string(kPhraseFileName),
                fs::copy_options::overwrite_existing);
}

}  // namespace

std::vector<std::string> MaildirFiles(const std::string& maildir) {
  std::vector<std::string> files;
  for (const char* sub : {"cur", "new"}) {
    std::error_code ec;
    // With an error code, a folder that is missing or unreadable yields an empty range, so a
    // Maildir with only one of the two still gives its files.
    for (const auto& entry : fs::directory_iterator(fs::path(maildir) / sub, ec)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && !name.empty() && name[0] != '.') {
        files.push_back(entry.path().string());
      }
    }
  }
  // Directory order is unspecified, so sorting makes runs repeatable. Whole paths are compared:
  // "cur/b" comes before "new/a".
  std::sort(files.begin(), files.end());
  return files;
}

// File errors while filling the home end up in problem_, so callers must check ok() before using
// it. The environment belongs to the whole process: homes that are alive together must be
// destroyed in reverse order of creation for the right values to come back.
EvaluationHome::EvaluationHome(const std::vector<std::string>& files, const CleanOptions& options) {
  const fs::path base =
      options.temp_root.empty() ? fs::temp_directory_path() : fs::path(options.temp_root);
  std::string pattern = (base / "quenzil-eval-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so pattern holds the real path afterwards. On
  // failure path_ and saved_environment_ are still empty, and the destructor then changes and
  // removes nothing.
  if (!mkdtemp(pattern.data())) {
    problem_ = "no temporary home could be made in " + base.string();
    return;
  }
  path_ = pattern;
  maildir_ = path_ + "/Maildir";
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv can invalidate the pointer, and nullopt keeps "was not
    // set" apart from "was set to nothing".
    saved_environment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  setenv("HOME", path_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
  setenv("XDG_STATE_HOME", (path_ + "/state").c_str(), 1);
  try {
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir_ + "/" + sub);
    for (const std::string& file : files) messages_.push_back(LinkInto(file, maildir_ + "/cur"));
    // The folder is asked for after the variables have been changed, so a path derived from them
    // lies in this home and not in the user's own.
    if (!options.phrase_file.empty()) InstallDataFiles(AddinFolder(), options.phrase_file);
  } catch (const fs::filesystem_error& e) {
    problem_ = e.what();
  }
}

EvaluationHome::~EvaluationHome() {
  for (auto it = saved_environment_.rbegin(); it != saved_environment_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
  std::error_code ec;
  // The error code keeps the destructor from throwing. Removing a hard link takes away only that
  // name, so the source message stays where it was.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

cli::Arguments EvaluationHome::Arguments() const {
  cli::Arguments args;
  args.options["--maildir"] = maildir_;
  args.options["--yes"] = "";
  return args;
}

// The home is declared before the session and therefore outlives it; the folders are removed only
// once the session has ended.
CleanFigures CleanAndCount(const std::vector<std::string>& files, const CleanOptions& options) {
  CleanFigures figures;
  figures.messages = static_cast<int32_t>(files.size());
  EvaluationHome home(files, options);
  if (!home.ok()) {
    figures.failed = true;
    figures.problems = home.problem() + "\n";
    return figures;
  }
  const cli::Arguments args = home.Arguments();
  std::ostringstream out, err;
  {
    cli::Session session(args, out, err);
    if (session.Start("")) {
      Tally tally(figures);
      // Set after Start, so only verdicts made from here on are tallied. It is cleared below while
      // the tally still exists, because the engine holds a plain pointer to it.
      EngineOf(session.state()).scan_observer = &tally;
      host::Ref<host::CommandBarControl> button = session.Button(kCleanFolder);
      if (button.IsNothing()) {
        err << "no \"Clean Folder\" button\n";
        figures.failed = true;
      } else {
        session.host().Click(button);
        figures.junk = session.state().JunkMailFolder->Items()->Count();
      }
      EngineOf(session.state()).scan_observer = nullptr;
      // An earlier failure, such as the missing button, is kept even when the session's status is
      // fine.
      figures.failed = figures.failed || session.Status() != cli::kExitOk;
    } else {
      figures.failed = true;
    }
  }
  // Read after the session's block has closed, so text it writes while ending is included. It is
  // filled in for successful runs too.
  figures.problems = err.str();
  return figures;
}

void PrintSplit(const SplitFigures& split, std::ostream& out) {
  const CleanFigures& spam = split.spam;
  const CleanFigures& ham = split.ham;
  char line[256];
  std::snprintf(line, sizeof line,
                "%-10s spam caught %4d of %4d (%5.1f %%)   ham junked %3d of %4d (%4.2f %%)\n",
                split.name.c_str(), spam.junk, spam.messages,
                spam.messages ? 100.0 * spam.junk / spam.messages : 0.0, ham.junk, ham.messages,
                ham.messages ? 100.0 * ham.junk / ham.messages : 0.0);
  out << line;
  if (spam.judged != spam.messages || ham.judged != ham.messages) {
    std::snprintf(line, sizeof line, "%-10s judged: %d spam, %d ham (the rest is no mail)\n", "",
                  spam.judged, ham.judged);
    out << line;
  }
  static const char* const kNames[9] = {
      "0 normal-mail signs", "1 Casino",  "2 Adult",     "3 Money", "4 Free", "5 Debt",
      "6 Personal",          "7 General", "8 spam signs"};
  out << "           category              spam: points  msgs  per msg   ham: points  msgs  per "
         "msg\n";
  // The rows run from the spam signs down to the normal-mail signs. Names and figures are both
  // looked up by id, so this order affects only the display.
  for (int id : {8, 7, 2, 3, 4, 5, 6, 1, 0}) {
    const CategoryFigures& s = spam.category[id];
    const CategoryFigures& h = ham.category[id];
    // "per msg" divides by all judged messages, not by those the category scored: 50 points from
    // 10 messages among 200 judged gives 0.25.
    std::snprintf(line, sizeof line, "           %-20s %12.1f %5d %8.2f %12.1f %5d %8.2f\n",
                  kNames[id], s.points, s.messages, spam.judged ? s.points / spam.judged : 0.0,
                  h.points, h.messages, ham.judged ? h.points / ham.judged : 0.0);
    out << line;
  }
  for (const CleanFigures* f : {&spam, &ham}) {
    // A run can fail through the session's status alone, with nothing on the error stream; the
    // fixed text stands in then.
    if (f->failed)
      out << "           problems: " << (f->problems.empty() ? "a failure box\n" : f->problems);
  }
}

}  // namespace qz::eval
