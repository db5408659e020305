#ifndef QUENZIL_PLATFORM_TEXT_H_
#define QUENZIL_PLATFORM_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

// Text is UTF-8 everywhere inside the program. Positions and lengths given in
// "characters" count Unicode code points; everything else counts bytes.
namespace qz {

inline constexpr std::string_view kProductName = "Quenzil";
// The caption of the system's dialogs and the title of most of its boxes.
inline constexpr std::string_view kDialogTitle = "Quenzil 1.5";

// Unicode case mapping (ICU, full mappings, no locale) with an ASCII fast
// path: text made only of ASCII never reaches ICU. Invalid UTF-8 sequences
// become U+FFFD; ASCII bytes are never altered by that.
std::string LowerCase(std::string_view text);
// Upper case that a later LowerCase turns back into the same letters, so
// LowerCase(UpperCase(x)) == LowerCase(x): "ß" becomes U+1E9E (not "SS"), and
// a character whose upper case would lower-case to other letters stays as
// it is ("µ", the long s, ligatures such as "ﬁ", final sigma).
std::string UpperCase(std::string_view text);
// Unicode case folding, for comparing texts without regard to case
// ("Straße" and "STRASSE" fold alike). Invalid sequences become U+FFFD.
std::string FoldCase(std::string_view text);

// Trimming removes blanks: the space character only, as the original did.
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);

// True when `needle` occurs in `haystack` (exact byte comparison). An empty
// needle occurs in every non-empty text and in no empty text.
bool Occurs(std::string_view needle, std::string_view haystack);

// Every occurrence of `from` replaced by `to`, left to right, not overlapping.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The first / last `count` characters of `text` (the whole text when shorter).
std::string LeftChars(std::string_view text, size_t count);
std::string RightChars(std::string_view text, size_t count);
size_t CharCount(std::string_view text);

// Plain decimal: no sign for non-negative values, no blanks, no leading zeros.
std::string Decimal(int64_t value);

// True when `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// Decodes the UTF-8 character at byte `i` of `text` (i < size) and moves `i`
// past it. A broken sequence (a stray byte, an overlong form, a surrogate,
// a truncated character) gives -1 and moves `i` by one byte, so any byte
// string divides into characters the same way every time.
int32_t DecodeUtf8(std::string_view text, size_t& i);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF) to `out`.
void AppendUtf8(uint32_t code_point, std::string& out);

}  // namespace qz

#endif  // QUENZIL_PLATFORM_TEXT_H_
