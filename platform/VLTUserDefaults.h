// User defaults: the application's one settings store (QSettings underneath), with a signal
// for observers of a key. Every write made through this object notifies, so a preferences
// window and the code that reacts to a key stay in step.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

class VLTUserDefaults : public QObject {
  Q_OBJECT

 public:
  // The process-wide store, in Qt's user configuration folder ($XDG_CONFIG_HOME/Vaultshot).
  static VLTUserDefaults& standardUserDefaults();

  // A store in a file of its own (tests, tools).
  explicit VLTUserDefaults(const QString& filePath, QObject* parent = nullptr);

  bool contains(const QString& key) const;
  QVariant objectForKey(const QString& key) const;
  // An absent key reads as NO, "" and 0, as there are no registered fallbacks.
  bool boolForKey(const QString& key) const;
  QString stringForKey(const QString& key) const;
  double doubleForKey(const QString& key) const;

  void setObject(const QString& key, const QVariant& value);
  void removeObjectForKey(const QString& key);
  void synchronize();

 signals:
  void valueChanged(const QString& key, const QVariant& newValue);

 private:
  VLTUserDefaults();
  std::unique_ptr<QSettings> _settings;
};

// User-defaults keys of the application.
inline const QString kVLTDefaultsFirstUsedDone = QStringLiteral("vltFirstUsedDone");
inline const QString kVLTDefaultsBackupCopy = QStringLiteral("vltBackupCopy");
inline const QString kVLTDefaultsBackupCopyPath = QStringLiteral("vltBackupCopyPath");
inline const QString kVLTDefaultsLivePollingSpeed = QStringLiteral("vltLivePollingSpeed");
inline const QString kVLTDefaultsLivePollerState = QStringLiteral("iPhotoLivePollerState");
inline const QString kVLTDefaultsShowUpdateDialog = QStringLiteral("VLTShowUpdateDialog");

