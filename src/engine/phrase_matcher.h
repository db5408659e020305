#ifndef QUENZIL_ENGINE_PHRASE_MATCHER_H_
#define QUENZIL_ENGINE_PHRASE_MATCHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Finds which of a fixed set of byte patterns occur in a text, in about one
// pass over the text whatever the number of patterns. "Occurs" is plain
// substring search with exact byte comparison; an empty pattern occurs in
// every non-empty text and in no empty text. Immutable once built, so one
// matcher can serve nested searches.
class PhraseMatcher {
 public:
  // Pattern i of the result of Find is patterns[i]; duplicates are allowed
  // and are found together.
  explicit PhraseMatcher(const std::vector<std::string>& patterns);

  size_t pattern_count() const { return pattern_count_; }

  // Appends to `found` the index of every pattern that occurs in `text`,
  // each once, in no particular order.
  void Find(std::string_view text, std::vector<uint32_t>& found) const;

  // What PhraseMatcher(patterns).Find(text, found) appends, without building
  // a matcher: the text's 4-byte grams are indexed instead, so the cost
  // follows the text and the number of patterns, not the patterns' bytes.
  // Cheaper for a text or two, slower for many.
  static void FindOnce(const std::vector<std::string>& patterns, std::string_view text,
                       std::vector<uint32_t>& found);

 private:
  // One distinct non-empty pattern: its bytes, where its anchor gram starts
  // in it, and the pattern indices that share it (indices_[first, first +
  // copies)).
  struct Distinct {
    std::string bytes;
    uint32_t anchor_offset = 0;
    uint32_t first = 0;
    uint32_t copies = 0;
  };

  // One pattern to compare where its anchor gram is found. `check` is a
  // second gram of it (up to 8 bytes at check_offset, its last 8 bytes when
  // it is longer), compared first: it rejects most near misses without
  // touching the pattern itself.
  struct Candidate {
    uint64_t check = 0;
    uint32_t id = 0;  // into distinct_
    uint32_t anchor_offset = 0;
    uint32_t check_offset = 0;
    uint32_t check_length = 0;
    uint32_t length = 0;
  };
  // An anchor gram of a GramIndex and its candidates [begin, end); end is 0
  // in an empty slot.
  struct Slot {
    uint64_t gram = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
  };
  // The patterns whose anchor grams are `gram_length` bytes long, found by
  // sliding a window of that length over the text: a bit filter over a hash
  // of the window says "maybe", and an open-addressing table of the anchor
  // grams lists the patterns to compare there.
  struct GramIndex {
    size_t gram_length = 0;
    int hash_shift = 0;            // 64 - log2(filter bits)
    std::vector<uint64_t> filter;  // one bit per hash value
    uint64_t slot_mask = 0;        // table size - 1
    std::vector<Slot> slots;
    std::vector<Candidate> candidates;
  };

  static uint64_t Gram(const unsigned char* at, size_t length);
  static uint64_t Hash(uint64_t gram);
  void BuildIndex(size_t gram_length, const std::vector<uint32_t>& distinct_ids);
  // True when a pattern anchored by `gram` may be there (the filter).
  static bool MayStart(const GramIndex& index, uint64_t gram);
  // Compares the patterns anchored by `gram`, the gram at text[at], with the
  // text, adding those found and not yet seen.
  void Verify(const GramIndex& index, uint64_t gram, std::string_view text, size_t at,
              std::vector<uint8_t>& seen, std::vector<uint32_t>& found) const;

  size_t pattern_count_ = 0;
  std::vector<Distinct> distinct_;
  std::vector<uint32_t> indices_;
  std::vector<uint32_t> empty_patterns_;
  std::vector<GramIndex> indexes_;  // only those that hold patterns
};

// A PhraseMatcher built when it starts to pay: the first texts are searched
// with FindOnce, so that a process that judges one message does not build an
// index of the whole table for it. Finds what PhraseMatcher finds. Not for
// use from two threads at once.
class LazyPhraseMatcher {
 public:
  explicit LazyPhraseMatcher(std::vector<std::string> patterns);

  // As PhraseMatcher::Find.
  void Find(std::string_view text, std::vector<uint32_t>& found) const;

 private:
  mutable std::vector<std::string> patterns_;  // until matcher_ is built
  mutable std::unique_ptr<PhraseMatcher> matcher_;
  mutable int searches_ = 0;
};

}  // namespace qz

#endif  // QUENZIL_ENGINE_PHRASE_MATCHER_H_
