#include "desktop/item_list_model.h"

#include <QBrush>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace qz::desktop {

namespace {

// A folder this small is read whole when shown: the list is sorted at once.
// A larger one is read for as long as this when shown (all of it, when its
// lines come from the host's cache), the rest in slices.
constexpr int kReadAtOnce = 2000;
constexpr int kFirstReadMs = 60;
// How long one slice of reading may keep the event loop, and the pause
// after it (milliseconds): the window paints and answers between slices,
// also inside the add-in's yields while it starts.
constexpr int kSliceMs = 20;
constexpr int kPauseMs = 5;
// Past this many separate row ranges a change resets the model instead
// (each range costs the view a pass over its rows).
constexpr size_t kMaxRanges = 1000;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Consecutive view rows in [first, last] ranges, last range first, so that
// removing one leaves the rows of the others where they are.
std::vector<std::pair<int, int>> RangesFromTheEnd(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  std::vector<std::pair<int, int>> ranges;
  for (int r : rows) {
    if (!ranges.empty() && ranges.back().second + 1 == r) {
      ranges.back().second = r;
    } else {
      ranges.emplace_back(r, r);
    }
  }
  std::reverse(ranges.begin(), ranges.end());
  return ranges;
}

}  // namespace

ItemListModel::ItemListModel(ExplorerModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model), reader_(new QTimer(this)) {
  reader_->setInterval(kPauseMs);
  connect(reader_, &QTimer::timeout, this, [this] { ReadSlice(); });
}

void ItemListModel::Reset(const host::Ref<host::MAPIFolder>& folder) {
  folder_ = folder;
  lines_.clear();
  rows_read_ = 0;
  FullReset(folder_ ? model_.ItemKeys(folder_) : std::vector<std::string>{});
}

void ItemListModel::FullReset(const std::vector<std::string>& keys) {
  beginResetModel();
  ++resets_;
  // Lines already read are kept for the items that stay.
  std::unordered_map<std::string_view, int> now;
  now.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) now.emplace(keys[i], static_cast<int>(i));
  std::vector<Line> lines(keys.size());
  for (Line& line : lines_) {
    auto it = now.find(line.row.key);
    if (it == now.end()) continue;
    lines[static_cast<size_t>(it->second)] = std::move(line);
    lines[static_cast<size_t>(it->second)].fresh = false;
  }
  unread_lines_ = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    lines[i].row.key = keys[i];
    if (!lines[i].read) ++unread_lines_;
  }
  lines_ = std::move(lines);
  QElapsedTimer clock;
  clock.start();
  // Unsorted, a large folder needs only the lines on screen.
  const bool whole = lines_.size() <= static_cast<size_t>(kReadAtOnce);
  const bool ahead = !whole && sort_column_ >= 0;
  for (size_t i = 0; i < lines_.size() && (whole || (ahead && clock.elapsed() < kFirstReadMs));
       ++i) {
    if (!lines_[i].read) LineAt(static_cast<int>(i));
  }
  order_ = Order();
  RebuildRowOf();
  endResetModel();
  StartReading();
}

void ItemListModel::StartReading() {
  // Unsorted, the lines on screen are all that is needed.
  if (unread_lines_ > 0 && sort_column_ < 0) {
    reader_->stop();
    return;
  }
  if (unread_lines_ > 0) {
    reader_->start();
    return;
  }
  reader_->stop();
  if (folder_) model_.RowsRead(folder_);
  Q_EMIT AllRead();
}

void ItemListModel::ReadSlice() {
  QElapsedTimer clock;
  clock.start();
  for (size_t i = 0; i < lines_.size() && unread_lines_ > 0; ++i) {
    if (lines_[i].read) continue;
    LineAt(static_cast<int>(i));
    if (clock.elapsed() >= kSliceMs) return;
  }
  reader_->stop();
  Relayout();
  StartReading();
}

const ItemRow& ItemListModel::LineAt(int index) const {
  Line& line = lines_[static_cast<size_t>(index)];
  if (line.fresh) return line.row;
  std::string key = std::move(line.row.key);
  line.row = model_.Row(folder_, index + 1);
  // The key the list knows the item by stays, whatever the line says.
  line.row.key = std::move(key);
  if (!line.read) --unread_lines_;
  line.read = true;
  line.fresh = true;
  ++rows_read_;
  return line.row;
}

QString ItemListModel::SortText(int index) const {
  const ItemRow& r = lines_[static_cast<size_t>(index)].row;
  return Q(sort_column_ == kFrom ? r.sender : r.subject).toCaseFolded();
}

bool ItemListModel::ViewBefore(int a, int b) const {
  // A total order (ties by the folder's order), so that a descending sort
  // is the ascending one read backwards.
  if (sort_order_ == Qt::DescendingOrder) std::swap(a, b);
  if (sort_column_ == kDate) {
    const int64_t x = lines_[static_cast<size_t>(a)].row.date;
    const int64_t y = lines_[static_cast<size_t>(b)].row.date;
    if (x != y) return x < y;
  } else {
    const int c = SortText(a).compare(SortText(b));
    if (c != 0) return c < 0;
  }
  return a < b;
}

std::vector<int> ItemListModel::Order() const {
  std::vector<int> order(lines_.size());
  std::iota(order.begin(), order.end(), 0);
  const bool descending = sort_order_ == Qt::DescendingOrder;
  if (sort_column_ < 0 || sort_column_ >= kColumnCount || unread_lines_ > 0) {
    // Not sorted yet: the folder's order is the order of delivery.
    if (sort_column_ == kDate && descending) std::reverse(order.begin(), order.end());
    return order;
  }
  if (sort_column_ == kDate) {
    std::sort(order.begin(), order.end(), [this](int a, int b) { return ViewBefore(a, b); });
    return order;
  }
  // Folded once per line rather than once per comparison.
  std::vector<QString> keys(lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i) keys[i] = SortText(static_cast<int>(i));
  std::sort(order.begin(), order.end(), [&keys, descending](int a, int b) {
    if (descending) std::swap(a, b);
    const int c = keys[a].compare(keys[b]);
    return c != 0 ? c < 0 : a < b;
  });
  return order;
}

void ItemListModel::RebuildRowOf() {
  row_of_.assign(lines_.size(), -1);
  for (size_t r = 0; r < order_.size(); ++r)
    row_of_[static_cast<size_t>(order_[r])] = static_cast<int>(r);
}

void ItemListModel::Relayout() {
  std::vector<int> order = Order();
  if (order == order_) return;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> old_order = std::move(order_);
  order_ = std::move(order);
  RebuildRowOf();
  QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    int line = old_order[static_cast<size_t>(index.row())];
    to.append(this->index(row_of_[static_cast<size_t>(line)], index.column()));
  }
  changePersistentIndexList(from, to);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ItemListModel::sort(int column, Qt::SortOrder order) {
  if (column >= kColumnCount) column = -1;
  sort_column_ = column;
  sort_order_ = order;
  Relayout();
  StartReading();
}

bool ItemListModel::Sync() {
  if (!folder_) return false;
  std::vector<std::string> keys = model_.ItemKeys(folder_);
  bool same = keys.size() == lines_.size();
  for (size_t i = 0; same && i < keys.size(); ++i) same = keys[i] == lines_[i].row.key;
  if (same) return false;

  std::unordered_map<std::string_view, int> now;
  now.reserve(keys.size());
  bool unique = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    unique = now.emplace(keys[i], static_cast<int>(i)).second && unique;
  }
  std::vector<int> gone;
  for (size_t r = 0; r < order_.size(); ++r) {
    if (!now.count(lines_[static_cast<size_t>(order_[r])].row.key))
      gone.push_back(static_cast<int>(r));
  }
  // Where each line goes: its index in the folder now, -1 when it left.
  std::vector<int> new_index(lines_.size(), -1);
  std::vector<bool> known(keys.size(), false);
  size_t stayed = 0;
  for (size_t j = 0; unique && j < lines_.size(); ++j) {
    auto it = now.find(lines_[j].row.key);
    if (it == now.end()) continue;
    unique = !known[static_cast<size_t>(it->second)];
    known[static_cast<size_t>(it->second)] = true;
    new_index[j] = it->second;
    ++stayed;
  }
  const size_t came = keys.size() - stayed;
  std::vector<std::pair<int, int>> ranges = RangesFromTheEnd(gone);
  // A key twice (two files of one unique name in a Maildir folder) leaves
  // no way to tell which line went where: the whole list is read anew.
  if (!unique || ranges.size() > kMaxRanges || came > kMaxRanges) {
    FullReset(keys);
    return true;
  }

  for (const auto& [first, last] : ranges) {
    beginRemoveRows({}, first, last);
    order_.erase(order_.begin() + first, order_.begin() + last + 1);
    endRemoveRows();
  }
  // The lines in the folder's new order; rows on view keep their place.
  std::vector<Line> lines(keys.size());
  for (size_t j = 0; j < lines_.size(); ++j) {
    if (new_index[j] >= 0) lines[static_cast<size_t>(new_index[j])] = std::move(lines_[j]);
  }
  unread_lines_ = 0;
  std::vector<int> arrived;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!known[i]) {
      lines[i].row.key = keys[i];
      arrived.push_back(static_cast<int>(i));
    }
    if (!lines[i].read) ++unread_lines_;
  }
  lines_ = std::move(lines);
  for (int& index : order_) index = new_index[static_cast<size_t>(index)];

  // Read now: few come at a time (new mail, a move back).
  for (int index : arrived) LineAt(index);
  const bool sorted = unread_lines_ == 0 && sort_column_ >= 0 && sort_column_ < kColumnCount;
  for (int index : arrived) {
    int row = 0;
    if (sorted) {
      row = static_cast<int>(std::lower_bound(order_.begin(), order_.end(), index,
                                              [this](int a, int b) { return ViewBefore(a, b); }) -
                             order_.begin());
    } else if (!(sort_column_ == kDate && sort_order_ == Qt::DescendingOrder)) {
      row = static_cast<int>(order_.size());
    }
    beginInsertRows({}, row, row);
    order_.insert(order_.begin() + row, index);
    endInsertRows();
  }
  RebuildRowOf();
  StartReading();
  return true;
}

void ItemListModel::Invalidate() {
  for (Line& line : lines_) line.fresh = false;
  if (!lines_.empty()) Q_EMIT dataChanged(index(0, 0), index(count() - 1, kColumnCount - 1));
}

int32_t ItemListModel::PositionOfRow(int row) const {
  if (row < 0 || row >= static_cast<int>(order_.size())) return 0;
  return order_[static_cast<size_t>(row)] + 1;
}

int ItemListModel::RowOfPosition(int32_t position) const {
  if (position < 1 || position > static_cast<int32_t>(row_of_.size())) return -1;
  return row_of_[static_cast<size_t>(position - 1)];
}

const ItemRow& ItemListModel::RowAt(int row) const {
  return LineAt(order_[static_cast<size_t>(row)]);
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const ItemRow& r = RowAt(index.row());
      switch (index.column()) {
        case kFrom:
          return Q(r.sender);
        case kSubject:
          if (!r.readable) return QStringLiteral("(this item cannot be read)");
          return Q(r.subject);
        case kDate:
          return Q(FormatDate(r.date));
      }
      return {};
    }
    case Qt::FontRole: {
      const ItemRow& r = RowAt(index.row());
      if (!r.unread && r.readable) return {};
      QFont font = QGuiApplication::font();
      font.setBold(r.unread);
      font.setItalic(!r.readable);
      return font;
    }
    case Qt::ForegroundRole: {
      const ItemRow& r = RowAt(index.row());
      if (r.mail && r.readable) return {};
      return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    case Qt::ToolTipRole:
      if (index.column() == kSubject) return Q(RowAt(index.row()).subject);
      return {};
  }
  return {};
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kFrom:
      return QStringLiteral("From");
    case kSubject:
      return QStringLiteral("Subject");
    case kDate:
      return QStringLiteral("Date");
  }
  return {};
}

}  // namespace qz::desktop
