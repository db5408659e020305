// The item list model on its own, over a folder whose lines a test sets:
// Qt's model checks, sorting by each column, and following a folder that
// loses and gains items without resetting.

#include "desktop/item_list_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <map>
#include <string>
#include <vector>

#include "host/memory/memory_host.h"
#include "host/memory/sample_mailbox.h"
#include "qt_app.h"

namespace qz::desktop {
namespace {

// A folder of lines kept by key, in the order of `keys`.
class FakeFolderModel : public ExplorerModel {
 public:
  FakeFolderModel() : ExplorerModel(nullptr) {}
  host::Ref<host::Application> application() override { return nullptr; }
  host::Ref<host::Explorer> explorer() override { return nullptr; }
  void ShowFolder(const host::Ref<host::MAPIFolder>&) override {}
  void Select(const std::vector<int32_t>&) override {}
  std::vector<int32_t> SelectedPositions() override { return {}; }
  void Click(const host::Ref<host::CommandBarControl>&) override {}
  void CloseWindow() override {}
  bool KeepsDates() override { return true; }
  std::vector<std::string> ItemKeys(const host::Ref<host::MAPIFolder>&) override { return keys; }
  ItemRow Row(const host::Ref<host::MAPIFolder>&, int32_t position) override {
    return lines.at(keys.at(static_cast<size_t>(position - 1)));
  }

  void Add(const std::string& key, const std::string& sender, const std::string& subject,
           int64_t date) {
    keys.push_back(key);
    lines[key] = ItemRow{.key = key, .sender = sender, .subject = subject, .date = date};
  }
  void Remove(const std::string& key) { std::erase(keys, key); }

  std::vector<std::string> keys;
  std::map<std::string, ItemRow> lines;
};

class ItemListModelTest : public ::testing::Test {
 protected:
  ItemListModelTest() { folder_ = host::memory::BuildStandardLayout(host_).inbox; }

  // The subjects from the top row down.
  std::vector<std::string> Subjects(const ItemListModel& list) {
    std::vector<std::string> out;
    for (int r = 0; r < list.rowCount(); ++r) {
      out.push_back(list.data(list.index(r, ItemListModel::kSubject), Qt::DisplayRole)
                        .toString()
                        .toStdString());
    }
    return out;
  }

  host::memory::MemoryHost host_;
  host::Ref<host::MAPIFolder> folder_;
  FakeFolderModel fake_;
};

TEST_F(ItemListModelTest, SortsByEachColumnAndPassesQtsModelChecks) {
  // Delivered in one order, dated in another.
  fake_.Add("k1", "carol", "b", 300);
  fake_.Add("k2", "Alice", "c", 100);
  fake_.Add("k3", "bob", "a", 200);
  ItemListModel list(fake_, nullptr);
  QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.Reset(folder_);
  EXPECT_TRUE(list.all_read());
  // Newest first by date, until told otherwise.
  EXPECT_EQ(Subjects(list), (std::vector<std::string>{"b", "a", "c"}));
  list.sort(ItemListModel::kDate, Qt::AscendingOrder);
  EXPECT_EQ(Subjects(list), (std::vector<std::string>{"c", "a", "b"}));
  list.sort(ItemListModel::kFrom, Qt::AscendingOrder);  // case does not count
  EXPECT_EQ(Subjects(list), (std::vector<std::string>{"c", "a", "b"}));
  list.sort(ItemListModel::kSubject, Qt::DescendingOrder);
  EXPECT_EQ(Subjects(list), (std::vector<std::string>{"c", "b", "a"}));
  list.sort(-1, Qt::AscendingOrder);  // the folder's own order
  EXPECT_EQ(Subjects(list), (std::vector<std::string>{"b", "c", "a"}));
  // Positions follow the rows.
  EXPECT_EQ(list.PositionOfRow(2), 3);
  EXPECT_EQ(list.RowOfPosition(3), 2);
  EXPECT_EQ(list.PositionOfRow(3), 0);
  EXPECT_EQ(list.RowOfPosition(0), -1);
}

TEST_F(ItemListModelTest, ItemsLeavingAndComingAreRemovedAndInsertedInTheirSortedPlace) {
  for (int i = 0; i < 40; ++i) {
    fake_.Add("k" + std::to_string(i), "s", "m" + std::to_string(100 + i), 1000 + i);
  }
  ItemListModel list(fake_, nullptr);
  QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.Reset(folder_);
  const int resets = list.resets();
  // A persistent index on a line that stays follows it.
  QPersistentModelIndex kept = list.index(4, ItemListModel::kSubject);  // m135
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
  // Every other item leaves (a clean), and two come: one older than all.
  for (int i = 0; i < 40; i += 2) fake_.Remove("k" + std::to_string(i));
  fake_.Add("new-old", "s", "m000", 10);
  fake_.Add("new-late", "s", "m999", 5000);
  EXPECT_TRUE(list.Sync());
  EXPECT_EQ(list.resets(), resets);
  EXPECT_EQ(removed.count(), 20);
  EXPECT_EQ(list.rowCount(), 22);
  std::vector<std::string> subjects = Subjects(list);
  EXPECT_EQ(subjects.front(), "m999");
  EXPECT_EQ(subjects.back(), "m000");
  EXPECT_TRUE(std::is_sorted(subjects.rbegin(), subjects.rend()));
  ASSERT_TRUE(kept.isValid());
  EXPECT_EQ(kept.data().toString().toStdString(), "m135");
  EXPECT_FALSE(list.Sync());  // nothing changed since
}

// A Maildir folder may hold two files of one unique name: their keys are
// the same, and the list still shows one row per item.
TEST_F(ItemListModelTest, FollowsAFolderWhoseKeysRepeat) {
  const struct {
    std::vector<std::string> before, after;
  } cases[] = {
      {{"x", "x"}, {"x", "x", "b"}},
      {{"x", "x", "b"}, {"x", "b"}},
      {{"x", "b"}, {"x", "x", "b"}},
      {{"x", "b"}, {"b", "x", "x", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before) + " then " + ::testing::PrintToString(c.after));
    FakeFolderModel fake;
    for (const char* key : {"x", "b", "c"}) fake.Add(key, "s", key, 100);
    fake.keys = c.before;
    ItemListModel list(fake, nullptr);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.sort(-1, Qt::AscendingOrder);  // the folder's own order
    list.Reset(folder_);
    fake.keys = c.after;
    EXPECT_TRUE(list.Sync());
    EXPECT_EQ(Subjects(list), c.after);
    for (int row = 0; row < list.rowCount(); ++row) {
      EXPECT_EQ(list.RowOfPosition(list.PositionOfRow(row)), row);
    }
  }
}

}  // namespace
}  // namespace qz::desktop
