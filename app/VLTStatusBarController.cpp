/*
 * Stores each status-bar value before emitting its change signal, so a slot that reads the
 * property back sees the new value.
 */
#include "VLTStatusBarController.h"

#include <QCoreApplication>

QString VLTPoolStringForCount(int encryptedCount) {
  // Translated under the class's context, so it shares that context's catalog entries; 12 gives
  // "12 encrypted".
  return QCoreApplication::translate("VLTStatusBarController", "%1 encrypted").arg(encryptedCount);
}

void VLTStatusBarController::setActing(bool acting) {
  _acting = acting;
  emit actingChanged(_acting);
}

void VLTStatusBarController::setPoolLevel(int poolLevel) {
  _poolLevel = poolLevel;
  emit poolLevelChanged(_poolLevel);
}

void VLTStatusBarController::setStatusString(const QString& statusString) {
  _statusString = statusString;
  emit statusStringChanged(_statusString);
}

void VLTStatusBarController::setPoolString(const QString& poolString) {
  _poolString = poolString;
  emit poolStringChanged(_poolString);
}

bool VLTStatusBarController::poolStringNeedsCount() const {
  // True for "--" and for anything beginning with it, false for "3 encrypted" or an empty string.
  return _poolString.startsWith(kVLTPoolStringNotCounted);
}
