/*
 * Presents the log manager's entries as a read-only table, one row per entry. The table reads the
 * entries live on every call and keeps no copy of them. Each cell is looked up by column
 * identifier through objectValue. data() passes that raw value for the edit role and formats dates
 * for display.
 */
#include "VLTHistoryTableModel.h"

#include "VLTLogManager.h"

#include <QLocale>

namespace {

const QString kVLTUnknownCell = QStringLiteral("--");
const QString kVLTLibraryFolderName = QStringLiteral("iPhoto Library");

// From "iPhoto Library" on, that name included; a path outside any library is shown whole.
QString _VLTDescriptionOfPath(const QString& path) {
  const qsizetype found = path.indexOf(kVLTLibraryFolderName);
  // E.g. ".../Pictures/iPhoto Library/Masters/a.jpg" becomes "iPhoto Library/Masters/a.jpg"; the
  // first occurrence counts.
  return found < 0 ? path : path.mid(found);
}

}  // namespace

VLTHistoryTableModel::VLTHistoryTableModel(VLTLogManager& history, QObject* parent)
    : QAbstractTableModel(parent), _history(history) {}

int VLTHistoryTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(_history.logs().size());
}

int VLTHistoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_columns.size());
}

QVariant VLTHistoryTableModel::objectValue(const QString& columnIdentifier, int row) const {
  // Rows outside the log give an invalid QVariant, which shows as an empty cell.
  if (row < 0 || row >= _history.logs().size()) return {};
  const QVariant& entry = _history.logs().at(row);
  if (columnIdentifier == kVLTLogDateColumn) {
    const auto date = VLTLogEntryDate(entry);
    // An entry without a readable date shows as empty, not "--".
    return date ? QVariant(*date) : QVariant();
  }
  if (columnIdentifier == kVLTLogOperationColumn) {
    const auto operation = VLTLogEntryOperation(entry);
    if (operation == kVLTOperationEncrypt) return tr("Encrypt");
    if (operation == kVLTOperationDecrypt) return tr("Decrypt");
    return kVLTUnknownCell;
  }
  // An entry without a path shows as an empty cell.
  if (columnIdentifier == kVLTLogDescriptionColumn) return _VLTDescriptionOfPath(VLTLogEntryPath(entry).value_or(QString()));
  return kVLTUnknownCell;
}

QVariant VLTHistoryTableModel::data(const QModelIndex& index, int role) const {
  // Guards the column lookup, since _columns.at is not range-checked by the caller.
  if (!index.isValid() || index.column() >= _columns.size()) return {};
  const QVariant value = objectValue(_columns.at(index.column()), index.row());
  // Edit-role callers get the raw value, so a date stays a QDateTime there.
  if (role == Qt::EditRole) return value;
  if (role != Qt::DisplayRole) return {};
  // The date column's formatter: the user's short date and time, in local time.
  if (value.typeId() == QMetaType::QDateTime)
    return QLocale().toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
  return value;
}

QVariant VLTHistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= _columns.size()) return {};
  const QString& column = _columns.at(section);
  if (column == kVLTLogDateColumn) return tr("Date");
  if (column == kVLTLogOperationColumn) return tr("Operation");
  // Every other column, the description among them, is titled "File".
  return tr("File");
}

void VLTHistoryTableModel::reloadData() {
  // Nothing is changed between begin and end; the reset alone makes views ask rowCount and data
  // again, which read the log as it is now.
  beginResetModel();
  endResetModel();
}
