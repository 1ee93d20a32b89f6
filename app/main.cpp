// The application: the delegate runs the start-up sequence over the shared communicator,
// defaults and history, then the event loop runs until the last window closes.
#include "VLTCoreDumps.h"
#include "VLTDialogModalPresenter.h"
#include "VLTLogManager.h"
#include "VLTMessageBoxAlertPresenter.h"
#include "VLTPhotoTransaction.h"
#include "VLTUserDefaults.h"
#include "VLTiPhotoCommunicator.h"
#include "VaultshotServiceAppDelegate.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
  VLTTurnOffCoreDumps();  // before any password is typed
  // Working folders a killed run left in the temporary folder (those in a library go when its
  // photos are next processed).
  VLTPhotoTransaction::removeLeftoversFor({});
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vaultshot"));
  QApplication::setApplicationVersion(QStringLiteral("1.0"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vaultshot.png")));
  VLTMessageBoxAlertPresenter alerts;
  VLTDialogModalPresenter modals;
  VaultshotServiceAppDelegate delegate(
      {{VLTiPhotoCommunicator::sharedCommunicator(), VLTUserDefaults::standardUserDefaults(),
        VLTLogManager::sharedLogger(), alerts, {}, {}},
       modals});
  QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
  if (!delegate.applicationDidFinishLaunching()) return 0;
  QObject::connect(&application, &QGuiApplication::applicationStateChanged, &delegate,
                   [&delegate](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
                   });
  return application.exec();
}
