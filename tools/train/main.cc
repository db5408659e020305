// qz_train: chooses the phrase table from labelled Maildirs and writes its
// plain source. Usage:
//   qz_train --spam DIR --ham DIR [--check-spam DIR --check-ham DIR]
//            [--lexicon FILE] [--out FILE] [--l1 X] [--l2 X] [--ham-weight X]
//            [--junk-logit X] [--min-spam N] [--min-ham N] [--min-each-half N]
//            [--folds N] [--artifacts FILE] [--seeds FILE] [--seed-penalty X]
//            [--normal-penalty X] [--max-words N] [--max-tokens N]
//            [--seed-prior X] [--ordinary-words FILE]
//            [--interleaved GROUP] [--fold-by-campaign X] [--show-worst N]
// --spam and --ham may be repeated. The --check Maildirs are only measured.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "phrase_source.h"
#include "platform/failure.h"
#include "table_check.h"
#include "trainer.h"

namespace {

// Answers a malformed command line with status 2, which scripts can tell from the 1 of a Failure
// raised during the work.
int Usage() {
  std::cerr << "usage: qz_train --spam DIR --ham DIR [--check-spam DIR] [--check-ham DIR]\n"
               "                [--lexicon FILE] [--out FILE] [--l1 X] [--l2 X]\n"
               "                [--ham-weight X] [--junk-logit X] [--min-spam N] [--min-ham N]\n"
               "                [--min-each-half N]\n"
               "                [--folds N] [--artifacts FILE] [--seeds FILE] [--seed-penalty X]\n"
               "                [--normal-penalty X] [--max-words N] [--max-tokens N]\n"
               "                [--seed-prior X] [--ordinary-words FILE]\n"
               "                [--interleaved GROUP] [--fold-by-campaign X]\n"
               "                [--show-worst N]\n";
  return 2;
}

// Takes `from` by value so that a loader's result, whose texts can be long, is moved into the list
// and not copied.
void Append(std::vector<qz::train::Sample>& to, std::vector<qz::train::Sample> from) {
  for (auto& s : from) to.push_back(std::move(s));
}

}  // namespace

// Options come strictly in name and value pairs. After parsing, the run loads all samples,
// optionally cross-validates on the --spam and --ham mail, trains the table on all of that mail
// and measures it, and writes the source only when --out is given. Figures and progress go to
// std::cerr.
int main(int argc, char** argv) {
  std::vector<std::string> spam, ham, check_spam, check_ham;
  std::string lexicon_path = QZ_TRAIN_LEXICON, out;
  std::string artifacts_path = QZ_TRAIN_ARTIFACTS;
  std::string seeds_path = QZ_TRAIN_SEEDS;
  std::string words_path;  // empty: the list built into the learner
  qz::train::TrainOptions options;
  int folds = 0, show_worst = 0;
  double fold_by_campaign = 0.0;
  std::vector<std::string> interleaved;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option without a value ends the run here, before argv[++i] could step past the last
    // argument.
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    // strtod must have consumed the whole value: "12x" leaves end at the x and is not numeric, and
    // the empty string needs its own test because end then points at the terminator. Integer
    // options later truncate the number, so 2.7 becomes 2.
    bool numeric = end && *end == '\0' && !value.empty();
    if (arg == "--spam")
      spam.push_back(value);
    else if (arg == "--ham")
      ham.push_back(value);
    else if (arg == "--check-spam")
      check_spam.push_back(value);
    else if (arg == "--check-ham")
      check_ham.push_back(value);
    else if (arg == "--lexicon")
      lexicon_path = value;
    else if (arg == "--out")
      out = value;
    else if (arg == "--artifacts")
      artifacts_path = value;
    else if (arg == "--seeds")
      seeds_path = value;
    else if (arg == "--ordinary-words")
      words_path = value;
    else if (arg == "--interleaved")
      interleaved.push_back(value);
    else if (!numeric)
      return Usage();
    else if (arg == "--l1")
      options.learner.l1 = number;
    else if (arg == "--l2")
      options.learner.l2 = number;
    else if (arg == "--seed-penalty")
      options.seed_penalty = number;
    else if (arg == "--seed-prior")
      options.seed_prior = number;
    else if (arg == "--normal-penalty")
      options.normal_mail_penalty = number;
    else if (arg == "--max-words")
      options.limits.max_words = static_cast<int>(number);
    else if (arg == "--max-tokens")
      options.limits.max_tokens = static_cast<int>(number);
    else if (arg == "--ham-weight")
      options.learner.ham_weight = number;
    else if (arg == "--junk-logit")
      options.junk_logit = number;
    else if (arg == "--min-spam")
      options.min_spam_messages = static_cast<int>(number);
    else if (arg == "--min-ham")
      options.min_ham_messages = static_cast<int>(number);
    else if (arg == "--min-each-half")
      options.min_messages_each_half = static_cast<int>(number);
    else if (arg == "--folds")
      folds = static_cast<int>(number);
    else if (arg == "--fold-by-campaign")
      fold_by_campaign = number;
    else if (arg == "--show-worst")
      show_worst = static_cast<int>(number);
    else
      return Usage();
  }
  if (spam.empty() || ham.empty()) return Usage();
  try {
    qz::train::TopicLexicon lexicon = qz::train::TopicLexicon::FromFile(lexicon_path);
    options.excluded_terms = qz::train::ReadTermList(artifacts_path);
    // An empty --seeds value switches the seed phrases off, while the lexicon and the artifacts
    // are read on every run.
    if (!seeds_path.empty()) options.seed_phrases = qz::train::ReadTermList(seeds_path);
    options.ordinary_words = words_path.empty() ? qz::learning::BuiltInOrdinaryWords()
                                                : qz::train::ReadTermList(words_path);
    std::vector<qz::train::Sample> train, check;
    for (const auto& d : spam) Append(train, qz::train::LoadMaildir(d, true));
    for (const auto& d : ham) Append(train, qz::train::LoadMaildir(d, false));
    for (const auto& d : check_spam) Append(check, qz::train::LoadMaildir(d, true));
    for (const auto& d : check_ham) Append(check, qz::train::LoadMaildir(d, false));
    // One fold would hold out every message and leave none to train on, so cross-validation starts
    // at two.
    if (folds > 1) {
      std::vector<float> totals = qz::train::CrossValidate(
          train, lexicon, options, folds, interleaved, fold_by_campaign, std::cerr);
      qz::train::SplitFigures f;
      for (size_t i = 0; i < train.size(); ++i) {
        // The same limit that Measure applies, so the held-out figures compare directly with the
        // train and check lines below.
        bool junk = totals[i] >= 3.0f;
        (train[i].spam ? f.spam : f.ham)++;
        f.spam_caught += train[i].spam && junk;
        f.ham_junked += !train[i].spam && junk;
      }
      qz::train::Print("held out", f, std::cerr);
      qz::train::PrintTradeOff(train, totals, 12, std::cerr);
      // Sorts indices, not samples, because totals runs parallel to train and both must keep their
      // order.
      std::vector<size_t> order(train.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // The key grows with how wrong the total is: spam at -2 gets 2, normal mail at 5 gets 5
        // and comes before it, and spam at 9 gets -9 and sinks. Equal keys keep their loading
        // order through the stable sort.
        float ka = train[a].spam ? -totals[a] : totals[a],
              kb = train[b].spam ? -totals[b] : totals[b];
        return ka > kb;
      });
      for (size_t i = 0; i < order.size() && i < static_cast<size_t>(show_worst); ++i) {
        std::cerr << "  " << (train[order[i]].spam ? "spam " : "ham  ") << totals[order[i]] << "  "
                  << train[order[i]].name << "\n";
      }
    }
    // Trains afresh on all messages; the tables fitted per fold served only for the held-out
    // figures.
    std::vector<qz::train::TrainedPhrase> table =
        qz::train::Train(train, lexicon, options, std::cerr);
    qz::train::TableCheck judge(table);
    // Measured on the very messages the table was fitted to, so this line tends to look better
    // than the held-out or check figures.
    qz::train::Print("train", qz::train::Measure(judge, train), std::cerr);
    if (!check.empty()) qz::train::Print("check", qz::train::Measure(judge, check), std::cerr);
    if (!out.empty()) {
      std::string how =
          "Built-in phrases, chosen by the phrase trainer (tools/train) from labelled\n"
          "mail; bench/corpus-tools/phrase-table rebuilds this file and Orvane.Dat.\n"
          "One record per line: score, category id, phrase, separated by tabs.\n"
          "Categories: 8 spam signs (unweighted), 7 General, 2 Adult, 3 Money, 4 Free,\n"
          "5 Debt, 6 Personal, 1 Casino (weighted), 0 signs of normal mail (unweighted).\n"
          "The trainer's options:";
      // The options as given, folders by their last name, so the file says
      // how it was made without naming this machine's paths.
      for (int i = 1; i + 1 < argc; i += 2) {
        // Stepping by two works because parsing accepted only whole pairs. The output path is left
        // out, so the same training written elsewhere gets the same header. Taking the filename
        // turns /data/mail/spam-a into spam-a and leaves a number such as 0.5 as it is.
        if (std::string(argv[i]) == "--out") continue;
        how += "\n  " + std::string(argv[i]) + " " +
               std::filesystem::path(argv[i + 1]).filename().string();
      }
      qz::train::WritePhraseSource(out, table, how);
    }
  } catch (const qz::Failure& f) {
    std::cerr << "qz_train: " << f.description() << "\n";
    return 1;
  }
  return 0;
}
