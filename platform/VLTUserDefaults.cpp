/*
 * Keeps the application's settings in an INI file through one QSettings per object, either in Qt's
 * per-user location or in a given file. Reads pass straight through with fixed fallbacks, and each
 * write or removal emits valueChanged once the store holds the new state.
 */
#include "VLTUserDefaults.h"

VLTUserDefaults& VLTUserDefaults::standardUserDefaults() {
  // Never deleted, so references handed out stay valid even while static objects are destroyed at
  // exit.
  static VLTUserDefaults* defaults = new VLTUserDefaults();  // lives as long as the process
  return *defaults;
}

VLTUserDefaults::VLTUserDefaults()
    : _settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Vaultshot"),
                                            QStringLiteral("Vaultshot"))) {}

VLTUserDefaults::VLTUserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), _settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

bool VLTUserDefaults::contains(const QString& key) const { return _settings->contains(key); }

QVariant VLTUserDefaults::objectForKey(const QString& key) const { return _settings->value(key); }

bool VLTUserDefaults::boolForKey(const QString& key) const {
  return _settings->value(key, false).toBool();
}

QString VLTUserDefaults::stringForKey(const QString& key) const {
  return _settings->value(key).toString();
}

double VLTUserDefaults::doubleForKey(const QString& key) const {
  return _settings->value(key, 0.0).toDouble();
}

void VLTUserDefaults::setObject(const QString& key, const QVariant& value) {
  _settings->setValue(key, value);
  emit valueChanged(key, value);
}

void VLTUserDefaults::removeObjectForKey(const QString& key) {
  _settings->remove(key);
  // A removal is announced as an invalid QVariant, matching what objectForKey now returns.
  emit valueChanged(key, QVariant());
}

void VLTUserDefaults::synchronize() { _settings->sync(); }
