#ifndef QUENZIL_HOST_MEMORY_ITEM_LIST_H_
#define QUENZIL_HOST_MEMORY_ITEM_LIST_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qz::host::memory {

class MemoryItem;

// The items of one folder in folder order, each at most once. Reading or
// removing by position and removing a given item cost O(log n), appending
// O(log n) amortized, so a run that takes items out of a large folder one by
// one (the Clean Folder scan, emptying the junk folder) grows linearly with
// the folder, as it does in a real mail store.
class ItemList {
 public:
  int32_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  // The item at `index` (0-based, 0 <= index < size()).
  const std::shared_ptr<MemoryItem>& at(int32_t index) const;
  // Appends `item`, which must not be in the list.
  void push_back(std::shared_ptr<MemoryItem> item);
  // Removes the item at `index` (0-based); later items move up.
  void erase_at(int32_t index);
  // Removes `item`; false when it is not in the list.
  bool erase(const MemoryItem* item);
  void clear();
  // The items in order.
  std::vector<std::shared_ptr<MemoryItem>> items() const;

 private:
  // Slots in order; removed items leave an empty slot until the next
  // compaction. tree_ is a Fenwick tree over the slots (1-based) counting
  // the occupied ones, so a position is found by descending it.
  int32_t SlotOf(int32_t index) const;
  void Add(int32_t slot, int32_t delta);
  int32_t Prefix(int32_t slot) const;
  void Vacate(int32_t slot);
  void Compact();

  std::vector<std::shared_ptr<MemoryItem>> slots_;
  std::vector<int32_t> tree_{0};
  std::unordered_map<const MemoryItem*, int32_t> slot_of_;  // 0-based slot
  int32_t live_ = 0;
};

}  // namespace qz::host::memory

#endif  // QUENZIL_HOST_MEMORY_ITEM_LIST_H_
