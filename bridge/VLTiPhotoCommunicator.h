// The one object through which the application talks to the photo library application: its
// running state (a scan once, then launch and termination notices), launching, quitting and
// relaunching it, the live poller that keeps the preview up to date, and the keyword
// scripting that marks photos as encrypted.
#pragma once

#include "VLTError.h"
#include "VLTSecret.h"
#include "VLTTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class VLTCommunicatorDelegate;
class VLTSBApplication;
class VLTUserDefaults;
class VLTWorkspace;

inline const QString kVLTiPhotoBundleIdentifier = QStringLiteral("com.apple.iPhoto");
inline const QString kVLTMarkerKeyword = QStringLiteral("Vaultshot");

// Statuses of the scripting calls.
inline constexpr std::int32_t kVLTStatusKeywordMissing = -1728;
inline constexpr std::int32_t kVLTStatusScriptFailed = -1750;

class VLTiPhotoCommunicator : public QObject {
  Q_OBJECT

 public:
  // The process-wide communicator over the standard workspace and user defaults, created on
  // first use (under a lock) and never destroyed.
  static VLTiPhotoCommunicator& sharedCommunicator();

  // A communicator of its own (tests); sharedCommunicator() is the application's.
  VLTiPhotoCommunicator(VLTWorkspace& workspace, VLTUserDefaults& defaults,
                        QString bundleIdentifier = kVLTiPhotoBundleIdentifier);
  ~VLTiPhotoCommunicator() override;
  VLTiPhotoCommunicator(const VLTiPhotoCommunicator&) = delete;
  VLTiPhotoCommunicator& operator=(const VLTiPhotoCommunicator&) = delete;

  void setDelegate(VLTCommunicatorDelegate* delegate) { _delegate = delegate; }

  // Process control.
  bool isApplicationRunning();
  void launchApplication();
  void quitApplication();
  void relaunchApplication();
  bool needsRelaunchForUpdate() const { return _needsRelaunchForUpdate; }
  void setNeedsRelaunchForUpdate(bool needs) { _needsRelaunchForUpdate = needs; }

  // The live poller: a repeating timer that asks the delegate to refresh the preview.
  bool livePollerState() const;
  void setLivePollerState(bool on);
  bool hasLivePollerTimer() const { return _iPhotoPoller != nullptr; }

  // Library scripting.
  std::int32_t _iPhotoCheckPresenceOfVLTKeyword();
  std::int32_t _iPhotoUpdateKeywordForOperation(VLTOperation operation);
  std::int32_t _iPhotoTriggerUpdate();
  std::int32_t numberOfEncryptedPictures();
  std::int32_t numberOfEncryptedPicturesInMultiSelection();

  // The workflows: encrypt or decrypt every photo of the library's current selection. 0 on
  // success; otherwise a status, with the error to show stored in `error` when given.
  std::int32_t doEncryptCurrentSelectionWithPassword(const VLTSecret& password, const QString& hint,
                                                     VLTError* error);
  std::int32_t doDecryptCurrentSelectionWithPassword(const VLTSecret& password, VLTError* error);

  // The library application's scripting object.
  VLTSBApplication& application() { return *_application; }

 signals:
  // A workflow starts on photo `index` (from 0) of `count`, named `name`.
  void workflowProgress(int index, int count, const QString& name);

 private slots:
  void _applicationDidLaunch(const QString& bundleIdentifier, const QString& processIdentifier);
  void _applicationDidTerminate(const QString& bundleIdentifier);
  void _defaultsValueChanged(const QString& key);

 private:
  void _startPollerTimer();
  void VLTiPhotoPoller();
  std::int32_t _countWithInlineScript(const QString& script);

  VLTWorkspace& _workspace;
  VLTUserDefaults& _defaults;
  QString _bundleIdentifier;
  std::unique_ptr<VLTSBApplication> _application;
  VLTCommunicatorDelegate* _delegate = nullptr;

  bool _didReceiveNotificationOnce = false;
  bool _isAppRunning = false;
  bool _isInRelaunch = false;
  QString _iPhotoPSN;  // the owner's unique bus name while it runs
  std::unique_ptr<QTimer> _iPhotoPoller;
  bool _needsRelaunchForUpdate = false;
};
