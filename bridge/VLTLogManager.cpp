#include "VLTLogManager.h"

#include "VLTFolders.h"
#include "VLTPropertyList.h"

#include <QDir>
#include <mutex>

namespace {

QString _VLTDefaultLogPath() {
  const QString folder = VLTApplicationSupportFolder() + QStringLiteral("/Vaultshot");
  if (!QDir().mkpath(folder)) return {};
  return folder + QStringLiteral("/VLTLog.log");
}

}  // namespace

VLTLogManager& VLTLogManager::sharedLogger() {
  static std::mutex creation;
  static VLTLogManager* shared = nullptr;  // never destroyed
  std::lock_guard lock(creation);
  if (!shared) shared = new VLTLogManager(_VLTDefaultLogPath());
  return *shared;
}

VLTLogManager::VLTLogManager(const QString& logPath) : _logPath(logPath) { _readLogFile(); }

void VLTLogManager::_readLogFile() {
  if (_logPath.isEmpty()) return;
  // Missing, malformed or not an array: the history starts empty and the next write replaces it.
  const auto root = VLTPropertyListRead(_logPath);
  if (root && root->typeId() == QMetaType::QVariantList) _allLogs = root->toList();
}

void VLTLogManager::appendLogForOperation(VLTOperation operation, const QString& path) {
  QVariantMap entry;
  entry.insert(kVLTOperationDateKey, QDateTime::currentDateTimeUtc());
  entry.insert(kVLTOperationOperationKey, static_cast<qint64>(operation));
  entry.insert(kVLTOperationPathKey, path);
  _allLogs.append(entry);
  flush();
}

void VLTLogManager::clearLog() {
  _allLogs.clear();
  flush();
}

// The history lists the paths of hidden photos: the user's alone to read.
void VLTLogManager::flush() {
  if (!_logPath.isEmpty())
    VLTPropertyListWrite(_logPath, _allLogs, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<QDateTime> VLTLogEntryDate(const QVariant& entry) {
  const QVariant value = entry.toMap().value(kVLTOperationDateKey);
  if (value.typeId() != QMetaType::QDateTime) return std::nullopt;
  return value.toDateTime();
}

std::optional<VLTOperation> VLTLogEntryOperation(const QVariant& entry) {
  const QVariant value = entry.toMap().value(kVLTOperationOperationKey);
  bool ok = false;
  const qlonglong number = value.toLongLong(&ok);
  // A number that does not fit an operation code is no operation (it would alias one if cut).
  if (!ok || value.typeId() == QMetaType::QString || number < INT16_MIN || number > INT16_MAX) return std::nullopt;
  return static_cast<VLTOperation>(number);
}

std::optional<QString> VLTLogEntryPath(const QVariant& entry) {
  const QVariant value = entry.toMap().value(kVLTOperationPathKey);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}
