#ifndef QUENZIL_UI_SETTINGS_SETTINGS_FIELDS_H_
#define QUENZIL_UI_SETTINGS_SETTINGS_FIELDS_H_

#include <array>
#include <string>
#include <string_view>

#include "store/settings_keys.h"

// The Settings dialog's weight sliders and option boxes as data: the key
// each one stores and the caption it shows, and the values it can hold. The
// dialog builds its controls from these, and the command line checks a value
// typed for a key against the same rules.
namespace qz::settings {

struct Field {
  std::string_view key;
  std::string_view caption;
};

// A weight slider's scale, in whole steps: the store's (kMinWeight and
// kMaxWeight of store/settings_keys.h), which the verdict holds weights to.
using qz::kMaxWeight;
using qz::kMinWeight;

// The sliders of the "Filter Settings" page, in keys::kWeightKeys order.
inline constexpr std::array<Field, 7> kWeightFields = {{
    {keys::kGeneral, "General Junkmail"},
    {keys::kCasino, "Casino Ads"},
    {keys::kAdult, "Adult Content"},
    {keys::kMoney, "Make Money"},
    {keys::kFree, "Free Products"},
    {keys::kDebt, "Debt / Finance"},
    {keys::kPersonal, "Personal / Health"},
}};

// The option boxes Check1 to Check6, in keys::kOptionFlags order (Check4,
// ScanOnOpen, is never shown).
inline constexpr std::array<Field, 6> kOptionFields = {{
    {keys::kMarkUnread, "Mark email as unread when put in the 'Junk Mail' folder"},
    {keys::kMoveToDeletedItems, "Move emptied 'Junk Mail' to the 'Deleted Items' folder"},
    {keys::kShowDialog, "Hide confirmation dialog when allowing or banning a sender"},
    {keys::kScanOnOpen, "Scan Inbox when Outlook opens"},
    {keys::kMoveBanned, "Move banned items to 'Junk Mail' folder"},
    {keys::kMoveAllowed, "Move allowed items to 'Inbox' folder"},
}};

// Why `text` is not a value a slider can take (a whole number from
// kMinWeight to kMaxWeight, blanks around it allowed), or "" when it is.
std::string RefusedWeight(std::string_view text);
// Why `text` is not a state the user can give an option box ("0" clear, "1"
// ticked), or "" when it is.
std::string RefusedFlag(std::string_view text);

}  // namespace qz::settings

#endif  // QUENZIL_UI_SETTINGS_SETTINGS_FIELDS_H_
