// The history as a three-column table, oldest entry first. Columns are named by identifier:
// "vlt.log.date" (the entry's date), "vlt.log.operation" ("Encrypt", "Decrypt" or "--") and
// "vlt.log.description" (the file's path from "iPhoto Library" on).
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class VLTLogManager;

inline const QString kVLTLogDateColumn = QStringLiteral("vlt.log.date");
inline const QString kVLTLogOperationColumn = QStringLiteral("vlt.log.operation");
inline const QString kVLTLogDescriptionColumn = QStringLiteral("vlt.log.description");

class VLTHistoryTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit VLTHistoryTableModel(VLTLogManager& history, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The cell's value by column identifier: a date for the date column, text for the others,
  // "--" for an identifier the table does not know.
  QVariant objectValue(const QString& columnIdentifier, int row) const;
  const QStringList& columnIdentifiers() const { return _columns; }

  // Reads the history again (after it changed).
  void reloadData();

 private:
  VLTLogManager& _history;
  QStringList _columns{kVLTLogDateColumn, kVLTLogOperationColumn, kVLTLogDescriptionColumn};
};
