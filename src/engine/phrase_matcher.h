#ifndef QUENZIL_ENGINE_PHRASE_MATCHER_H_
#define QUENZIL_ENGINE_PHRASE_MATCHER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Finds which of a fixed set of byte patterns occur in a text, in one pass
// over the text whatever the number of patterns (an Aho-Corasick automaton).
// "Occurs" is plain substring search with exact byte comparison; an empty
// pattern occurs in every non-empty text and in no empty text. Immutable
// once built, so one matcher can serve nested searches.
class PhraseMatcher {
 public:
  // Pattern i of the result of Find is patterns[i]; duplicates are allowed
  // and are found together.
  explicit PhraseMatcher(const std::vector<std::string>& patterns);

  size_t pattern_count() const { return pattern_count_; }

  // Appends to `found` the index of every pattern that occurs in `text`,
  // each once, in no particular order.
  void Find(std::string_view text, std::vector<uint32_t>& found) const;

 private:
  static constexpr int32_t kNone = -1;

  // Node ids follow breadth-first order, so a node's failure link always
  // points to a smaller id and the first dense_count_ nodes are the
  // shallowest ones, where a search spends most of its time.
  int32_t Step(int32_t node, uint8_t byte) const;
  int32_t Child(int32_t node, uint8_t byte) const;

  size_t pattern_count_ = 0;
  // Sparse children: node n's edges are edge_byte_/edge_target_ in
  // [edge_begin_[n], edge_begin_[n + 1]), sorted by byte.
  std::vector<uint32_t> edge_begin_;
  std::vector<uint8_t> edge_byte_;
  std::vector<int32_t> edge_target_;
  std::vector<int32_t> fail_;
  // The nearest node at or behind n (n itself, then along failure links)
  // where a pattern ends, or kNone.
  std::vector<int32_t> match_link_;
  // For a node where patterns end: its output number, and the patterns
  // ending there are output_patterns_ in [output_begin_[o], output_begin_[o+1]).
  std::vector<int32_t> output_of_node_;
  std::vector<uint32_t> output_begin_;
  std::vector<uint32_t> output_patterns_;
  // Dense transitions of the first dense_count_ nodes over byte classes:
  // bytes that begin no edge share class 0.
  int32_t dense_count_ = 0;
  uint32_t class_count_ = 1;
  uint16_t byte_class_[256] = {};
  std::vector<int32_t> dense_;
  // The patterns that are empty.
  std::vector<uint32_t> empty_patterns_;
};

}  // namespace qz

#endif  // QUENZIL_ENGINE_PHRASE_MATCHER_H_
