#ifndef QUENZIL_DESKTOP_ITEM_LIST_MODEL_H_
#define QUENZIL_DESKTOP_ITEM_LIST_MODEL_H_

#include <QAbstractTableModel>
#include <unordered_map>

#include "desktop/explorer_model.h"

namespace qz::desktop {

// The item list of the folder shown, as a Qt table model. Rows are read from
// the host only when the view asks for them (the lines on screen), and kept
// in a bounded cache, so a folder of 50,000 messages opens as fast as one of
// fifty. Unread items are bold; items that are not mail are grey; an item
// the host refused to read is marked.
class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kFrom = 0, kSubject, kReceived, kColumnCount };

  ItemListModel(ExplorerModel& model, QObject* parent);

  // Shows `folder` with `count` items (positions 1..count), forgetting every
  // row read before.
  void Reset(const host::Ref<host::MAPIFolder>& folder, int32_t count);
  // The same folder and count, but the rows may have changed (read state,
  // items moving up): forgets the rows read and redraws, keeping the view's
  // selection and scroll position.
  void Invalidate();
  const host::Ref<host::MAPIFolder>& folder() const { return folder_; }
  int32_t count() const { return count_; }
  // The row at `row` (from 0), read on first use.
  const ItemRow& RowAt(int row) const;
  // How many rows were read from the host since the last Reset (tests and
  // benchmarks check laziness with it).
  int rows_read() const { return rows_read_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  ExplorerModel& model_;
  host::Ref<host::MAPIFolder> folder_;
  int32_t count_ = 0;
  mutable std::unordered_map<int, ItemRow> cache_;
  mutable int rows_read_ = 0;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_ITEM_LIST_MODEL_H_
