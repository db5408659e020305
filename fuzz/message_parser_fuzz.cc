// One message file as the Maildir host reads it with GMime, in each kind of
// folder: the subject, both bodies, the sender's address and name that the
// host and its sender component hand out. Nothing may crash, and every text
// must be valid UTF-8, as the parser promises.
#include <string_view>

#include "host/maildir/message_parser.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz::host::maildir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (FolderKind kind : {FolderKind::kMail, FolderKind::kContacts, FolderKind::kCalendar}) {
    const ParsedMessage m = ParseMessage(bytes, kind);
    for (const std::string* text : {&m.subject, &m.body, &m.html_body, &m.sender_address,
                                    &m.sender_name, &m.message_id, &m.contact_email}) {
      if (!qz::IsValidUtf8(*text)) __builtin_trap();
    }
  }
  return 0;
}
