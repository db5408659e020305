/*
 * Checks a typed weight or flag by trimming blanks and testing what remains, then returns an empty
 * string to accept it or a reason to refuse it, quoting the text untrimmed.
 */
#include "ui/settings/settings_fields.h"

#include "platform/number.h"
#include "platform/text.h"

namespace qz::settings {

namespace {

// Digits only, few enough for an int.
bool IsWholeNumber(std::string_view text) {
  // Nine digits reach at most 999999999, below a 32-bit int's 2147483647, so std::stoi in
  // RefusedWeight cannot overflow.
  return IsDecimalText(text, false) && text.front() != '-' && text.size() <= 9;
}

}  // namespace

std::string RefusedWeight(std::string_view text) {
  const std::string_view value = TrimBlanks(text);
  if (IsWholeNumber(value)) {
    const int weight = std::stoi(std::string(value));
    if (weight >= kMinWeight && weight <= kMaxWeight) return "";
  }
  return "a weight is a whole number from " + Decimal(kMinWeight) + " to " + Decimal(kMaxWeight) +
         ", not \"" + std::string(text) + "\"";
}

std::string RefusedFlag(std::string_view text) {
  const std::string_view value = TrimBlanks(text);
  if (value == "0" || value == "1") return "";
  return "an option is 0 (off) or 1 (on), not \"" + std::string(text) + "\"";
}

}  // namespace qz::settings
