// qz_evaluate: the filter measured on the labelled splits of the public
// corpus (bench/corpus-tools/make-corpus), with the first-run weights and
// empty sender lists.
//
//   qz_evaluate [--corpus MAILDIRS] [--phrases ORVANE.DAT] SPLIT...
//   qz_evaluate [--corpus MAILDIRS] [--phrases ORVANE.DAT] --online
//               [--protocol NAME]... [--tsv] [--trace] [--spam-first] [--records PREFIX]
//               [LEARNER OPTIONS] SPLIT...
//   qz_evaluate [--corpus MAILDIRS] --stream-order SPLIT...
//   qz_evaluate [--corpus MAILDIRS] --common-phrases PERCENT [LEARNER OPTIONS] SPLIT...
//
// SPLIT names the Maildirs SPLIT-spam and SPLIT-ham under MAILDIRS (by
// default the source tree's bench/corpus/maildir): train, train-fit,
// train-hold, test. --phrases judges with another phrase file than the
// shipped data/Orvane.Dat.
//
// Without a mode each split's spam and normal mail are cleaned as `quenzil
// clean` cleans an Inbox. --online streams each split in date order, every
// message judged and then corrected as a user would: NAME is "error" (only
// the mistakes), "full" (every message), "error+allow" or "full+allow" (a
// normal message that was junked also has its author allowed); by default
// all four, each from a fresh start. --tsv prints a table for scripts;
// --trace prints every verdict of the stream ("position spam|ham total
// junk|normal path") to the error stream; --spam-first streams all the spam
// before all the normal mail (each in date order), the hardest start for the
// normal mail that follows; --records writes the learned
// phrase file each run ends with to PREFIX-SPLIT-NAME.Dat.
// LEARNER OPTIONS: --step X, --thick X, --temperature X, --min-weight X,
// --max-words N, --min-bytes N, --max-mark-run N, and --common-phrases-file
// FILE (the phrases never learned, in place of the built-in list).
// --stream-order prints the stream, one "spam|ham TAB path" line per
// message. --common-phrases prints the list of phrases never learned, as
// src/learning/common-phrases.txt holds it: the candidates of the splits'
// mail (under the learner's candidate options) that occur in at least
// PERCENT % of their normal messages. Exits 1 when a run failed, 2 on a
// usage error.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "evaluation.h"
#include "learning/candidates.h"
#include "learning/common_phrases.h"
#include "online.h"
#include "platform/failure.h"
#include "platform/number.h"

namespace {

enum class Mode { kClean, kOnline, kStreamOrder, kCommonPhrases };

constexpr const char* kUsage =
    "usage: qz_evaluate [--corpus MAILDIRS] [--phrases ORVANE.DAT] SPLIT...\n"
    "       qz_evaluate [--corpus MAILDIRS] [--phrases ORVANE.DAT] --online\n"
    "                   [--protocol error|full|error+allow|full+allow|senders]... [--tsv]\n"
    "                   [--trace] [--spam-first] [--records PREFIX]\n"
    "                   [--step X] [--thick X] [--temperature X] [--min-weight X]\n"
    "                   [--max-words N] [--min-bytes N] [--max-mark-run N]\n"
    "                   [--form 0|1|2|3] [--count-decay X] [--spread X]\n"
    "                   [--short-words N] [--table-phrases 0|1|2] [--birth N]\n"
    "                   [--common-phrases-file FILE] SPLIT...\n"
    "       qz_evaluate [--corpus MAILDIRS] --stream-order SPLIT...\n"
    "       qz_evaluate [--corpus MAILDIRS] --common-phrases PERCENT [--max-words N]\n"
    "                   [--min-bytes N] [--max-mark-run N] [--form 0|1|2|3] SPLIT...\n";

// Sets the learner option `name` ("--step", ...) to `value`;
// false when there is no such option.
bool SetLearnerOption(qz::learning::LearnerOptions& options, const std::string& name,
                      double value) {
  if (name == "--step") {
    options.step = value;
  } else if (name == "--thick") {
    options.thick_threshold = value;
  } else if (name == "--temperature") {
    options.temperature = value;
  } else if (name == "--min-weight") {
    options.min_record_weight = value;
  } else if (name == "--max-words") {
    options.candidates.max_words = static_cast<int>(value);
  } else if (name == "--min-bytes") {
    options.candidates.min_bytes = static_cast<int>(value);
  } else if (name == "--max-mark-run") {
    options.candidates.max_mark_run = static_cast<int>(value);
  } else if (name == "--form") {  // 0 as it stands, 1 whole words, 2 guarded
    if (value != 0 && value != 1 && value != 2 && value != 3) return false;
    options.form = static_cast<qz::learning::PhraseForm>(static_cast<int>(value));
  } else if (name == "--count-decay") {
    options.count_decay = value;
  } else if (name == "--short-words") {
    options.short_words = static_cast<int>(value);
  } else if (name == "--table-phrases") {  // 0 never, 1 always, 2 normal mail
    if (value != 0 && value != 1 && value != 2) return false;
    options.table_phrases =
        static_cast<qz::learning::LearnerOptions::TablePhrases>(static_cast<int>(value));
  } else if (name == "--spread") {
    options.spread = value;
  } else if (name == "--birth") {
    options.birth_messages = static_cast<int>(value);
  } else {
    return false;
  }
  return true;
}

// The list of phrases never learned, with the comment that says where it
// comes from. A phrase that would read as a comment is left out.
void PrintCommonPhrases(const std::vector<qz::learning::MessageTexts>& all,
                        const std::vector<qz::learning::MessageTexts>& normal, double share,
                        const qz::learning::LearnerOptions& learner,
                        const std::vector<std::string>& splits) {
  // Learned between blanks, the candidates that fire inside words are
  // learned too, so they are looked at as well.
  const qz::learning::FragmentGuard none({}, {});
  const std::vector<std::string> common = qz::learning::CommonPhrases(
      all, normal, share, learner.candidates,
      learner.form == qz::learning::PhraseForm::kSubstring && learner.short_words == 0
          ? qz::learning::BuiltInFragmentGuard()
          : none);
  std::string names;
  for (const std::string& split : splits) names += " " + split;
  std::printf(
      "# Phrases the learner never learns: candidates that occur, anywhere in the\n"
      "# subject or the body as the verdict finds phrases, in too many normal\n"
      "# messages of the training mail. Written by `qz_evaluate --common-phrases`:\n"
      "# the candidates (of at most %d words) of the %zu messages of%s that occur\n"
      "# in at least %g %% of its %zu normal messages.\n",
      learner.candidates.max_words, all.size(), names.c_str(), 100.0 * share, normal.size());
  for (const std::string& phrase : common) {
    if (phrase[0] != '#') std::printf("%s\n", phrase.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = QZ_SOURCE_DIR "/bench/corpus/maildir";
  Mode mode = Mode::kClean;
  bool tsv = false;
  bool trace = false;
  bool spam_first = false;
  std::string records;
  double common_share = 0.0;
  std::string common_file;
  qz::eval::OnlineOptions online;
  std::vector<qz::eval::OnlineOptions> protocols;
  std::vector<std::string> splits;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if ((arg == "--corpus" || arg == "--phrases") && has_value) {
      (arg == "--corpus" ? corpus : online.clean.phrase_file) = argv[++i];
    } else if (arg == "--online") {
      mode = Mode::kOnline;
    } else if (arg == "--stream-order") {
      mode = Mode::kStreamOrder;
    } else if (arg == "--tsv") {
      tsv = true;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--spam-first") {
      spam_first = true;
    } else if (arg == "--records" && has_value) {
      records = argv[++i];
    } else if (arg == "--common-phrases" && has_value) {
      mode = Mode::kCommonPhrases;
      try {
        common_share = qz::Number(argv[++i]) / 100.0;
      } catch (const qz::Failure&) {
        usage = true;
      }
      usage = usage || !(common_share > 0.0 && common_share <= 1.0);
    } else if (arg == "--common-phrases-file" && has_value) {
      common_file = argv[++i];
    } else if (arg == "--protocol" && has_value) {
      qz::eval::OnlineOptions protocol;
      usage = !qz::eval::ParseProtocol(argv[++i], protocol);
      protocols.push_back(protocol);
    } else if (arg.rfind("--", 0) == 0 && has_value) {
      try {
        usage = !SetLearnerOption(online.learner, arg, qz::Number(argv[++i]));
      } catch (const qz::Failure&) {
        usage = true;
      }
    } else if (!arg.empty() && arg[0] != '-') {
      splits.push_back(arg);
    } else {
      usage = true;
    }
  }
  if (usage || splits.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  if (protocols.empty()) {
    for (const char* name : {"error", "full", "error+allow", "full+allow"}) {
      protocols.emplace_back();
      qz::eval::ParseProtocol(name, protocols.back());
    }
  }

  if (!common_file.empty()) {
    try {
      online.learner.common_phrases =
          std::make_shared<qz::learning::PhraseSet>(qz::eval::ReadPhraseList(common_file));
    } catch (const qz::Failure& e) {
      std::cerr << "qz_evaluate: " << common_file << ": " << e.description() << "\n";
      return 2;
    }
  }

  bool failed = false;
  std::vector<qz::learning::MessageTexts> all_texts, normal_texts;
  for (const std::string& split : splits) {
    std::vector<std::string> files[2];  // spam, ham
    for (bool spam : {true, false}) {
      const std::string maildir = corpus + "/" + split + (spam ? "-spam" : "-ham");
      files[spam ? 0 : 1] = qz::eval::MaildirFiles(maildir);
      if (files[spam ? 0 : 1].empty()) {
        std::cerr << "qz_evaluate: no messages in " << maildir
                  << " (bench/corpus-tools/make-corpus builds the corpus)\n";
        return 2;
      }
    }
    if (mode == Mode::kClean) {
      qz::eval::SplitFigures figures;
      figures.name = split;
      figures.spam = qz::eval::CleanAndCount(files[0], online.clean);
      figures.ham = qz::eval::CleanAndCount(files[1], online.clean);
      qz::eval::PrintSplit(figures, std::cout);
      failed = failed || figures.spam.failed || figures.ham.failed;
      continue;
    }
    if (mode == Mode::kCommonPhrases) {
      for (bool spam : {true, false}) {
        std::vector<qz::learning::MessageTexts> texts;
        std::string problems;
        if (!qz::eval::ReadTexts(files[spam ? 0 : 1], online.clean, texts, problems)) {
          std::cerr << problems;
          return 1;
        }
        if (!spam) normal_texts.insert(normal_texts.end(), texts.begin(), texts.end());
        all_texts.insert(all_texts.end(), std::make_move_iterator(texts.begin()),
                         std::make_move_iterator(texts.end()));
      }
      continue;
    }
    std::vector<qz::eval::StreamMessage> stream = qz::eval::DateOrderedStream(files[0], files[1]);
    if (spam_first) {
      std::stable_partition(stream.begin(), stream.end(),
                            [](const qz::eval::StreamMessage& m) { return m.spam; });
    }
    if (mode == Mode::kStreamOrder) {
      for (const auto& m : stream) std::cout << (m.spam ? "spam\t" : "ham\t") << m.path << "\n";
      continue;
    }
    if (!tsv) {
      int undated = 0;
      for (const auto& m : stream) undated += m.time == 0 ? 1 : 0;
      std::cout << split << " stream: " << stream.size() << " messages in date order (" << undated
                << " without a readable date, at its start)\n";
    }
    std::vector<std::pair<std::string, qz::eval::OnlineFigures>> runs;
    for (qz::eval::OnlineOptions protocol : protocols) {
      protocol.learner = online.learner;
      protocol.clean = online.clean;
      if (!records.empty()) {
        protocol.records_file =
            records + "-" + split + "-" + qz::eval::ProtocolTag(protocol) + ".Dat";
      }
      const std::string name = qz::eval::ProtocolName(protocol);
      qz::eval::VerdictTrace show;
      if (trace) {
        show = [&name](size_t position, const qz::eval::StreamMessage& m, float total, bool junk) {
          std::fprintf(stderr, "%s\t%zu\t%s\t%.3f\t%s\t%s\n", name.c_str(), position,
                       m.spam ? "spam" : "ham", total, junk ? "junk" : "normal", m.path.c_str());
        };
      }
      runs.emplace_back(name, qz::eval::RunOnline(stream, protocol, show));
      failed = failed || runs.back().second.failed;
    }
    qz::eval::PrintOnline(runs, tsv, std::cout);
  }
  if (mode == Mode::kCommonPhrases) {
    PrintCommonPhrases(all_texts, normal_texts, common_share, online.learner, splits);
  }
  return failed ? 1 : 0;
}
