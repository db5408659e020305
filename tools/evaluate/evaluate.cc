// qz_evaluate: the filter measured on the labelled splits of the public
// corpus (bench/corpus-tools/make-corpus), each split's spam and normal
// mail cleaned as `quenzil clean` cleans an Inbox, with the first-run
// weights and empty sender lists.
//
//   qz_evaluate [--corpus MAILDIRS] [--phrases ORVANE.DAT] SPLIT...
//
// SPLIT names the Maildirs SPLIT-spam and SPLIT-ham under MAILDIRS (by
// default the source tree's bench/corpus/maildir): train, train-fit,
// train-hold, test. --phrases judges with another phrase file than the
// shipped data/Orvane.Dat. Exits 1 when a clean failed.
#include <iostream>
#include <string>
#include <vector>

#include "evaluation.h"

int main(int argc, char** argv) {
  std::string corpus = QZ_SOURCE_DIR "/bench/corpus/maildir";
  qz::eval::CleanOptions options;
  std::vector<std::string> splits;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--corpus" || arg == "--phrases") && i + 1 < argc) {
      (arg == "--corpus" ? corpus : options.phrase_file) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      splits.push_back(arg);
    } else {
      splits.clear();
      break;
    }
  }
  if (splits.empty()) {
    std::cerr << "usage: qz_evaluate [--corpus MAILDIRS] [--phrases ORVANE.DAT] SPLIT...\n";
    return 2;
  }
  bool failed = false;
  for (const std::string& split : splits) {
    qz::eval::SplitFigures figures;
    figures.name = split;
    for (bool spam : {true, false}) {
      const std::string maildir = corpus + "/" + split + (spam ? "-spam" : "-ham");
      std::vector<std::string> files = qz::eval::MaildirFiles(maildir);
      if (files.empty()) {
        std::cerr << "qz_evaluate: no messages in " << maildir
                  << " (bench/corpus-tools/make-corpus builds the corpus)\n";
        return 2;
      }
      (spam ? figures.spam : figures.ham) = qz::eval::CleanAndCount(files, options);
    }
    qz::eval::PrintSplit(figures, std::cout);
    failed = failed || figures.spam.failed || figures.ham.failed;
  }
  return failed ? 1 : 0;
}
