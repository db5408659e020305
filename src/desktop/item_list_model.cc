#include "desktop/item_list_model.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace qz::desktop {

namespace {
// Enough for several screens of lines; past it the cache starts over rather
// than growing with every line ever scrolled past.
constexpr size_t kCacheLimit = 4096;

QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

ItemListModel::ItemListModel(ExplorerModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {}

void ItemListModel::Reset(const host::Ref<host::MAPIFolder>& folder, int32_t count) {
  beginResetModel();
  folder_ = folder;
  count_ = std::max<int32_t>(0, count);
  cache_.clear();
  rows_read_ = 0;
  endResetModel();
}

void ItemListModel::Invalidate() {
  cache_.clear();
  if (count_ > 0) Q_EMIT dataChanged(index(0, 0), index(count_ - 1, kColumnCount - 1));
}

const ItemRow& ItemListModel::RowAt(int row) const {
  auto it = cache_.find(row);
  if (it != cache_.end()) return it->second;
  if (cache_.size() >= kCacheLimit) cache_.clear();
  ++rows_read_;
  return cache_.emplace(row, model_.Row(folder_, row + 1)).first->second;
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

int ItemListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const ItemRow& r = RowAt(index.row());
      switch (index.column()) {
        case kFrom:
          return Q(r.sender);
        case kSubject:
          if (!r.readable) return QStringLiteral("(this item cannot be read)");
          return Q(r.subject);
        case kReceived:
          return Q(r.received);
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
    case kReceived:
      return QStringLiteral("Received");
  }
  return {};
}

}  // namespace qz::desktop
