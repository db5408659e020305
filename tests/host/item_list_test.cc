// The in-memory host's item list against a plain vector doing the same.
#include "host/memory/item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "host/memory/mailbox.h"
#include "host/memory/memory_host.h"

namespace qz::host::memory {
namespace {

// Applies the same random operations to the list and to a plain vector and compares them as they
// go. The fixed seed makes a failing run repeat exactly.
TEST(ItemList, PositionsCloseUpLikeAVector) {
  MemoryHost host;
  Ref<MemoryFolder> folder = host.AddStore("Store");
  std::mt19937 rng(5);
  ItemList list;
  std::vector<std::shared_ptr<MemoryItem>> expected;
  // Long enough to pass several compactions, with the list growing and
  // shrinking through them.
  for (int step = 0; step < 20000; ++step) {
    // Values 0 to 3 append, 4 to 6 erase by position, 7 and 8 erase by pointer, and 9 reads. An
    // empty list appends whatever the value, which also keeps the modulo by size() from dividing
    // by zero.
    const unsigned op = rng() % 10;
    if (expected.empty() || op < 4) {
      std::shared_ptr<MemoryItem> item = folder->Deliver({}).shared();
      list.push_back(item);
      expected.push_back(item);
    } else if (op < 7) {
      const int32_t index = static_cast<int32_t>(rng() % expected.size());
      list.erase_at(index);
      expected.erase(expected.begin() + index);
    } else if (op < 9) {
      const size_t index = rng() % expected.size();
      ASSERT_TRUE(list.erase(expected[index].get()));
      // Each item is appended once, so a second erase of the same pointer must find nothing and
      // leave the size unchanged.
      ASSERT_FALSE(list.erase(expected[index].get())) << "gone already";
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      const int32_t index = static_cast<int32_t>(rng() % expected.size());
      ASSERT_EQ(list.at(index), expected[index]) << "step " << step;
    }
    ASSERT_EQ(list.size(), static_cast<int32_t>(expected.size()));
    // Comparing the full contents is costly, so it is done on 21 of the 20000 steps: 0, 997 and so
    // on up to 19940.
    if (step % 997 == 0) {
      ASSERT_EQ(list.items(), expected) << "step " << step;
    }
  }
  for (int32_t i = 0; i < list.size(); ++i) ASSERT_EQ(list.at(i), expected[i]);
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.items().empty());
}

}  // namespace
}  // namespace qz::host::memory
