/*
 * Builds the preferences dialog and ties its three controls to the user defaults in both
 * directions. Each control writes its key as soon as it changes. The defaults' valueChanged for
 * any of the three keys refills all controls through _readDefaults, whose signal blockers keep
 * that refill from writing back. The dialog is owned here, and the widgets are its Qt children, so
 * they are deleted with it.
 */
#include "VLTPreferencesController.h"

#include "VLTUserDefaults.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The poller's interval when none is stored yet, as the communicator writes it.
constexpr double kVLTDefaultLivePollingSpeed = 2.0;

}  // namespace

VLTPreferencesController::VLTPreferencesController(VLTUserDefaults& defaults)
    : _defaults(defaults), _window(std::make_unique<QDialog>()) {
  _window->setObjectName(QStringLiteral("preferencesWindow"));
  _window->setWindowTitle(tr("Vaultshot Preferences"));

  _backupCopy = new QCheckBox(tr("Keep a backup copy of each picture before it is rewritten"), _window.get());
  _backupCopyPath = new QLineEdit(_window.get());
  auto* choose = new QPushButton(tr("Choose…"), _window.get());
  _livePollingSpeed = new QDoubleSpinBox(_window.get());
  // A stored interval outside 0.5 to 60 seconds is clamped when shown, so 0.2 shows as 0.5. While
  // _readDefaults fills the box its signals are blocked, so the clamped value is not stored.
  _livePollingSpeed->setRange(0.5, 60.0);
  _livePollingSpeed->setSingleStep(0.5);
  _livePollingSpeed->setSuffix(tr(" s"));

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(_backupCopyPath);
  pathRow->addWidget(choose);
  auto* form = new QFormLayout(_window.get());
  form->addRow(_backupCopy);
  form->addRow(tr("Backup folder:"), pathRow);
  form->addRow(tr("Check the iPhoto selection every:"), _livePollingSpeed);

  // The controls are filled before any connection exists, so this first fill writes nothing.
  _readDefaults();
  connect(_backupCopy, &QCheckBox::toggled, this,
          [this](bool on) { _defaults.setObject(kVLTDefaultsBackupCopy, on); });
  // Writes only when editing ends and the text differs from the stored string, so leaving the
  // field unchanged stores nothing.
  connect(_backupCopyPath, &QLineEdit::editingFinished, this, [this] {
    if (_backupCopyPath->text() != _defaults.stringForKey(kVLTDefaultsBackupCopyPath))
      _defaults.setObject(kVLTDefaultsBackupCopyPath, _backupCopyPath->text());
  });
  connect(choose, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(_window.get(), tr("Backup folder"));
    // getExistingDirectory gives an empty string on cancel, which leaves the stored path as it
    // was.
    if (folder.isEmpty()) return;
    // A trailing slash is added, so choosing /home/u/Backups stores /home/u/Backups/.
    _backupCopyPath->setText(folder + QLatin1Char('/'));
    _defaults.setObject(kVLTDefaultsBackupCopyPath, _backupCopyPath->text());
  });
  connect(_livePollingSpeed, &QDoubleSpinBox::valueChanged, this,
          [this](double seconds) { _defaults.setObject(kVLTDefaultsLivePollingSpeed, seconds); });
  connect(&_defaults, &VLTUserDefaults::valueChanged, this, &VLTPreferencesController::_defaultsValueChanged);
}

VLTPreferencesController::~VLTPreferencesController() = default;

void VLTPreferencesController::showWindow() {
  _window->show();
  _window->raise();
  _window->activateWindow();
}

void VLTPreferencesController::_readDefaults() {
  // Filling the controls must not write the values back.
  const QSignalBlocker blockBox(_backupCopy), blockPath(_backupCopyPath), blockSpeed(_livePollingSpeed);
  _backupCopy->setChecked(_defaults.boolForKey(kVLTDefaultsBackupCopy));
  _backupCopyPath->setText(_defaults.stringForKey(kVLTDefaultsBackupCopyPath));
  // contains tells a missing key from a stored value, so an unset interval shows the 2.0 default.
  _livePollingSpeed->setValue(_defaults.contains(kVLTDefaultsLivePollingSpeed)
                                  ? _defaults.doubleForKey(kVLTDefaultsLivePollingSpeed)
                                  : kVLTDefaultLivePollingSpeed);
}

void VLTPreferencesController::_defaultsValueChanged(const QString& key) {
  if (key == kVLTDefaultsBackupCopy || key == kVLTDefaultsBackupCopyPath || key == kVLTDefaultsLivePollingSpeed)
    _readDefaults();
}
