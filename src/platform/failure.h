#ifndef QUENZIL_PLATFORM_FAILURE_H_
#define QUENZIL_PLATFORM_FAILURE_H_

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace qz {

// Error numbers. The first group is what the host and the arithmetic raise and
// what callers test for; the second is our own, for failures of the platform
// layer. Descriptions come from one table (DescriptionOf).
namespace err {
constexpr int32_t kInvalidProcedureCall = 5;
constexpr int32_t kOverflow = 6;
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kTypeMismatch = 13;  // an item used as a mail item is another kind
constexpr int32_t kInternal = 51;
constexpr int32_t kBadFileName = 52;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kDeviceIo = 57;
constexpr int32_t kInputPastEndOfFile = 62;
constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kPathFileAccess = 75;
constexpr int32_t kPathNotFound = 76;
constexpr int32_t kObjectRequired = 91;  // an empty object reference was used
constexpr int32_t kInvalidFileFormat = 321;  // a file holds what its writer never writes
constexpr int32_t kRefused = 287;        // the host refused to read an item
constexpr int32_t kInvalidPropertyValue = 380;
constexpr int32_t kCannotCreateObject = 429;
constexpr int32_t kKeyNotUnique = 35602;  // a keyed collection refused a duplicate key
constexpr int32_t kElementNotFound = 35601;
constexpr int32_t kObjectNotFound = -2147221233;  // a host lookup by name found nothing
constexpr int32_t kHostException = -2147352567;   // the host raised an exception in a call
// Ours: no phrase table can be used (the first one failed to load whole), so
// no mail is judged.
constexpr int32_t kNoPhraseTable = 32001;
}  // namespace err

// The description that goes with an error number ("Application-defined or
// object-defined error" for numbers the table does not know).
std::string_view DescriptionOf(int32_t number);

// A failure as the original reported it: an error number and a description.
// Raised by the host layer, the platform layer and arithmetic that overflows;
// caught by the operation whose handling rules say so (see Steps).
class Failure : public std::exception {
 public:
  explicit Failure(int32_t number);  // description from the table
  Failure(int32_t number, std::string description);

  int32_t number() const { return number_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  // What a user needs to act on that the description does not say: the file
  // concerned and the cause ("/home/ann/.local/share/quenzil/AddBan.Dat: the
  // disk is full"). Shown apart from the message text, which stays the
  // system's own (ReportFailure). Empty when there is nothing to add.
  const std::string& detail() const { return detail_; }
  // Sets the detail unless one is set already: the innermost layer knows the
  // most, so an outer one only fills in what is missing.
  Failure& AddDetail(std::string detail);

 private:
  int32_t number_;
  std::string description_;
  std::string detail_;
};

[[noreturn]] void Raise(int32_t number);
[[noreturn]] void Raise(int32_t number, std::string description);
// A failure with the table's description and a detail (see Failure::detail).
[[noreturn]] void RaiseWithDetail(int32_t number, std::string detail);

// The failure for a system call that failed on `path` with `error` (an errno
// value), as one table for every file the program touches: ENOENT is
// err::kFileNotFound, EACCES/EPERM/EROFS err::kPermissionDenied, ENOSPC/EDQUOT
// err::kDeviceIo, ENOTDIR err::kPathNotFound, EISDIR err::kPathFileAccess,
// the rest err::kDeviceIo. Its detail names the path and the cause in words
// ("permission denied for PATH", "PATH: the disk is full").
Failure FileFailure(int error, std::string_view path);

// What `read` returns, or `fallback` (by default an empty value: Nothing,
// "", 0, false) when it raises a Failure. For reads whose failure only
// means "there is none", so that no caller writes the handler out:
//
//   host::Ref<host::MAPIFolder> shown = OrNothing([&] { return explorer->CurrentFolder(); });
template <typename Read, typename Value = std::decay_t<std::invoke_result_t<Read&>>>
Value OrNothing(Read&& read, std::type_identity_t<Value> fallback = Value()) {
  try {
    return read();
  } catch (const Failure&) {
    return fallback;
  }
}

// Line break used inside message box texts.
inline constexpr std::string_view kCrLf = "\r\n";

// prefix + description + CR LF + "Number: " + number + CR LF + "Line: " + line.
// Every failure message that lists description, number and line is built here.
std::string FailureText(std::string_view prefix, const Failure& failure, int line);

// "There was a " + operation + " Error: " + description + CR LF + "Number: " ...
std::string ErrorText(std::string_view operation, const Failure& failure, int line);

}  // namespace qz

#endif  // QUENZIL_PLATFORM_FAILURE_H_
