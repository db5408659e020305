#ifndef QUENZIL_TOOLS_TRAIN_MESSAGE_TEXTS_H_
#define QUENZIL_TOOLS_TRAIN_MESSAGE_TEXTS_H_

#include <string>
#include <string_view>

namespace qz::train {

// The three texts the verdict reads from a mail item, in UTF-8 and not yet
// lower-cased: the decoded subject, the first text/plain part that is not an
// attachment, and the first text/html part.
struct MessageTexts {
  std::string subject;
  std::string body;
  std::string html_body;
};

// Decodes one raw RFC 5322 message. Never fails: what cannot be parsed is
// left empty.
MessageTexts DecodeMessage(std::string_view raw);

}  // namespace qz::train

#endif  // QUENZIL_TOOLS_TRAIN_MESSAGE_TEXTS_H_
