#include "host/memory/item_list.h"

#include <utility>

namespace qz::host::memory {

namespace {

int32_t LowBit(int32_t i) { return i & -i; }

}  // namespace

const std::shared_ptr<MemoryItem>& ItemList::at(int32_t index) const {
  return slots_[SlotOf(index)];
}

void ItemList::push_back(std::shared_ptr<MemoryItem> item) {
  const int32_t slot = static_cast<int32_t>(slots_.size());
  slot_of_[item.get()] = slot;
  slots_.push_back(std::move(item));
  // The new node covers slots (i - LowBit(i), i]: the new slot plus the
  // occupied ones of the rest of that range.
  const int32_t i = slot + 1;
  tree_.push_back(1 + Prefix(i - 1) - Prefix(i - LowBit(i)));
  ++live_;
}

void ItemList::erase_at(int32_t index) { Vacate(SlotOf(index)); }

bool ItemList::erase(const MemoryItem* item) {
  auto it = slot_of_.find(item);
  if (it == slot_of_.end()) return false;
  Vacate(it->second);
  return true;
}

void ItemList::clear() {
  slots_.clear();
  tree_.assign(1, 0);
  slot_of_.clear();
  live_ = 0;
}

std::vector<std::shared_ptr<MemoryItem>> ItemList::items() const {
  std::vector<std::shared_ptr<MemoryItem>> out;
  out.reserve(live_);
  for (const auto& item : slots_) {
    if (item) out.push_back(item);
  }
  return out;
}

int32_t ItemList::SlotOf(int32_t index) const {
  // The smallest slot whose prefix count exceeds `index`.
  const int32_t n = static_cast<int32_t>(slots_.size());
  int32_t step = 1;
  while (step * 2 <= n) step *= 2;
  int32_t pos = 0;
  int32_t remaining = index + 1;
  for (; step > 0; step /= 2) {
    if (pos + step <= n && tree_[pos + step] < remaining) {
      pos += step;
      remaining -= tree_[pos];
    }
  }
  return pos;  // the 1-based slot pos + 1 is 0-based pos
}

void ItemList::Add(int32_t slot, int32_t delta) {
  for (int32_t i = slot + 1; i < static_cast<int32_t>(tree_.size()); i += LowBit(i)) {
    tree_[i] += delta;
  }
}

int32_t ItemList::Prefix(int32_t i) const {
  int32_t sum = 0;
  for (; i > 0; i -= LowBit(i)) sum += tree_[i];
  return sum;
}

void ItemList::Vacate(int32_t slot) {
  slot_of_.erase(slots_[slot].get());
  slots_[slot].reset();
  Add(slot, -1);
  --live_;
  // Empty slots are dropped once they outnumber the items, which keeps the
  // cost of a removal amortized O(log n).
  if (static_cast<int32_t>(slots_.size()) > 64 && live_ * 2 < static_cast<int32_t>(slots_.size())) {
    Compact();
  }
}

void ItemList::Compact() {
  std::vector<std::shared_ptr<MemoryItem>> kept = items();
  clear();
  for (auto& item : kept) push_back(std::move(item));
}

}  // namespace qz::host::memory
