/*
 * Connects the main window's buttons to the photo library communicator and runs encryption or
 * decryption. A click reads the operation from the button's "tag" property and checks the keyword
 * before encrypting. It then opens the password sheet, and when the sheet ends it runs the
 * operation between two short event-loop pauses. The result decides between an error alert and a
 * relaunch warning, and the encrypted count and the preview are refreshed either way.
 * _passwordSheet is non-null from the click until the sheet's end handler returns, and that is the
 * guard that keeps a second run from starting.
 */
#include "VLTMainWindowCommands.h"

#include "VLTWorkflowErrors.h"

#include "VLTAlertPresenter.h"
#include "VLTStatusBarController.h"
#include "VLTUI.h"
#include "VLTUserDefaults.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTMainWindowController.h"

#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

namespace {

// The sheet may still be inside its own signal when it is let go: delete it later.
void _VLTDeleteSheetLater(VLTPasswordWindowController* sheet) {
  if (sheet) sheet->deleteLater();
}

}  // namespace

// Blocks the caller for the given time while still processing events, so pending repaints such as
// status-bar text appear; the timer quits the nested loop.
void VLTRunEventLoopFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

VLTMainWindowCommands::VLTMainWindowCommands(QMainWindow& window, Ui::VLTMainWindowController& form,
                                             const VLTMainWindowServices& services, VLTStatusBarController& statusBar,
                                             std::function<void(QObject*)> updatePreview)
    : QObject(&window),
      _window(window),
      _form(form),
      _services(services),
      _statusBar(statusBar),
      _updatePreview(std::move(updatePreview)),
      _passwordSheet(nullptr, _VLTDeleteSheetLater) {
  connect(form.iPhotoDoEncryptDecrypt, &QPushButton::clicked, this,
          &VLTMainWindowCommands::doEncryptDecryptiPhotoSelection);
  connect(form.iPhotoLaunchStateChange, &QPushButton::clicked, this, &VLTMainWindowCommands::doRelaunchOrLaunchiPhoto);
  connect(form.iPhotoQuitButton, &QPushButton::clicked, this, &VLTMainWindowCommands::doQuitiPhoto);
  // The checkbox's checked state is passed straight on as the poller's new state.
  connect(form.iPhotoPollButton, &QCheckBox::clicked, this, &VLTMainWindowCommands::setLivePollingState);
}

VLTMainWindowCommands::~VLTMainWindowCommands() = default;

void VLTMainWindowCommands::doEncryptDecryptiPhotoSelection() {
  // The window takes clicks during a run's pauses: one command at a time.
  if (_passwordSheet) return;
  // Any tag other than the two operations makes the click do nothing.
  const int tag = _form.iPhotoDoEncryptDecrypt->property("tag").toInt();
  if (tag != kVLTOperationEncrypt && tag != kVLTOperationDecrypt) return;
  // Said before the password is typed, not after (the workflow keeps its own check).
  if (tag == kVLTOperationEncrypt && _services.communicator.isApplicationRunning() &&
      _services.communicator._iPhotoCheckPresenceOfVLTKeyword() != 0) {
    const VLTWorkflowErrorKind missing = VLTWorkflowErrorKind::keywordMissing;
    _beginErrorAlert(VLTWorkflowErrorStatus(missing), VLTMakeWorkflowError(missing));
    return;
  }
  _passwordSheet.reset(new VLTPasswordWindowController());
  if (tag == kVLTOperationEncrypt) {
    _passwordSheet->setVerifyVisible(true);  // a mistyped password would lock the photos
    _passwordSheet->setHintStatus(true);
    _passwordSheet->setHintVisible(true);
  } else {
    _passwordSheet->setHintVisible(false);  // no hint when decrypting
  }
  // Stored on the sheet so that _didEndVLTPassword can read the operation back from it.
  _passwordSheet->setVltOperation(static_cast<VLTOperation>(tag));
  // Returns at once; the callback runs when the sheet ends and receives that sheet.
  _passwordSheet->presentAsModalRelativeToWindow(
      &_window, [this](VLTPasswordWindowController& sheet) { _didEndVLTPassword(sheet); });
}

void VLTMainWindowCommands::_didEndVLTPassword(VLTPasswordWindowController& sheet) {
  // Whatever happens below, the sheet is done with once this returns.
  struct Disposal {
    VLTMainWindowCommands& commands;
    // Runs on every return path below, including the two early ones, so _passwordSheet is always
    // cleared and the next click is accepted.
    ~Disposal() { commands._disposeOfPasswordSheet(); }
  } disposal{*this};

  // A sheet that ended with status 0 runs nothing.
  if (sheet.status() == 0) return;
  const VLTSecret password = sheet.takePassword();
  // An empty password runs nothing, and no alert is shown.
  if (password.empty()) return;

  VLTError error;
  const std::int32_t status = _runOperation(sheet.vltOperation(), password, sheet.hint(), &error);
  // The relaunch warning appears only after success, only when the communicator needs a relaunch,
  // and only while the defaults key is false; _alertDidEnd sets that key true once the box is
  // ticked.
  if (status != 0) {
    _beginErrorAlert(status, error);
  } else if (_services.communicator.needsRelaunchForUpdate() &&
             !_services.defaults.boolForKey(kVLTDefaultsShowUpdateDialog)) {
    _beginRelaunchWarning();
  }
  // The alerts do not block: the count and the preview are refreshed beside them.
  _statusBar.setPoolString(VLTPoolStringForCount(_services.communicator.numberOfEncryptedPictures()));
  if (_updatePreview) _updatePreview(nullptr);
}

std::int32_t VLTMainWindowCommands::_runOperation(VLTOperation operation, const VLTSecret& password,
                                                  const QString& hint, VLTError* error) {
  const bool encrypting = operation == kVLTOperationEncrypt;
  // Any other operation returns 0 without touching the status bar.
  if (!encrypting && operation != kVLTOperationDecrypt) return 0;
  _statusBar.setActing(true);
  _statusBar.setStatusString(encrypting ? tr("Encrypting picture...") : tr("Decrypting picture..."));
  // The pause lets the status text paint before the blocking work starts.
  VLTRunEventLoopFor(kVLTStatusPauseMs);
  VLTiPhotoCommunicator& communicator = _services.communicator;
  const VLTSelectionWorkflows& workflows = _services.workflows;
  std::int32_t status = 0;
  // A workflow set in the services is used in preference to the communicator; an empty one falls
  // back to the communicator's own method.
  if (encrypting)
    status = workflows.encrypt ? workflows.encrypt(password, hint, error)
                               : communicator.doEncryptCurrentSelectionWithPassword(password, hint, error);
  else
    status = workflows.decrypt ? workflows.decrypt(password, error)
                               : communicator.doDecryptCurrentSelectionWithPassword(password, error);
  _statusBar.setStatusString(QString());
  _statusBar.setActing(false);
  // A second pause lets the cleared status paint before any alert follows.
  VLTRunEventLoopFor(kVLTStatusPauseMs);
  return status;
}

void VLTMainWindowCommands::_beginErrorAlert(std::int32_t status, const VLTError& error) {
  VLTAlertRequest request;
  request.context = kVLTEncryptErrorContext;
  request.style = VLTAlertRequest::Style::Critical;
  // A failure that came without its texts still gets an alert that says something.
  request.messageText = error.localizedDescription.isEmpty()
                            ? tr("The operation could not be completed (error %1).").arg(status)
                            : error.localizedDescription;
  request.informativeText = error.localizedRecoverySuggestion;
  request.defaultButton = tr("OK");
  // The context lets _alertDidEnd tell this alert from the relaunch warning; for this one it does
  // nothing.
  _services.alerts.beginSheet(request, _window,
                              [this](const VLTAlertRequest& ended, const VLTAlertResponse& response) {
                                _alertDidEnd(ended, response);
                              });
}

void VLTMainWindowCommands::_beginRelaunchWarning() {
  VLTAlertRequest request;
  request.context = kVLTRelaunchWarningContext;
  request.style = VLTAlertRequest::Style::Warning;
  request.messageText = tr("Preview Update are pending!");
  request.informativeText = tr("iPhoto may have to be relaunched to show updated preview");
  request.defaultButton = tr("OK");
  // The box is what _alertDidEnd reads to record the suppression.
  request.showsSuppressionButton = true;
  _services.alerts.beginSheet(request, _window,
                              [this](const VLTAlertRequest& ended, const VLTAlertResponse& response) {
                                _alertDidEnd(ended, response);
                              });
}

void VLTMainWindowCommands::_alertDidEnd(const VLTAlertRequest& request, const VLTAlertResponse& response) {
  // Whichever button ended it, a ticked box suppresses the warning from now on.
  if (request.context == kVLTRelaunchWarningContext && response.suppressionButtonOn)
    _services.defaults.setObject(kVLTDefaultsShowUpdateDialog, true);
}

// Releasing the pointer goes through the deleter, so the sheet is deleted later by the event loop.
void VLTMainWindowCommands::_disposeOfPasswordSheet() { _passwordSheet.reset(); }

void VLTMainWindowCommands::doRelaunchOrLaunchiPhoto() {
  // A running application is relaunched and one that is not running is launched.
  if (_services.communicator.isApplicationRunning())
    _services.communicator.relaunchApplication();
  else
    _services.communicator.launchApplication();
}

void VLTMainWindowCommands::doQuitiPhoto() { _services.communicator.quitApplication(); }

void VLTMainWindowCommands::setLivePollingState(bool on) { _services.communicator.setLivePollerState(on); }

void VLTMainWindowCommands::synchronizeLivePollserState() {
  // setChecked does not emit clicked, so syncing the box does not call setLivePollingState back.
  _form.iPhotoPollButton->setChecked(_services.communicator.livePollerState());
}
