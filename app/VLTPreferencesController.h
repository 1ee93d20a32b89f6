// The preferences window: controls that edit "vltBackupCopy", "vltBackupCopyPath" and
// "vltLivePollingSpeed" in the user defaults and follow them when they change elsewhere. The
// communicator observes the polling speed, so a new interval takes effect at once.
#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class VLTUserDefaults;

class VLTPreferencesController : public QObject {
  Q_OBJECT

 public:
  explicit VLTPreferencesController(VLTUserDefaults& defaults);
  ~VLTPreferencesController() override;

  QDialog& window() { return *_window; }
  void showWindow();

  QCheckBox& backupCopyBox() { return *_backupCopy; }
  QLineEdit& backupCopyPathField() { return *_backupCopyPath; }
  QDoubleSpinBox& livePollingSpeedField() { return *_livePollingSpeed; }

 private:
  void _readDefaults();
  void _defaultsValueChanged(const QString& key);

  VLTUserDefaults& _defaults;
  std::unique_ptr<QDialog> _window;
  QCheckBox* _backupCopy = nullptr;
  QLineEdit* _backupCopyPath = nullptr;
  QDoubleSpinBox* _livePollingSpeed = nullptr;
};
