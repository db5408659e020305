#include "engine/phrase_matcher.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace qz {

namespace {

// Cells of the dense transition table per matcher (4 bytes each): enough
// for the first levels of the trie, where nearly every step of a search
// lands, while a table of 30,000 phrases stays a few megabytes.
constexpr size_t kDenseCells = size_t{1} << 18;

}  // namespace

PhraseMatcher::PhraseMatcher(const std::vector<std::string>& patterns)
    : pattern_count_(patterns.size()) {
  // 1. A trie in insertion order.
  struct Building {
    std::vector<std::pair<uint8_t, int32_t>> children;
    std::vector<uint32_t> patterns;
  };
  std::vector<Building> trie(1);
  std::unordered_map<uint64_t, int32_t> edges;
  for (uint32_t p = 0; p < patterns.size(); ++p) {
    const std::string& pattern = patterns[p];
    if (pattern.empty()) {
      empty_patterns_.push_back(p);
      continue;
    }
    int32_t node = 0;
    for (char c : pattern) {
      const uint8_t byte = static_cast<uint8_t>(c);
      const uint64_t key = (static_cast<uint64_t>(node) << 8) | byte;
      auto [it, added] = edges.try_emplace(key, static_cast<int32_t>(trie.size()));
      if (added) {
        trie[node].children.emplace_back(byte, it->second);
        trie.emplace_back();
      }
      node = it->second;
    }
    trie[node].patterns.push_back(p);
  }

  // 2. Renumber breadth first, children in byte order.
  const size_t n = trie.size();
  std::vector<int32_t> order;
  order.reserve(n);
  std::vector<int32_t> new_id(n);
  order.push_back(0);
  for (size_t i = 0; i < order.size(); ++i) {
    auto& children = trie[order[i]].children;
    std::sort(children.begin(), children.end());
    for (auto& [byte, child] : children) {
      new_id[child] = static_cast<int32_t>(order.size());
      order.push_back(child);
    }
  }
  edge_begin_.assign(n + 1, 0);
  for (size_t id = 0; id < n; ++id) {
    const Building& node = trie[order[id]];
    edge_begin_[id + 1] = edge_begin_[id] + static_cast<uint32_t>(node.children.size());
    for (auto& [byte, child] : node.children) {
      edge_byte_.push_back(byte);
      edge_target_.push_back(new_id[child]);
    }
  }
  output_of_node_.assign(n, kNone);
  output_begin_.push_back(0);
  for (size_t id = 0; id < n; ++id) {
    const Building& node = trie[order[id]];
    if (node.patterns.empty()) continue;
    output_of_node_[id] = static_cast<int32_t>(output_begin_.size() - 1);
    output_patterns_.insert(output_patterns_.end(), node.patterns.begin(), node.patterns.end());
    output_begin_.push_back(static_cast<uint32_t>(output_patterns_.size()));
  }
  trie.clear();
  edges.clear();

  // 3. Failure links and match links, parents before children.
  fail_.assign(n, 0);
  match_link_.assign(n, kNone);
  for (size_t id = 0; id < n; ++id) {
    const int32_t u = static_cast<int32_t>(id);
    if (u != 0 && output_of_node_[u] != kNone) {
      match_link_[u] = u;
    } else if (u != 0) {
      match_link_[u] = match_link_[fail_[u]];
    }
    for (uint32_t e = edge_begin_[u]; e < edge_begin_[u + 1]; ++e) {
      const uint8_t byte = edge_byte_[e];
      const int32_t child = edge_target_[e];
      int32_t target = 0;
      if (u != 0) {
        int32_t f = fail_[u];
        while (f != 0 && Child(f, byte) == kNone) f = fail_[f];
        const int32_t t = Child(f, byte);
        target = (t == kNone) ? 0 : t;
      }
      fail_[child] = target;
    }
  }

  // 4. Byte classes and the dense table of the shallowest nodes.
  std::vector<uint8_t> class_byte(1, 0);
  for (uint8_t byte : edge_byte_) {
    if (byte_class_[byte] == 0) {
      byte_class_[byte] = static_cast<uint16_t>(class_byte.size());
      class_byte.push_back(byte);
    }
  }
  class_count_ = static_cast<uint32_t>(class_byte.size());
  dense_count_ = static_cast<int32_t>(
      std::clamp<size_t>(kDenseCells / class_count_, 1, n));
  dense_.assign(static_cast<size_t>(dense_count_) * class_count_, 0);
  for (int32_t u = 0; u < dense_count_; ++u) {
    int32_t* row = &dense_[static_cast<size_t>(u) * class_count_];
    const int32_t* fail_row = &dense_[static_cast<size_t>(fail_[u]) * class_count_];
    for (uint32_t c = 1; c < class_count_; ++c) {
      const int32_t t = Child(u, class_byte[c]);
      row[c] = (t != kNone) ? t : (u == 0 ? 0 : fail_row[c]);
    }
  }
}

int32_t PhraseMatcher::Child(int32_t node, uint8_t byte) const {
  const uint8_t* begin = edge_byte_.data() + edge_begin_[node];
  const uint8_t* end = edge_byte_.data() + edge_begin_[node + 1];
  const uint8_t* it = std::lower_bound(begin, end, byte);
  if (it == end || *it != byte) return kNone;
  return edge_target_[it - edge_byte_.data()];
}

int32_t PhraseMatcher::Step(int32_t node, uint8_t byte) const {
  for (;;) {
    if (node < dense_count_) {
      return dense_[static_cast<size_t>(node) * class_count_ + byte_class_[byte]];
    }
    const int32_t t = Child(node, byte);
    if (t != kNone) return t;
    node = fail_[node];
  }
}

void PhraseMatcher::Find(std::string_view text, std::vector<uint32_t>& found) const {
  if (text.empty()) return;
  found.insert(found.end(), empty_patterns_.begin(), empty_patterns_.end());
  if (output_patterns_.empty()) return;
  // An output reported once has its whole match chain reported with it, so
  // the walk along the chain stops at the first output already seen.
  std::vector<uint8_t> seen(output_begin_.size() - 1, 0);
  int32_t node = 0;
  for (char c : text) {
    node = Step(node, static_cast<uint8_t>(c));
    for (int32_t m = match_link_[node]; m != kNone; m = match_link_[fail_[m]]) {
      const int32_t output = output_of_node_[m];
      if (seen[output]) break;
      seen[output] = 1;
      found.insert(found.end(), output_patterns_.begin() + output_begin_[output],
                   output_patterns_.begin() + output_begin_[output + 1]);
    }
  }
}

}  // namespace qz
