#ifndef QUENZIL_STORE_SETTINGS_KEYS_H_
#define QUENZIL_STORE_SETTINGS_KEYS_H_

#include <array>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

// Every key the system keeps in the settings store, filed under the
// application "Quenzil" in the sections "Settings" and "Weights". Values are
// text; an absent key reads as the empty text and each reader decides what
// that means (flags and weights go through Number(), so absent reads as 0).
namespace qz::keys {

inline constexpr std::string_view kApp = "Quenzil";
inline constexpr std::string_view kSettings = "Settings";
inline constexpr std::string_view kWeights = "Weights";

// Section "Settings".
inline constexpr std::string_view kFileLocation = "FileLocation";
inline constexpr std::string_view kDefaultFolderName = "DefaultFolderName";
inline constexpr std::string_view kJunkMailID = "JunkMailID";
inline constexpr std::string_view kJunkMailName = "JunkMailName";
inline constexpr std::string_view kMarkUnread = "MarkUnread";
inline constexpr std::string_view kMoveToDeletedItems = "MoveToDeletedItems";
inline constexpr std::string_view kShowDialog = "ShowDialog";
inline constexpr std::string_view kScanOnOpen = "ScanOnOpen";
inline constexpr std::string_view kMoveBanned = "MoveBanned";
inline constexpr std::string_view kMoveAllowed = "MoveAllowed";
inline constexpr std::string_view kFirstRun = "FirstRun";
inline constexpr std::string_view kVersion = "Version";
// Ours: the code page of the data files, an ICU converter name such as
// "windows-1252" (the default, used when the key is absent or empty) or
// "iso-8859-15". Read once, when a program starts.
inline constexpr std::string_view kCodePage = "CodePage";
// Ours: "0" turns learning from corrections off (no learned phrases are
// loaded, nothing is learned); absent, empty or "1" leaves it on.
inline constexpr std::string_view kLearning = "Learning";

// Section "Weights": one key per weighted category (see categories.h for the
// category id each key weighs).
inline constexpr std::string_view kGeneral = "General";
inline constexpr std::string_view kCasino = "Casino";
inline constexpr std::string_view kAdult = "Adult";
inline constexpr std::string_view kMoney = "Money";
inline constexpr std::string_view kFree = "Free";
inline constexpr std::string_view kDebt = "Debt";
inline constexpr std::string_view kPersonal = "Personal";

// The seven weight keys in the order the first-run set-up and the Settings
// dialog's save write them.
inline constexpr std::array<std::string_view, 7> kWeightKeys = {kGeneral, kCasino, kAdult,   kMoney,
                                                                kFree,    kDebt,   kPersonal};

// The six option flags in the order the Settings dialog's save writes them.
inline constexpr std::array<std::string_view, 6> kOptionFlags = {
    kMarkUnread, kMoveToDeletedItems, kShowDialog, kScanOnOpen, kMoveBanned, kMoveAllowed};

}  // namespace qz::keys

namespace qz {

// Reads a key of section "Settings" of application "Quenzil": the stored
// text, or the empty text when the key is absent.
std::string GetQzSetting(SettingsStore& store, std::string_view key);
// Writes a key of section "Settings" of application "Quenzil".
void SaveQzSetting(SettingsStore& store, std::string_view key, std::string_view value);

// A flag of section "Settings" as a number (Number() of the stored text), so
// an absent key or a non-number reads 0 and "2" reads 2. Callers test it as
// the rule they follow says (against 0, or for exactly 1).
double GetQzFlag(SettingsStore& store, std::string_view key);

// The weight scale of the Settings dialog's sliders.
inline constexpr int kMinWeight = 0;
inline constexpr int kMaxWeight = 10;

// The weight a stored text stands for: Number() of it rounded half to even
// and held to kMinWeight..kMaxWeight, so "6.5" is 6, "100" is 10 and "-5" is
// 0; a text without a leading number ("nan", "inf", empty) is 0, and a number
// too large for any range is the end of the scale on its side. The Settings
// dialog shows this value and the verdict weighs with it, so both always
// agree on what a stored weight means.
int WeightOfText(std::string_view stored);

// Reads a weight of section "Weights" afresh (never cached): WeightOfText()
// of the stored text, 0 when absent.
int GetWeight(SettingsStore& store, std::string_view weight_key);
// Writes a weight of section "Weights" as the given text.
void SaveWeight(SettingsStore& store, std::string_view weight_key, std::string_view value);

// The key Learning read afresh: false when it holds a text that is no number
// other than 0 ("0", "no"), true when it is absent, empty or a number other
// than 0.
bool LearningEnabled(SettingsStore& store);

// Sets the program's code page (SetAnsiCodePage) from the key CodePage.
// Returns the empty text, or, when the stored name is unknown or names a
// code page that does not keep ASCII (UTF-16), one message saying so for
// both; the code page then stays as it was.
std::string ApplyCodePageSetting(SettingsStore& store);

}  // namespace qz

#endif  // QUENZIL_STORE_SETTINGS_KEYS_H_
