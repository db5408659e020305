#include "engine/phrase_matcher.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace qz {

// Why grams and not an automaton: an Aho-Corasick walk over a table of tens
// of thousands of phrases makes one dependent load per text byte into a
// table far larger than the cache, so it runs at memory latency. Here each
// text position is tested on its own (a hash and one bit of a filter that
// stays in cache), the tests overlap in the processor, and only positions
// where an anchor gram really starts cost a table look-up and comparisons.
// Each phrase is anchored at its rarest gram among all phrases, so common
// openings such as "the " or "you " do not pile phrases into one bucket.

namespace {

// Patterns of at least 8 bytes are anchored by an 8-byte gram, those of 4
// to 7 by a 4-byte one, shorter ones by themselves.
size_t AnchorLength(size_t pattern_length) {
  if (pattern_length >= 8) return 8;
  if (pattern_length >= 4) return 4;
  return pattern_length;
}

// A well mixed 64-bit value whose low bits pick a table slot.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

size_t CeilLog2(size_t n) {
  size_t bits = 0;
  while ((size_t{1} << bits) < n) ++bits;
  return bits;
}

// How many distinct patterns hold each gram, roughly: one count per hash
// bucket, so grams that share a bucket share a count. An anchor only has to
// be rare, not the rarest, and which gram anchors a pattern changes where
// it is looked for, never whether it is found. An exact table of grams
// missed the cache at every probe and was most of the build, which every
// process that judges one message pays; this one stays in cache.
class GramCounts {
 public:
  explicit GramCounts(size_t most) {
    const size_t bits = std::clamp<size_t>(CeilLog2(most * 2 + 1), 10, 20);
    counts_.assign(size_t{1} << bits, 0);
    mask_ = counts_.size() - 1;
  }
  void Add(uint64_t gram) {
    uint16_t& count = counts_[Mix(gram) & mask_];
    if (count != UINT16_MAX) ++count;
  }
  uint32_t Count(uint64_t gram) const { return counts_[Mix(gram) & mask_]; }

 private:
  std::vector<uint16_t> counts_;  // small, so that it stays in cache
  uint64_t mask_ = 0;
};

}  // namespace

uint64_t PhraseMatcher::Gram(const unsigned char* at, size_t length) {
  if (length == 8) {
    uint64_t g;
    std::memcpy(&g, at, 8);
    return g;
  }
  if (length == 4) {
    uint32_t g;
    std::memcpy(&g, at, 4);
    return g;
  }
  uint64_t g = 0;
  for (size_t k = 0; k < length; ++k) g = (g << 8) | at[k];
  return g;
}

// Multiplicative hashing: the filter takes the top bits.
uint64_t PhraseMatcher::Hash(uint64_t gram) { return gram * 0x9e3779b97f4a7c15ULL; }

PhraseMatcher::PhraseMatcher(const std::vector<std::string>& patterns)
    : pattern_count_(patterns.size()) {
  // 1. Distinct patterns, each with the indices of its copies (counted,
  // then placed: one allocation, not one per pattern).
  std::unordered_map<std::string_view, uint32_t> id_of;
  id_of.reserve(patterns.size());
  std::vector<uint32_t> id_of_pattern(patterns.size(), UINT32_MAX);
  for (uint32_t p = 0; p < patterns.size(); ++p) {
    if (patterns[p].empty()) {
      empty_patterns_.push_back(p);
      continue;
    }
    auto [it, added] = id_of.try_emplace(patterns[p], static_cast<uint32_t>(distinct_.size()));
    if (added) distinct_.push_back(Distinct{std::string(patterns[p])});
    ++distinct_[it->second].copies;
    id_of_pattern[p] = it->second;
  }
  uint32_t next = 0;
  for (Distinct& d : distinct_) {
    d.first = next;
    next += d.copies;
    d.copies = 0;
  }
  indices_.resize(next);
  for (uint32_t p = 0; p < patterns.size(); ++p) {
    if (id_of_pattern[p] == UINT32_MAX) continue;
    Distinct& d = distinct_[id_of_pattern[p]];
    indices_[d.first + d.copies++] = p;
  }

  // 2. How many distinct patterns contain each 4- and 8-byte gram.
  size_t most[2] = {0, 0};
  for (const Distinct& d : distinct_) {
    const size_t q = AnchorLength(d.bytes.size());
    if (q >= 4) most[q == 8] += d.bytes.size() - q + 1;
  }
  GramCounts frequency[2] = {GramCounts(most[0]), GramCounts(most[1])};
  std::vector<uint64_t> grams;
  for (const Distinct& d : distinct_) {
    const size_t q = AnchorLength(d.bytes.size());
    if (q < 4) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(d.bytes.data());
    grams.clear();
    for (size_t at = 0; at + q <= d.bytes.size(); ++at) grams.push_back(Gram(bytes + at, q));
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    for (uint64_t g : grams) frequency[q == 8].Add(g);
  }

  // 3. Each pattern's anchor: its rarest gram, the first of equals.
  std::vector<uint32_t> by_length[9];
  for (uint32_t id = 0; id < distinct_.size(); ++id) {
    Distinct& d = distinct_[id];
    const size_t q = AnchorLength(d.bytes.size());
    by_length[q].push_back(id);
    if (q < 4) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(d.bytes.data());
    uint32_t best = UINT32_MAX;
    for (size_t at = 0; at + q <= d.bytes.size(); ++at) {
      const uint32_t f = frequency[q == 8].Count(Gram(bytes + at, q));
      if (f < best) {
        best = f;
        d.anchor_offset = static_cast<uint32_t>(at);
      }
    }
  }
  for (size_t q = 1; q <= 8; ++q) {
    if (!by_length[q].empty()) BuildIndex(q, by_length[q]);
  }
}

void PhraseMatcher::BuildIndex(size_t gram_length, const std::vector<uint32_t>& distinct_ids) {
  std::vector<std::pair<uint64_t, uint32_t>> anchors;
  anchors.reserve(distinct_ids.size());
  for (uint32_t id : distinct_ids) {
    const Distinct& d = distinct_[id];
    const auto* bytes = reinterpret_cast<const unsigned char*>(d.bytes.data());
    anchors.emplace_back(Gram(bytes + d.anchor_offset, gram_length), id);
  }
  std::sort(anchors.begin(), anchors.end());
  size_t unique = 0;
  for (size_t i = 0; i < anchors.size(); ++i) {
    unique += (i == 0 || anchors[i].first != anchors[i - 1].first);
  }

  GramIndex index;
  index.gram_length = gram_length;
  // About one bit in 32 set: few false alarms, and at 30,000 phrases the
  // filter is 128 KB.
  const size_t filter_bits = std::clamp<size_t>(CeilLog2(unique * 128), 12, 26);
  index.hash_shift = static_cast<int>(64 - filter_bits);
  index.filter.assign((size_t{1} << filter_bits) / 64, 0);
  const size_t slots = size_t{1} << std::max<size_t>(4, CeilLog2(unique * 2));
  index.slot_mask = slots - 1;
  index.slots.assign(slots, Slot{});
  for (size_t i = 0; i < anchors.size();) {
    const uint64_t gram = anchors[i].first;
    const uint32_t begin = static_cast<uint32_t>(index.candidates.size());
    for (; i < anchors.size() && anchors[i].first == gram; ++i) {
      const Distinct& d = distinct_[anchors[i].second];
      Candidate c;
      c.id = anchors[i].second;
      c.anchor_offset = d.anchor_offset;
      c.length = static_cast<uint32_t>(d.bytes.size());
      c.check_length = std::min<uint32_t>(c.length, 8);
      c.check_offset = c.length - c.check_length;
      c.check = Gram(reinterpret_cast<const unsigned char*>(d.bytes.data()) + c.check_offset,
                     c.check_length);
      index.candidates.push_back(c);
    }
    const uint64_t h = Hash(gram) >> index.hash_shift;
    index.filter[h >> 6] |= uint64_t{1} << (h & 63);
    uint64_t s = Mix(gram) & index.slot_mask;
    while (index.slots[s].end != 0) s = (s + 1) & index.slot_mask;
    index.slots[s] = {gram, begin, static_cast<uint32_t>(index.candidates.size())};
  }
  indexes_.push_back(std::move(index));
}

bool PhraseMatcher::MayStart(const GramIndex& index, uint64_t gram) {
  const uint64_t h = Hash(gram) >> index.hash_shift;
  return ((index.filter[h >> 6] >> (h & 63)) & 1) != 0;
}

void PhraseMatcher::Verify(const GramIndex& index, uint64_t gram, std::string_view text, size_t at,
                           std::vector<uint8_t>& seen, std::vector<uint32_t>& found) const {
  uint64_t s = Mix(gram) & index.slot_mask;
  while (index.slots[s].end != 0 && index.slots[s].gram != gram) s = (s + 1) & index.slot_mask;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (uint32_t k = index.slots[s].begin; k < index.slots[s].end; ++k) {
    const Candidate& c = index.candidates[k];
    if (at < c.anchor_offset) continue;
    const size_t start = at - c.anchor_offset;
    if (c.length > text.size() - start) continue;
    if (Gram(bytes + start + c.check_offset, c.check_length) != c.check) continue;
    if (seen[c.id]) continue;
    const Distinct& d = distinct_[c.id];
    if (text.compare(start, d.bytes.size(), d.bytes) != 0) continue;
    seen[c.id] = 1;
    found.insert(found.end(), indices_.begin() + d.first, indices_.begin() + d.first + d.copies);
  }
}

void PhraseMatcher::Find(std::string_view text, std::vector<uint32_t>& found) const {
  if (text.empty()) return;
  found.insert(found.end(), empty_patterns_.begin(), empty_patterns_.end());
  if (distinct_.empty()) return;
  std::vector<uint8_t> seen(distinct_.size(), 0);
  const GramIndex* by_length[9] = {};
  for (const GramIndex& index : indexes_) by_length[index.gram_length] = &index;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // One pass for the 8- and 4-byte grams, where nearly every phrase is
  // anchored, then one for each length of the rare shorter phrases.
  const GramIndex* eight = by_length[8];
  const GramIndex* four = by_length[4];
  size_t at = 0;
  if (eight != nullptr) {
    for (; at + 8 <= n; ++at) {
      const uint64_t gram = Gram(bytes + at, 8);
      if (MayStart(*eight, gram)) Verify(*eight, gram, text, at, seen, found);
      if (four == nullptr) continue;
      const uint64_t head = Gram(bytes + at, 4);
      if (MayStart(*four, head)) Verify(*four, head, text, at, seen, found);
    }
  }
  if (four != nullptr) {
    for (; at + 4 <= n; ++at) {
      const uint64_t gram = Gram(bytes + at, 4);
      if (MayStart(*four, gram)) Verify(*four, gram, text, at, seen, found);
    }
  }
  for (size_t q = 1; q < 4; ++q) {
    if (by_length[q] == nullptr) continue;
    for (at = 0; at + q <= n; ++at) {
      const uint64_t gram = Gram(bytes + at, q);
      if (MayStart(*by_length[q], gram)) Verify(*by_length[q], gram, text, at, seen, found);
    }
  }
}

void PhraseMatcher::FindOnce(const std::vector<std::string>& patterns, std::string_view text,
                             std::vector<uint32_t>& found) {
  if (text.empty()) return;
  const size_t n = text.size();
  if (n >= UINT32_MAX) {  // beyond the positions below
    PhraseMatcher(patterns).Find(text, found);
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Where each 4-byte gram of the text starts: chains through `next`, from
  // the last position to the first, one head per hash value.
  constexpr uint32_t kNone = UINT32_MAX;
  const size_t grams = n >= 4 ? n - 3 : 0;
  const size_t bits = std::max<size_t>(4, CeilLog2(grams + 1));
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  std::vector<uint32_t> head(size_t{1} << bits, kNone);
  std::vector<uint32_t> next(grams);
  for (uint32_t at = 0; at < grams; ++at) {
    uint32_t& first = head[Mix(Gram(bytes + at, 4)) & mask];
    next[at] = first;
    first = at;
  }
  for (uint32_t p = 0; p < patterns.size(); ++p) {
    const std::string& pattern = patterns[p];
    if (pattern.size() > n) continue;
    if (pattern.size() < 4) {
      if (text.find(pattern) != std::string_view::npos) found.push_back(p);
      continue;
    }
    const auto* want = reinterpret_cast<const unsigned char*>(pattern.data());
    const uint64_t gram = Gram(want, 4);
    for (uint32_t at = head[Mix(gram) & mask]; at != kNone; at = next[at]) {
      if (at + pattern.size() <= n && std::memcmp(bytes + at, want, pattern.size()) == 0) {
        found.push_back(p);
        break;
      }
    }
  }
}

// Building the matcher costs about as much as searching this many texts
// directly; a verdict searches two (the body and the subject).
constexpr int kSearchesBeforeBuilding = 4;

LazyPhraseMatcher::LazyPhraseMatcher(std::vector<std::string> patterns)
    : patterns_(std::move(patterns)) {}

void LazyPhraseMatcher::Find(std::string_view text, std::vector<uint32_t>& found) const {
  if (matcher_ == nullptr && searches_ < kSearchesBeforeBuilding) {
    ++searches_;
    PhraseMatcher::FindOnce(patterns_, text, found);
    return;
  }
  if (matcher_ == nullptr) {
    matcher_ = std::make_unique<PhraseMatcher>(patterns_);
    patterns_ = {};  // the matcher holds its own copy
  }
  matcher_->Find(text, found);
}

}  // namespace qz
