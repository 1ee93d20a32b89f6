// The application: the delegate runs the start-up sequence over the shared communicator,
// defaults and history, then the event loop runs until the last window closes.
#include "VLTApplicationCommandLine.h"
#include "VLTCoreDumps.h"
#include "VLTDialogModalPresenter.h"
#include "VLTLogManager.h"
#include "VLTMessageBoxAlertPresenter.h"
#include "VLTPhotoTransaction.h"
#include "VLTResourceCheck.h"
#include "VLTUserDefaults.h"
#include "VLTiPhotoCommunicator.h"
#include "VaultshotServiceAppDelegate.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>

int main(int argc, char** argv) {
  const VLTApplicationRequest request = VLTApplicationRequestOf(argc, argv);
  if (request == VLTApplicationRequest::Help || request == VLTApplicationRequest::Version) {
    std::fputs(request == VLTApplicationRequest::Help ? VLTApplicationUsageText() : VLTApplicationVersionText(),
               stdout);
    return 0;
  }
  if (request == VLTApplicationRequest::CheckResources) {
    // A check shows no window, so it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return VLTCheckResources(stdout) ? 0 : 1;
  }
  VLTTurnOffCoreDumps();  // before any password is typed
  // Working folders a killed run left in the temporary folder (those in a library go when its
  // photos are next processed).
  VLTPhotoTransaction::removeLeftoversFor({});
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vaultshot"));
  QApplication::setApplicationVersion(QStringLiteral(VLT_VERSION));
  // Ties the windows to the installed desktop entry (its name and icon in the task bar).
  QGuiApplication::setDesktopFileName(QStringLiteral(VLT_APP_ID));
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
