/*
 * Converts folder names between UTF-8 and the modified UTF-7 of IMAP mailbox names, and tests
 * names for use as a folder or as the trash. Encoding goes from code points to UTF-16 units to
 * base64 runs between "&" and "-"; decoding goes back the same way and gives up on the whole name
 * if one run is malformed.
 */
#include "host/maildir/folder_names.h"

#include <cstdint>
#include <vector>

#include "host/maildir/charset.h"
#include "platform/text.h"

namespace qz::host::maildir {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

int AlphabetIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == ',') return 63;
  return -1;
}

// Code points of valid UTF-8 (the input is repaired first).
std::vector<uint32_t> CodePoints(std::string_view utf8) {
  std::string text = RepairUtf8(utf8);
  std::vector<uint32_t> out;
  // DecodeUtf8 moves i past the sequence it read, so the loop has no step of its own.
  for (size_t i = 0; i < text.size();) out.push_back(static_cast<uint32_t>(DecodeUtf8(text, i)));
  return out;
}

// Writes the collected units as one run and empties them; with none it writes nothing, so it can
// be called before every plain character. U+00E9 is the 16 bits 00E9: the sixes 0 and 14 give
// "AO", the last four bits padded with zeros give 36, "k", so the result is "&AOk-".
void FlushBase64(std::vector<uint16_t>& units, std::string& out) {
  if (units.empty()) return;
  out += '&';
  uint32_t bits = 0;
  int nbits = 0;
  for (uint16_t u : units) {
    bits = (bits << 16) | u;
    nbits += 16;
    while (nbits >= 6) {
      nbits -= 6;
      out += kAlphabet[(bits >> nbits) & 0x3F];
    }
  }
  if (nbits > 0) out += kAlphabet[(bits << (6 - nbits)) & 0x3F];
  out += '-';
  units.clear();
}

// Decodes one base64 run into UTF-16 code units; false when malformed.
bool DecodeRun(std::string_view run, std::vector<uint16_t>& units) {
  uint32_t bits = 0;
  int nbits = 0;
  for (char c : run) {
    int v = AlphabetIndex(c);
    if (v < 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    nbits += 6;
    // At most 20 bits wait here, so 32 are enough; older ones drop off the top.
    if (nbits >= 16) {
      nbits -= 16;
      units.push_back(static_cast<uint16_t>((bits >> nbits) & 0xFFFF));
    }
  }
  // Leftover bits must be zero padding of fewer than 6 bits... or of a
  // partial unit shorter than 16.
  return (bits & ((1u << nbits) - 1)) == 0;
}

bool Utf16ToUtf8(const std::vector<uint16_t>& units, std::string& out) {
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      // D83D DE00 gives 10000 + F400 + 200 = 1F600 in hex. A surrogate without its partner makes
      // the run malformed.
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
    AppendUtf8(u, out);
  }
  return true;
}

}  // namespace

std::string EncodeFolderName(std::string_view name) {
  std::string out;
  std::vector<uint16_t> pending;
  for (uint32_t cp : CodePoints(name)) {
    bool plain = cp >= 0x20 && cp <= 0x7E;
    if (plain) {
      FlushBase64(pending, out);
      if (cp == '&') {
        out += "&-";
      } else {
        out += static_cast<char>(cp);
      }
    } else if (cp >= 0x10000) {
      uint32_t v = cp - 0x10000;
      pending.push_back(static_cast<uint16_t>(0xD800 + (v >> 10)));
      pending.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      pending.push_back(static_cast<uint16_t>(cp));
    }
  }
  FlushBase64(pending, out);
  return out;
}

std::string DecodeFolderName(std::string_view encoded) {
  std::string out;
  size_t i = 0;
  while (i < encoded.size()) {
    char c = encoded[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    size_t end = encoded.find('-', i + 1);
    if (end == std::string_view::npos) return RepairUtf8(encoded);
    if (end == i + 1) {
      out += '&';
    } else {
      std::vector<uint16_t> units;
      std::string piece;
      if (!DecodeRun(encoded.substr(i + 1, end - i - 1), units) || !Utf16ToUtf8(units, piece)) {
        // The name is shown as stored rather than half decoded.
        return RepairUtf8(encoded);
      }
      out += piece;
    }
    i = end + 1;
  }
  return RepairUtf8(out);
}

bool IsAcceptableFolderName(std::string_view name) {
  // The name has to work as a single path component.
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\0') return false;
  }
  return true;
}

bool IsTrashFolderName(std::string_view name) {
  for (std::string_view trash : {"Trash", "Deleted Items", "Deleted Messages"}) {
    if (FoldCase(name) == FoldCase(trash)) return true;
  }
  return false;
}

}  // namespace qz::host::maildir
