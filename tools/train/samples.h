#ifndef QUENZIL_TOOLS_TRAIN_SAMPLES_H_
#define QUENZIL_TOOLS_TRAIN_SAMPLES_H_

#include <optional>
#include <string>
#include <string_view>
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

// Every mail message of a Maildir (its cur/ and new/ folders), in file name
// order, labelled `spam`; items the host does not hand out as mail (delivery
// reports, meeting requests) are never judged and are left out. A folder
// that cannot be read gives a Failure.
std::vector<Sample> LoadMaildir(const std::string& folder, bool spam);

// The searched texts of one raw message, as the Maildir host reads them;
// nothing when the host would not hand it out as a mail item.
std::optional<Sample> SampleFromMessage(std::string_view raw, bool spam);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_SAMPLES_H_
