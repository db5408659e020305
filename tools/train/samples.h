#ifndef QUENZIL_TOOLS_TRAIN_SAMPLES_H_
#define QUENZIL_TOOLS_TRAIN_SAMPLES_H_

#include <string>
#include <vector>

namespace qz::train {

// One message as the verdict sees it: the lower-cased subject and the
// lower-cased text that is searched as its body (the plain body, or the HTML
// body with its markup when the plain body is empty).
struct Sample {
  std::string name;  // the message file's name
  bool spam = false;
  std::string subject;
  std::string body;
};

// Every message of a Maildir (its cur/ and new/ folders), in file name order,
// labelled `spam`. A folder that cannot be read gives a Failure.
std::vector<Sample> LoadMaildir(const std::string& folder, bool spam);

// The searched texts of one raw message.
Sample SampleFromMessage(std::string_view raw, bool spam);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_SAMPLES_H_
