/*
 * Builds the failures that the rest of the program throws, and the texts shown for them. A failure
 * made from a number alone takes its description from the DescriptionOf table, while the Raise
 * overload with a text carries its own. The detail is kept apart from both and is not part of what
 * FailureText and ErrorText produce.
 */
#include "platform/failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace qz {

std::string_view DescriptionOf(int32_t number) {
  // clang-format off
  switch (number) {
    case err::kInvalidProcedureCall: return "Invalid procedure call or argument";
    case err::kOverflow: return "Overflow";
    case err::kSubscriptOutOfRange: return "Subscript out of range";
    case err::kTypeMismatch: return "Type mismatch";
    case err::kInternal: return "Internal error";
    case err::kBadFileName: return "Bad file name or number";
    case err::kFileNotFound: return "File not found";
    case err::kDeviceIo: return "Device I/O error";
    case err::kInputPastEndOfFile: return "Input past end of file";
    case err::kPermissionDenied: return "Permission denied";
    case err::kPathFileAccess: return "Path/File access error";
    case err::kPathNotFound: return "Path not found";
    case err::kObjectRequired: return "Object variable or With block variable not set";
    case err::kInvalidFileFormat: return "Invalid file format";
    case err::kNoPhraseTable: return "No phrase table is loaded";
    case err::kRefused: return "The operation failed because the item could not be read";
    case err::kInvalidPropertyValue: return "Invalid property value";
    case err::kCannotCreateObject: return "ActiveX component can't create object";
    case err::kElementNotFound: return "Element not found";
    case err::kKeyNotUnique: return "Key is not unique in collection";
    case err::kObjectNotFound: return "The operation failed. An object could not be found.";
    case err::kHostException: return "The operation failed.";
    // Any number is accepted, so a Failure can be made from one that has no entry here.
    default: return "Application-defined or object-defined error";
  }
  // clang-format on
}

Failure::Failure(int32_t number) : number_(number), description_(DescriptionOf(number)) {}

Failure::Failure(int32_t number, std::string description)
    : number_(number), description_(std::move(description)) {}

Failure& Failure::AddDetail(std::string detail) {
  // The first detail stays: after "a.dat is a folder", a later AddDetail changes nothing.
  if (detail_.empty()) detail_ = std::move(detail);
  return *this;
}

void Raise(int32_t number) { throw Failure(number); }

void RaiseWithDetail(int32_t number, std::string detail) {
  Failure failure(number);
  failure.AddDetail(std::move(detail));
  throw failure;
}

// Returns the failure instead of throwing it, so the caller can clean up or add to it first. The
// error is passed by value, so errno may change afterwards.
Failure FileFailure(int error, std::string_view path) {
  const std::string file(path);
  // The number for causes without one of their own: a full disk and the default case set only the
  // detail.
  int32_t number = err::kDeviceIo;
  std::string detail;
  switch (error) {
    case ENOENT:
      number = err::kFileNotFound;
      detail = file + " does not exist";
      break;
    case EACCES:
    case EPERM:
      number = err::kPermissionDenied;
      detail = "permission denied for " + file;
      break;
    case EROFS:
      number = err::kPermissionDenied;
      detail = "permission denied for " + file + ": the file system is read-only";
      break;
    case ENOSPC:
    case EDQUOT:
      detail = file + ": the disk is full";
      break;
    case ENOTDIR:
      number = err::kPathNotFound;
      detail = "a part of " + file + " is not a folder";
      break;
    case EISDIR:
      number = err::kPathFileAccess;
      detail = file + " is a folder";
      break;
    default:
      detail = file + ": " + std::strerror(error);
      break;
  }
  Failure failure(number);
  failure.AddDetail(std::move(detail));
  return failure;
}

void Raise(int32_t number, std::string description) {
  throw Failure(number, std::move(description));
}

std::string FailureText(std::string_view prefix, const Failure& failure, int line) {
  std::string text(prefix);
  text += failure.description();
  text += kCrLf;
  text += "Number: " + std::to_string(failure.number());
  text += kCrLf;
  text += "Line: " + std::to_string(line);
  return text;
}

// For the operation "Load" and number 53 the first line reads "There was a Load Error: File not
// found".
std::string ErrorText(std::string_view operation, const Failure& failure, int line) {
  std::string prefix = "There was a ";
  prefix += operation;
  prefix += " Error: ";
  return FailureText(prefix, failure, line);
}

}  // namespace qz
