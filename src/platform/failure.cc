#include "platform/failure.h"

#include <utility>

namespace qz {

std::string_view DescriptionOf(int32_t number) {
  switch (number) {
    case err::kInvalidProcedureCall:
      return "Invalid procedure call or argument";
    case err::kOverflow:
      return "Overflow";
    case err::kSubscriptOutOfRange:
      return "Subscript out of range";
    case err::kTypeMismatch:
      return "Type mismatch";
    case err::kInternal:
      return "Internal error";
    case err::kBadFileName:
      return "Bad file name or number";
    case err::kFileNotFound:
      return "File not found";
    case err::kDeviceIo:
      return "Device I/O error";
    case err::kInputPastEndOfFile:
      return "Input past end of file";
    case err::kPermissionDenied:
      return "Permission denied";
    case err::kPathFileAccess:
      return "Path/File access error";
    case err::kPathNotFound:
      return "Path not found";
    case err::kBadFileFormat:
      return "Invalid file format";
    case err::kObjectRequired:
      return "Object variable or With block variable not set";
    case err::kRefused:
      return "The operation failed because the item could not be read";
    case err::kInvalidPropertyValue:
      return "Invalid property value";
    case err::kCannotCreateObject:
      return "ActiveX component can't create object";
    case err::kElementNotFound:
      return "Element not found";
    case err::kKeyNotUnique:
      return "Key is not unique in collection";
    case err::kObjectNotFound:
      return "The operation failed. An object could not be found.";
    case err::kHostException:
      return "The operation failed.";
    default:
      return "Application-defined or object-defined error";
  }
}

Failure::Failure(int32_t number) : number_(number), description_(DescriptionOf(number)) {}

Failure::Failure(int32_t number, std::string description)
    : number_(number), description_(std::move(description)) {}

void Raise(int32_t number) { throw Failure(number); }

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

std::string ErrorText(std::string_view operation, const Failure& failure, int line) {
  std::string prefix = "There was a ";
  prefix += operation;
  prefix += " Error: ";
  return FailureText(prefix, failure, line);
}

}  // namespace qz
