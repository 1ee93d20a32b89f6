/*
 * Tracks whether the photo library application runs and launches, quits or relaunches it through
 * the workspace and its scripting object. The first isApplicationRunning call scans the running
 * applications once; after that the cached state follows only the launch and termination notices.
 * A relaunch is a quit followed by a launch from the termination handler, so it completes only
 * when that notice arrives. The constructor also seeds the polling-speed default and subscribes to
 * changes of the defaults.
 */
#include "VLTiPhotoCommunicator.h"

#include "VLTCommunicatorDelegate.h"
#include "VLTLaunchServices.h"
#include "VLTLog.h"
#include "VLTScriptingBridge.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"

#include <mutex>

VLTiPhotoCommunicator& VLTiPhotoCommunicator::sharedCommunicator() {
  static std::mutex creation;
  static VLTiPhotoCommunicator* shared = nullptr;  // lives until the process ends
  std::lock_guard lock(creation);
  if (!shared)
    shared = new VLTiPhotoCommunicator(VLTWorkspace::sharedWorkspace(), VLTUserDefaults::standardUserDefaults());
  return *shared;
}

VLTiPhotoCommunicator::VLTiPhotoCommunicator(VLTWorkspace& workspace, VLTUserDefaults& defaults,
                                             QString bundleIdentifier)
    : _workspace(workspace),
      _defaults(defaults),
      _bundleIdentifier(std::move(bundleIdentifier)),
      _application(VLTSBApplication::applicationWithBundleIdentifier(_bundleIdentifier)) {
  connect(&_workspace, &VLTWorkspace::didLaunchApplication, this, &VLTiPhotoCommunicator::_applicationDidLaunch);
  connect(&_workspace, &VLTWorkspace::didTerminateApplication, this,
          &VLTiPhotoCommunicator::_applicationDidTerminate);
  // The 2.0-second polling speed is written only when no value is stored, so a speed the user
  // chose is kept.
  if (!_defaults.contains(kVLTDefaultsLivePollingSpeed)) {
    _defaults.setObject(kVLTDefaultsLivePollingSpeed, 2.0);
    _defaults.synchronize();
  }
  connect(&_defaults, &VLTUserDefaults::valueChanged, this, &VLTiPhotoCommunicator::_defaultsValueChanged);
}

VLTiPhotoCommunicator::~VLTiPhotoCommunicator() = default;

bool VLTiPhotoCommunicator::isApplicationRunning() {
  if (!_didReceiveNotificationOnce) {
    // The scan runs only when no notice has arrived yet; afterwards the notices alone keep
    // `_isAppRunning` current.
    _isAppRunning = _workspace.launchedApplications().contains(_bundleIdentifier);
    _iPhotoPSN = _isAppRunning ? _workspace.processIdentifierOf(_bundleIdentifier) : QString();
    _didReceiveNotificationOnce = true;
  }
  VLTLog(1, "[VLT Application] Result for iPhoto application is running: %d", _isAppRunning ? 1 : 0);
  return _isAppRunning;
}

void VLTiPhotoCommunicator::_applicationDidLaunch(const QString& bundleIdentifier,
                                                  const QString& processIdentifier) {
  VLTLog(1, "[VLT Application] appLifeCycleNotification %s, %s", "didLaunchApplication",
         bundleIdentifier.toUtf8().constData());
  // This is set before the identifier check, so a notice about any application ends the one-time
  // scan in isApplicationRunning.
  _didReceiveNotificationOnce = true;
  if (bundleIdentifier != _bundleIdentifier) return;
  _isAppRunning = true;
  _iPhotoPSN = processIdentifier;
  // The delegate is asked to refresh with a null sender here; the poller passes the application
  // instance instead.
  if (_delegate) _delegate->updateCurrentiPhotoPicture(nullptr);
}

void VLTiPhotoCommunicator::_applicationDidTerminate(const QString& bundleIdentifier) {
  VLTLog(1, "[VLT Application] appLifeCycleNotification %s, %s", "didTerminateApplication",
         bundleIdentifier.toUtf8().constData());
  _didReceiveNotificationOnce = true;
  if (bundleIdentifier != _bundleIdentifier) return;
  _isAppRunning = false;
  _iPhotoPSN.clear();
  // During a relaunch, the termination notice starts the application again; launchApplication
  // proceeds because `_isAppRunning` was just cleared.
  if (_isInRelaunch) {
    _isInRelaunch = false;
    launchApplication();
  }
}

void VLTiPhotoCommunicator::launchApplication() {
  if (_isAppRunning) return;
  VLTLog(1, "[VLT Application] Direct launch of iPhoto");
  const auto application = VLTFindApplicationForBundleIdentifier(_bundleIdentifier);
  // The running state changes only when the launch notice arrives.
  if (application) VLTLaunchApplication(*application);
}

void VLTiPhotoCommunicator::quitApplication() {
  if (!_isAppRunning) return;
  // When the quit cannot be sent, every flag is left as it was; a quit that was sent clears the
  // need for a relaunch.
  if (!_application->sendQuit()) return;
  _needsRelaunchForUpdate = false;
}

void VLTiPhotoCommunicator::relaunchApplication() {
  // `_isInRelaunch` is set before quitting so that the coming termination notice triggers the
  // launch.
  if (!isApplicationRunning()) return;
  _isInRelaunch = true;
  quitApplication();
}
