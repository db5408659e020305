#ifndef QUENZIL_CLI_FILTER_MODE_H_
#define QUENZIL_CLI_FILTER_MODE_H_

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

// The message as a mail filter passes it on (procmail's `:0fw`, maildrop's
// xfilter, Sieve's vnd.dovecot.filter): every byte of the input unchanged,
// except that the filter's own headers are added at the top of the header
// block and any header of that name family the input brought is removed, so
// that a sender cannot forge the verdict.
namespace qz::cli {

// The name prefix of the headers the filter writes, as it writes it.
inline constexpr std::string_view kFilterHeaderPrefix = "X-Quenzil-";

// Messages up to this size are read whole and judged; a larger one is passed
// on as it streams in, not judged, so that memory stays bounded.
inline constexpr size_t kFilterJudgedBytes = size_t{16} << 20;

// "X-Quenzil-Status: Yes, score=4.67 required=3.00" and, for junk,
// "X-Quenzil-Junk: YES", each ending in `line_end`.
std::string VerdictHeaders(bool junk, float score, std::string_view line_end);
// "X-Quenzil-Status: Not judged (REASON)" ending in `line_end`; the reason
// is cut to one line of sensible length.
std::string NotJudgedHeader(std::string_view reason, std::string_view line_end);

// The line end the message uses: CR LF when its first line ends so, else LF.
std::string_view LineEndOf(std::string_view message);

// Writes `start` (the beginning of a message, possibly all of it) with
// `headers` inserted at the top of its header block (after an mbox "From "
// line when the message begins with one) and every header line whose name
// begins with kFilterHeaderPrefix (any case), with its continuation lines,
// left out of the header block. The header block ends at the first empty
// line; a message without one is all header. Every other byte is written
// as it came.
void WriteFiltered(std::string_view start, std::string_view headers, std::ostream& out);

// Reads up to `limit` bytes of `in` into `bytes`; true when the input ended
// within them.
bool ReadUpTo(std::istream& in, size_t limit, std::string& bytes);
// Copies the rest of `in` to `out` in blocks.
void CopyRest(std::istream& in, std::ostream& out);

}  // namespace qz::cli

#endif  // QUENZIL_CLI_FILTER_MODE_H_
