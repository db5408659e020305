/*
 * Builds the verdict headers and passes a message on with them in place of any it brought under
 * the same name prefix. A caller reads the start of the input with ReadUpTo, picks the line end
 * from it, builds one of the two kinds of header and hands both to WriteFiltered; CopyRest then
 * streams whatever was not read. The functions share no state but the position of the input
 * stream.
 */
#include "cli/filter_mode.h"

#include <algorithm>

#include "engine/verdict_explanation.h"

namespace qz::cli {

namespace {

// Header names are ASCII (RFC 5322), so the comparison needs no case mapping
// of other scripts.
bool StartsWithAsciiNoCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(line[i]) != lower(prefix[i])) return false;
  }
  return true;
}

bool IsEmptyLine(std::string_view line) { return line == "\n" || line == "\r\n"; }
bool IsContinuation(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

}  // namespace

std::string VerdictHeaders(bool junk, float score, std::string_view line_end) {
  std::string headers = std::string(kFilterHeaderPrefix) + "Status: " + (junk ? "Yes" : "No") +
                        ", score=" + ScoreForPeople(score) +
                        " required=" + ScoreForPeople(kJunkThreshold) + std::string(line_end);
  if (junk) headers += std::string(kFilterHeaderPrefix) + "Junk: YES" + std::string(line_end);
  return headers;
}

std::string NotJudgedHeader(std::string_view reason, std::string_view line_end) {
  constexpr size_t kMaxReason = 200;
  std::string text(reason.substr(0, kMaxReason));
  // Line breaks and tabs become blanks, so that a reason of several lines, such as an exception's
  // text, cannot end the header early.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  return std::string(kFilterHeaderPrefix) + "Status: Not judged (" + text + ")" +
         std::string(line_end);
}

std::string_view LineEndOf(std::string_view message) {
  // The test for lf > 0 keeps the look at the byte before from running off the front when the
  // message starts with a line feed.
  const size_t lf = message.find('\n');
  return lf != std::string_view::npos && lf > 0 && message[lf - 1] == '\r' ? "\r\n" : "\n";
}

void WriteFiltered(std::string_view start, std::string_view headers, std::ostream& out) {
  size_t at = 0;
  auto next_line = [&] {
    const size_t lf = start.find('\n', at);
    const size_t end = lf == std::string_view::npos ? start.size() : lf + 1;
    std::string_view line = start.substr(at, end - at);
    at = end;
    return line;
  };
  // An mbox postmark ("From sender date") stays first: it is not a header.
  if (start.starts_with("From ")) out << next_line();
  out << headers;
  bool dropping = false;
  while (at < start.size()) {
    const size_t line_start = at;
    std::string_view line = next_line();
    if (IsEmptyLine(line)) {
      out << start.substr(line_start);  // the body, untouched
      return;
    }
    // A continuation line keeps the decision made for the header it belongs to, so a folded header
    // is dropped or kept as a whole.
    if (!IsContinuation(line)) dropping = StartsWithAsciiNoCase(line, kFilterHeaderPrefix);
    if (!dropping) out << line;
  }
}

bool ReadUpTo(std::istream& in, size_t limit, std::string& bytes) {
  char block[65536];
  while (bytes.size() < limit) {
    in.read(block, static_cast<std::streamsize>(std::min(sizeof block, limit - bytes.size())));
    bytes.append(block, static_cast<size_t>(in.gcount()));
    // A short read ends the loop at the end of input and on a read error alike, so the caller has
    // to ask in.bad() to tell them apart.
    if (!in) return true;
  }
  // Input of exactly `limit` bytes still counts as ended. The peek takes nothing out of the
  // stream, so CopyRest can go on from the next byte.
  return in.peek() == std::istream::traits_type::eof();
}

void CopyRest(std::istream& in, std::ostream& out) {
  char block[65536];
  while (in) {
    in.read(block, sizeof block);
    out.write(block, in.gcount());
  }
}

}  // namespace qz::cli
