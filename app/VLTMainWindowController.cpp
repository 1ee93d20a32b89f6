/*
 * Builds the main window from its generated form and splits the work among parts. The status bar
 * view follows the communicator's workflow progress, the preview draws the library selection, the
 * commands run encrypt and decrypt, and the panes drive the toolbar and tabs. The window, form and
 * status bar controller are owned through unique pointers, while the parts are created with new
 * and kept as plain pointers. The public methods only forward to those parts.
 */
#include "VLTMainWindowController.h"

#include "VLTAlertPresenter.h"
#include "VLTMainWindowCommands.h"
#include "VLTMainWindowPanes.h"
#include "VLTMainWindowPreview.h"
#include "VLTMessageBoxAlertPresenter.h"
#include "VLTRevealInFileManager.h"
#include "VLTStatusBarController.h"
#include "VLTStatusBarView.h"
#include "VLTWindowGeometryKeeper.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTMainWindowController.h"

#include <QMainWindow>

VLTMainWindowController::VLTMainWindowController(const VLTMainWindowServices& services)
    : _services(services),
      _window(std::make_unique<QMainWindow>()),
      _form(std::make_unique<Ui::VLTMainWindowController>()),
      _statusBarController(std::make_unique<VLTStatusBarController>()) {
  // setupUi must run before any part is built, because the panes and the preview read and connect
  // form widgets in their constructors.
  _form->setupUi(_window.get());
  _statusBarView = new VLTStatusBarView(*_statusBarController, *_form->statusBar);
  connect(&_services.communicator, &VLTiPhotoCommunicator::workflowProgress, _statusBarView,
          &VLTStatusBarView::showProgress);
  // An empty reveal service falls back to VLTRevealInFileManager, so the preview always gets a
  // callable.
  auto reveal = _services.reveal ? _services.reveal : [](const QString& path) { VLTRevealInFileManager(path); };
  _preview = new VLTMainWindowPreview(*_form, _services.communicator, *_statusBarController, reveal);
  // The commands redraw the selection through this controller, which hands the sender on to the
  // preview.
  _commands = new VLTMainWindowCommands(*_window, *_form, _services, *_statusBarController,
                                        [this](QObject* sender) { updateCurrentiPhotoPicture(sender); });
  // The panes get a callback rather than a flag, so each check sees the sheets attached at that
  // moment.
  _panes = new VLTMainWindowPanes(*_window, *_form, _services.history, _services.alerts,
                                  [this] { return hasAttachedSheet(); });
  new VLTWindowGeometryKeeper(*_window, _services.defaults, kVLTDefaultsMainWindowGeometry);
  // Runs last, once the preview and commands exist, since it calls into both.
  _windowDidLoad();
}

VLTMainWindowController::~VLTMainWindowController() = default;

void VLTMainWindowController::_windowDidLoad() {
  _preview->windowDidLoad();
  synchronizeLivePollserState();
}

void VLTMainWindowController::updateCurrentiPhotoPicture(QObject* sender) { _preview->updateCurrentiPhotoPicture(sender); }
void VLTMainWindowController::doEncryptDecryptiPhotoSelection() { _commands->doEncryptDecryptiPhotoSelection(); }
void VLTMainWindowController::synchronizeLivePollserState() { _commands->synchronizeLivePollserState(); }
void VLTMainWindowController::selectPaneForTag(int tag) { _panes->selectPaneForTag(tag); }
void VLTMainWindowController::doClearLog() { _panes->doClearLog(); }

bool VLTMainWindowController::hasAttachedSheet() const {
  // Counts the window's own visible window-modal dialogs and also asks the alert presenter, so a
  // presenter that shows its sheets another way still blocks pane switching.
  return VLTWindowHasAttachedSheet(*_window) || _services.alerts.hasAttachedSheet(*_window);
}
