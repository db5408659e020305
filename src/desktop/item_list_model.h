#ifndef QUENZIL_DESKTOP_ITEM_LIST_MODEL_H_
#define QUENZIL_DESKTOP_ITEM_LIST_MODEL_H_

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/explorer_model.h"

class QTimer;

namespace qz::desktop {

// The item list of the folder shown, as a Qt table model, sortable by any
// column (Qt::DescendingOrder by date, newest first, until told otherwise).
//
// Showing a folder reads only its items' keys. The lines are read when the
// view asks for them (the lines on screen), and the rest in slices at the
// next turns of the event loop, so a folder of 50,000 messages shows at
// once; it is sorted when every line is in (until then newest-first is the
// folder's own order, latest delivered first). A small folder is read whole
// at once.
//
// When the folder changes (Sync), the items that left are removed and the
// ones that came are inserted in their sorted place, with the row signals
// of each, so the view keeps its selection and scroll position and a clean
// of thousands of messages costs a handful of updates, not one reset per
// message. Only a change too scattered to describe in a few row ranges
// resets the model.
//
// Rows of the view are not the host's positions: PositionOfRow and
// RowOfPosition translate.
class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kFrom = 0, kSubject, kDate, kColumnCount };

  ItemListModel(ExplorerModel& model, QObject* parent);

  // Shows `folder` (Nothing: an empty list), forgetting every line read.
  void Reset(const host::Ref<host::MAPIFolder>& folder);
  // Reads the folder's keys again and removes and inserts rows to match.
  // False when nothing came or went.
  bool Sync();
  // The same items, but their lines may have changed (read state): they are
  // read again when next shown.
  void Invalidate();

  const host::Ref<host::MAPIFolder>& folder() const { return folder_; }
  int32_t count() const { return static_cast<int32_t>(order_.size()); }
  // The host position (from 1) of view row `row`, and back; 0 and -1 when
  // out of range.
  int32_t PositionOfRow(int row) const;
  int RowOfPosition(int32_t position) const;
  // The line on view row `row`, read on first use.
  const ItemRow& RowAt(int row) const;
  // Whether every line of the folder has been read.
  bool all_read() const { return unread_lines_ == 0; }
  int sort_column() const { return sort_column_; }
  Qt::SortOrder sort_order() const { return sort_order_; }

  // For tests and benchmarks: lines read from the host since the last
  // Reset, and model resets since the model was made.
  int rows_read() const { return rows_read_; }
  int resets() const { return resets_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // -1 sorts in the folder's own order.
  void sort(int column, Qt::SortOrder order) override;

 Q_SIGNALS:
  // Every line has been read (and the list sorted).
  void AllRead();

 private:
  struct Line {
    ItemRow row;
    bool read = false;   // row holds the host's line
    bool fresh = false;  // read since the last Invalidate
  };
  // Reads line `index` (host order) when it is not fresh.
  const ItemRow& LineAt(int index) const;
  void ReadSlice();
  void StartReading();
  // The order the rows would have now: sorted when all is read, else the
  // folder's own order (newest first for a descending date sort).
  std::vector<int> Order() const;
  // Whether line `a` comes before line `b` in the sorted view.
  bool ViewBefore(int a, int b) const;
  QString SortText(int index) const;
  void Relayout();
  void RebuildRowOf();
  void FullReset(const std::vector<std::string>& keys);

  ExplorerModel& model_;
  host::Ref<host::MAPIFolder> folder_;
  mutable std::vector<Line> lines_;  // host order: index = position - 1
  std::vector<int> order_;           // view row -> index
  std::vector<int> row_of_;          // index -> view row
  mutable int unread_lines_ = 0;
  int sort_column_ = kDate;
  Qt::SortOrder sort_order_ = Qt::DescendingOrder;
  QTimer* reader_;
  mutable int rows_read_ = 0;
  int resets_ = 0;
};

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_ITEM_LIST_MODEL_H_
