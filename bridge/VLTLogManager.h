// The operations history: every picture file encrypted or decrypted, with the moment and the
// operation, kept in memory oldest first and written whole to an XML property list
// ("<Application Support>/Vaultshot/VLTLog.log") after every change. The workflows append to
// it; the main window shows it.
#pragma once

#include "VLTTypes.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <optional>

inline const QString kVLTOperationDateKey = QStringLiteral("VLTOperationDate");
inline const QString kVLTOperationOperationKey = QStringLiteral("VLTOperationOperation");
inline const QString kVLTOperationPathKey = QStringLiteral("VLTOperationPath");

class VLTLogManager {
 public:
  // The process-wide history, created (and its file read) on first use.
  static VLTLogManager& sharedLogger();

  // A history over a file of its own; an empty path keeps it in memory only.
  explicit VLTLogManager(const QString& logPath);
  VLTLogManager(const VLTLogManager&) = delete;
  VLTLogManager& operator=(const VLTLogManager&) = delete;

  // The entries, oldest first: dictionaries with the three keys above (as read from the file,
  // so a key may be missing).
  const QVariantList& logs() const { return _allLogs; }
  const QString& logPath() const { return _logPath; }

  void appendLogForOperation(VLTOperation operation, const QString& path);
  void clearLog();
  // Writes the whole history, readable by the user alone (0600); a failed write leaves the
  // entries in memory.
  void flush();

 private:
  void _readLogFile();

  QVariantList _allLogs;
  QString _logPath;
};

// The three fields of an entry, each absent when the entry lacks it or holds another type.
std::optional<QDateTime> VLTLogEntryDate(const QVariant& entry);
std::optional<VLTOperation> VLTLogEntryOperation(const QVariant& entry);
std::optional<QString> VLTLogEntryPath(const QVariant& entry);
