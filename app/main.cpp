// The application: the main window over the shared communicator, defaults and history.
// The start-up checks and the application delegate come later; this brings the window up on
// the library application's current state.
#include "VLTLogManager.h"
#include "VLTMainWindowController.h"
#include "VLTMessageBoxAlertPresenter.h"
#include "VLTStatusBarController.h"
#include "VLTUserDefaults.h"
#include "VLTiPhotoCommunicator.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vaultshot"));
  VLTiPhotoCommunicator& communicator = VLTiPhotoCommunicator::sharedCommunicator();
  VLTUserDefaults& defaults = VLTUserDefaults::standardUserDefaults();
  VLTMessageBoxAlertPresenter alerts;
  VLTMainWindowController controller({communicator, defaults, VLTLogManager::sharedLogger(), alerts, {}, {}});
  communicator.setDelegate(&controller);
  controller.window().show();

  const bool polling = defaults.boolForKey(kVLTDefaultsLivePollerState);
  communicator.setLivePollerState(polling);
  controller.statusBarController().setPoolString(communicator.isApplicationRunning()
                                                     ? VLTPoolStringForCount(communicator.numberOfEncryptedPictures())
                                                     : kVLTPoolStringNotCounted);
  controller.synchronizeLivePollserState();
  if (!polling) controller.updateCurrentiPhotoPicture(nullptr);
  return application.exec();
}
