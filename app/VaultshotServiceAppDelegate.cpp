/*
 * Drives start-up and routes the application's menu commands. applicationDidFinishLaunching runs
 * its steps in a fixed order: the first-time window, the version checks for iPhoto and then
 * Aperture (either may make it return false), the default backup path, the main window with its
 * menus, and last the library state, which needs the main window. Modal runs go through the modal
 * presenter and sheets through the alert presenter. Most commands forward to the main window
 * controller and do nothing before it exists.
 */
#include "VaultshotServiceAppDelegate.h"

#include "ui_VLTMainWindowController.h"

#include "VLTAboutPanel.h"
#include "VLTBackupCopies.h"
#include "VLTFirstTimeWindow.h"
#include "VLTHelp.h"
#include "VLTHelpViewer.h"
#include "VLTLog.h"
#include "VLTMainWindowController.h"
#include "VLTMainWindowPanes.h"
#include "VLTModalPresenter.h"
#include "VLTPreferencesController.h"
#include "VLTStatusBarController.h"
#include "VLTUserDefaults.h"
#include "VLTiPhotoCommunicator.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The tag passed to the history pane command, one past the pane tag base.
constexpr int kVLTLogToolbarItemTag = kVLTPaneTagBase + 1;

// Any row other than Aperture gets the iPhoto title.
QString _VLTMismatchTitle(const VLTSupportedVersion& row) {
  return row.applicationName == kVLTSupportedAperture.applicationName
             ? QObject::tr("Aperture version mismatch")
             : QObject::tr("iPhoto version mismatch");
}

// Each application has its own whole sentence to translate; %1 is the version as the application
// states it.
QString _VLTMismatchMessage(const VLTSupportedVersion& row, const QString& version) {
  const QString message =
      row.applicationName == kVLTSupportedAperture.applicationName
          ? QObject::tr("Vaultshot has not been tested with the present version of Aperture (%1). You may try to "
                        "use it, at your own risk.")
          : QObject::tr("Vaultshot has not been tested with the present version of iPhoto (%1). You may try to "
                        "use it, at your own risk.");
  return message.arg(version);
}

}  // namespace

VaultshotServiceAppDelegate::VaultshotServiceAppDelegate(const VLTApplicationServices& services)
    : _services(services) {}

VaultshotServiceAppDelegate::~VaultshotServiceAppDelegate() {
  // The communicator holds this delegate from _showMainWindow on; clearing it stops calls into a
  // destroyed object.
  _services.window.communicator.setDelegate(nullptr);
}

bool VaultshotServiceAppDelegate::applicationDidFinishLaunching() {
  _showFirstTimeWindowOnce();
  // A Quit answer in the iPhoto check returns at once, so Aperture is then not checked.
  if (!_doCheckForVersion(kVLTSupportediPhoto)) return false;
  if (!_doCheckForVersion(kVLTSupportedAperture)) return false;
  // The path is filled in before the main window or preferences can read it.
  _writeDefaultBackupCopyPathWhenMissing();
  _showMainWindow();
  _restoreLibraryState();
  return true;
}

void VaultshotServiceAppDelegate::_showFirstTimeWindowOnce() {
  VLTUserDefaults& defaults = _services.window.defaults;
  // Shown only while the flag is unset. The flag is set after the window closes, and synchronize
  // stores it at once.
  if (defaults.boolForKey(kVLTDefaultsFirstUsedDone)) return;
  VLTFirstTimeWindow window;
  // Lets the window's help request be served during its modal run.
  connect(&window, &VLTFirstTimeWindow::showFirstHelpRequested, this, &VaultshotServiceAppDelegate::doShowFirstHelp);
  _services.modals.runModalForWindow(window);
  defaults.setObject(kVLTDefaultsFirstUsedDone, true);
  defaults.synchronize();
}

// False when the user chose "Quit Vaultshot".
bool VaultshotServiceAppDelegate::_doCheckForVersion(const VLTSupportedVersion& row) {
  const VLTVersionCheckOutcome outcome = VLTCheckSupportedVersion(row);
  // An application that is not installed or states no version gives no warning.
  if (outcome.kind == VLTVersionCheckOutcome::Kind::NotFound) return true;
  if (outcome.kind == VLTVersionCheckOutcome::Kind::Supported) {
    // Only supported applications are recorded, keyed by bundle identifier, with their desktop
    // entry path.
    _presentApplications.insert(row.bundleIdentifier, outcome.applicationPath);
    return true;
  }
  // Kept with the rest of the diagnostics a user may send, not printed on a terminal.
  VLTLog(0, "[Vaultshot] %s %s incompatible at %s", row.applicationName.toUtf8().constData(),
         outcome.version.toUtf8().constData(), outcome.applicationPath.toUtf8().constData());
  VLTAlertRequest alert;
  alert.context = row.bundleIdentifier;
  alert.style = VLTAlertRequest::Style::Critical;
  alert.messageText = _VLTMismatchTitle(row);
  alert.informativeText = _VLTMismatchMessage(row, outcome.version);
  alert.defaultButton = tr("OK");
  alert.alternateButton = tr("Quit Vaultshot");
  // Only the alternate button, Quit Vaultshot, ends the launch; OK carries on despite the
  // mismatch.
  return _services.modals.runAlert(alert) != kVLTAlertAlternateReturn;
}

void VaultshotServiceAppDelegate::_writeDefaultBackupCopyPathWhenMissing() {
  VLTUserDefaults& defaults = _services.window.defaults;
  // Only an empty or missing stored path is replaced by the default, so a folder the user chose
  // stays.
  if (!defaults.stringForKey(kVLTDefaultsBackupCopyPath).isEmpty()) return;
  defaults.setObject(kVLTDefaultsBackupCopyPath, VLTBackupCopies::defaultRoot());
  defaults.synchronize();
}

void VaultshotServiceAppDelegate::_showMainWindow() {
  _mainWindowController = std::make_unique<VLTMainWindowController>(_services.window);
  _buildMenus(*_mainWindowController->window().menuBar());
  _services.window.communicator.setDelegate(this);
  _mainWindowController->window().show();
}

void VaultshotServiceAppDelegate::_restoreLibraryState() {
  VLTiPhotoCommunicator& communicator = _services.window.communicator;
  VLTStatusBarController& statusBar = _mainWindowController->statusBarController();
  const bool polling = _services.window.defaults.boolForKey(kVLTDefaultsLivePollerState);
  // With the poller off and iPhoto not running, a sheet offers to launch it and the rest is
  // skipped: the poller state is not applied, the pool shows "--" and no preview is fetched.
  if (!polling && !communicator.isApplicationRunning()) {
    VLTAlertRequest alert;
    alert.context = kVLTStartiPhotoAlertContext;
    alert.style = VLTAlertRequest::Style::Warning;
    alert.messageText = tr("iPhoto is not running");
    alert.informativeText = tr("Would you like to open iPhoto?");
    alert.defaultButton = tr("Launch iPhoto");
    alert.alternateButton = tr("Cancel");
    // The answer reaches alertDidEnd through this callback, with the request's context.
    _services.window.alerts.beginSheet(alert, _mainWindowController->window(),
                                       [this](const VLTAlertRequest& request, const VLTAlertResponse& response) {
                                         alertDidEnd(request.context, response.returnCode);
                                       });
    statusBar.setPoolString(kVLTPoolStringNotCounted);
    return;
  }
  // Also reached when polling is on and iPhoto is not running; the pool then shows "--".
  communicator.setLivePollerState(polling);
  statusBar.setPoolString(communicator.isApplicationRunning()
                              ? VLTPoolStringForCount(communicator.numberOfEncryptedPictures())
                              : kVLTPoolStringNotCounted);
  _mainWindowController->synchronizeLivePollserState();
  // With the poller on, its first tick brings the preview up to date.
  if (!polling) updateCurrentiPhotoPicture(nullptr);
}

void VaultshotServiceAppDelegate::alertDidEnd(const QString& context, int returnCode) {
  // Acts only on the Launch iPhoto button of the start-iPhoto alert; Cancel and any other context
  // do nothing.
  if (context == kVLTStartiPhotoAlertContext && returnCode == kVLTAlertDefaultReturn)
    _services.window.communicator.launchApplication();
}

void VaultshotServiceAppDelegate::applicationDidBecomeActive() {
  VLTLog(1, "[VLT Application] App did become active");
  VLTiPhotoCommunicator& communicator = _services.window.communicator;
  // With the poller on, its next tick refreshes the preview, so activation does not fetch it
  // again.
  if (communicator.livePollerState()) {
    VLTLog(1, "[VLT Application] no update as it will come through auto poll");
    return;
  }
  if (!communicator.isApplicationRunning()) {
    VLTLog(1, "[VLT Application] no update as app not launched");
    return;
  }
  VLTLog(1, "[VLT Application] update");
  updateCurrentiPhotoPicture(nullptr);
}

void VaultshotServiceAppDelegate::updateCurrentiPhotoPicture(QObject* sender) {
  // Does nothing until _showMainWindow has made the controller.
  if (_mainWindowController) _mainWindowController->updateCurrentiPhotoPicture(sender);
}

void VaultshotServiceAppDelegate::orderAboutPanel() {
  // Parented to the main window when there is one; the panel lives on the stack for the length of
  // the modal run.
  VLTAboutPanel panel(_mainWindowController ? &_mainWindowController->window() : nullptr);
  _services.modals.runModalForWindow(panel);
}

// The browser first; where none opens, the help's own window.
void VaultshotServiceAppDelegate::doShowFirstHelp() {
  if (VLTOpenHelpAnchor(kVLTHelpFirstUseAnchor)) return;
  const QUrl page = VLTHelpURLForAnchor(kVLTHelpFirstUseAnchor);
  // When the browser fails and no URL is given for the anchor, nothing is shown.
  if (page.isEmpty()) return;
  // The viewer is made once and reused, so later requests show the page in the same window.
  if (!_helpViewer) _helpViewer = std::make_unique<VLTHelpViewer>();
  _helpViewer->showPage(page);
}

void VaultshotServiceAppDelegate::doShowPreferencePane() {
  // Made on first use and kept, so a second request raises the same window.
  if (!_prefController) _prefController = std::make_unique<VLTPreferencesController>(_services.window.defaults);
  _prefController->showWindow();
}

void VaultshotServiceAppDelegate::doShowLogPanel(int senderTag) {
  if (_mainWindowController) _mainWindowController->doShowLogPanel(senderTag);
}

void VaultshotServiceAppDelegate::doShowiPhotoPanel(int senderTag) {
  if (_mainWindowController) _mainWindowController->doShowiPhotoPanel(senderTag);
}

void VaultshotServiceAppDelegate::doClearLog() {
  if (_mainWindowController) _mainWindowController->doClearLog();
}

// Access keys on every menu and item, and the standard shortcuts, as on any desktop.
void VaultshotServiceAppDelegate::_buildMenus(QMenuBar& menuBar) {
  QMenu* application = menuBar.addMenu(tr("&Vaultshot"));
  application->addAction(tr("&About Vaultshot"), this, &VaultshotServiceAppDelegate::orderAboutPanel);
  application->addAction(tr("&Preferences…"), QKeySequence::Preferences, this,
                         &VaultshotServiceAppDelegate::doShowPreferencePane);
  application->addSeparator();
  // Quit closes the top-level windows in turn and stops at the first one that refuses its close
  // event.
  application->addAction(tr("&Quit Vaultshot"), QKeySequence::Quit, qApp, &QApplication::closeAllWindows);

  QMenu* edit = menuBar.addMenu(tr("&Edit"));
  edit->addAction(tr("&Clear History…"), this, &VaultshotServiceAppDelegate::doClearLog);

  QMenu* view = menuBar.addMenu(tr("V&iew"));
  // The shortcut strings go through tr, so a translation may change them.
  view->addAction(tr("i&Photo"), QKeySequence(tr("Ctrl+1")), this,
                  [this] { doShowiPhotoPanel(kVLTiPhotoToolbarItemTag); });
  view->addAction(tr("&History"), QKeySequence(tr("Ctrl+2")), this,
                  [this] { doShowLogPanel(kVLTLogToolbarItemTag); });

  // What the window's command button does for the library's selection (encrypt or decrypt),
  // and only when the button may be pressed.
  QMenu* photos = menuBar.addMenu(tr("&Photos"));
  photos->addAction(tr("&Encrypt or Decrypt Selection…"), QKeySequence(tr("Ctrl+E")), this, [this] {
    // The button is checked each time the action triggers, not when the menu is built, so the
    // action follows the button's current state.
    if (_mainWindowController && _mainWindowController->form().iPhotoDoEncryptDecrypt->isEnabled())
      _mainWindowController->doEncryptDecryptiPhotoSelection();
  });

  QMenu* help = menuBar.addMenu(tr("&Help"));
  help->addAction(tr("Vaultshot &Help"), QKeySequence::HelpContents, this,
                  &VaultshotServiceAppDelegate::doShowFirstHelp);
}
