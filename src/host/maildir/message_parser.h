#ifndef QUENZIL_HOST_MAILDIR_MESSAGE_PARSER_H_
#define QUENZIL_HOST_MAILDIR_MESSAGE_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/object_model.h"

// Reading one message file with GMime into what the object model hands out.
// Every text is valid UTF-8. Nothing here throws or crashes on bad input: a
// message is judged on what can be read of it.
namespace qz::host::maildir {

// What a folder holds, which decides how its files are read.
enum class FolderKind {
  kMail,      // messages
  kContacts,  // vCards (one per file, raw or as a message)
  kCalendar,  // appointments: every file is an item of another kind
};

struct ParsedMessage {
  ItemKind kind = ItemKind::kMail;
  std::string subject;    // RFC 2047 decoded
  std::string body;       // the first inline text/plain part, decoded
  std::string html_body;  // the first inline text/html part, decoded
  // The author: From when it holds an address, else Sender, else the
  // envelope's Return-Path.
  std::string sender_address;
  std::string sender_name;    // that mailbox's display name (may be empty)
  std::string message_id;     // without the angle brackets
  std::string contact_email;  // a contact's first e-mail address
};

// Kinds, by the message's structure:
//  - multipart/report (delivery and read reports) and message/delivery-status
//    at the top: ItemKind::kOther;
//  - an inline text/calendar part with method=REQUEST (a meeting request):
//    ItemKind::kOther;
//  - a vCard (a file that starts with BEGIN:VCARD, or a message whose top
//    part is text/vcard, text/x-vcard or text/directory) in a contacts
//    folder: ItemKind::kContact; a raw vCard elsewhere, anything that is no
//    vCard in a contacts folder and everything in a calendar folder:
//    ItemKind::kOther;
//  - everything else: ItemKind::kMail.
ParsedMessage ParseMessage(std::string_view bytes, FolderKind folder);

// The most of a message that is read: beyond it a message is judged on what
// came before (no mail text lies that deep, and the size must fit GMime's
// 32-bit arrays). Files in a folder and messages on standard input alike.
inline constexpr size_t kMaxMessageBytes = size_t{256} << 20;

// Reads and parses the file at `path` (its first kMaxMessageBytes). Returns 0, or the errno value
// of the failed read (ENOENT when it vanished, EACCES when it cannot be read).
int ParseMessageFile(const std::string& path, FolderKind folder, ParsedMessage& out);

// What a list of messages shows of one, read from its header alone.
struct HeaderSummary {
  int64_t date = 0;     // "Date:", seconds since 1970 (UTC); 0 when missing or unreadable
  std::string sender;   // the author (as ParsedMessage has it): display name, else address
  std::string subject;  // as ParsedMessage has it
  // False for what the header alone shows is no mail item: delivery and
  // read reports (multipart/report, message/delivery-status).
  bool mail = true;
};

// Reads the header of the message file at `path` (its first 64 KB at
// most). Returns 0, or the errno value of the failed read.
int ReadHeaderSummary(const std::string& path, HeaderSummary& out);

// The Message-ID of the message at `path` (headers only), or "".
std::string ReadMessageId(const std::string& path);

}  // namespace qz::host::maildir

#endif  // QUENZIL_HOST_MAILDIR_MESSAGE_PARSER_H_
