#ifndef QUENZIL_TOOLS_EVALUATE_STREAM_H_
#define QUENZIL_TOOLS_EVALUATE_STREAM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A labelled split as a stream of mail in the order it was sent: the order
// in which an online filter meets it and is corrected.
namespace qz::eval {

// The moment a date-time of an RFC 5322 "Date:" field names, in seconds
// since 1970-01-01 00:00 UTC. Takes the current form and the obsolete one:
// an optional day name and comma, the day, the month's English name (its
// first three letters decide, in any case), a year of 4 digits (2 digits are
// 1950..2049, 3 digits 1900 + n), hh:mm with optional :ss, and a zone as
// +hhmm / -hhmm or a name (UT, GMT, Z, EST/EDT, CST/CDT, MST/MDT, PST/PDT;
// other letters count as +0000, as the standard says of military zones).
// Comments in parentheses and extra blanks are ignored, a missing zone is
// +0000. Nullopt when the text is no such date or names an impossible one
// (day 32, hour 25, a zone of +2500).
std::optional<int64_t> ParseMailDate(std::string_view text);

// The "Date:" field's date-time of the message file at `path` (the header
// section only, folded lines joined), or nullopt when the file cannot be
// read, has no Date field or ParseMailDate does not read it.
std::optional<int64_t> MessageDate(const std::string& path);

struct StreamMessage {
  std::string path;
  bool spam = false;
  int64_t time = 0;  // MessageDate, or 0 when it has none
};

// The messages of `spam` and `ham` (paths of message files) as one stream:
// by time, a message without a readable date at time 0, ties in the order
// of the files' names (the last part of the path), then of their paths.
std::vector<StreamMessage> DateOrderedStream(const std::vector<std::string>& spam,
                                             const std::vector<std::string>& ham);

}  // namespace qz::eval

#endif  // QUENZIL_TOOLS_EVALUATE_STREAM_H_
