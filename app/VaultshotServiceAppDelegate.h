// The application delegate: the start-up sequence (first-time window, supported-version checks,
// default backup folder, main window, then either the offer to launch the library application
// or the poller's state restored), becoming active, and the menu commands, which it forwards to
// the main window controller. It is the communicator's delegate and passes preview updates on.
#pragma once

#include "VLTCommunicatorDelegate.h"
#include "VLTMainWindowServices.h"
#include "VLTSupportedVersionCheck.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class QMenuBar;
class VLTMainWindowController;
class VLTModalPresenter;
class VLTPreferencesController;
class VLTHelpViewer;

struct VLTApplicationServices {
  VLTMainWindowServices window;
  VLTModalPresenter& modals;
};

class VaultshotServiceAppDelegate : public QObject, public VLTCommunicatorDelegate {
  Q_OBJECT

 public:
  explicit VaultshotServiceAppDelegate(const VLTApplicationServices& services);
  ~VaultshotServiceAppDelegate() override;

  // The start-up sequence; false when the user chose to quit before the main window existed.
  bool applicationDidFinishLaunching();
  void applicationDidBecomeActive();
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  void alertDidEnd(const QString& context, int returnCode);

  void updateCurrentiPhotoPicture(QObject* sender) override;

  // Menu actions.
  void orderAboutPanel();
  void doShowFirstHelp();
  void doShowPreferencePane();
  void doShowLogPanel(int senderTag);
  void doShowiPhotoPanel(int senderTag);
  void doClearLog();

  // Created at start-up; null before, and when start-up was ended by the user.
  VLTMainWindowController* mainWindowController() { return _mainWindowController.get(); }
  VLTPreferencesController* preferencesController() { return _prefController.get(); }
  // The in-window help, once help had no browser to open in.
  VLTHelpViewer* helpViewer() { return _helpViewer.get(); }
  // Bundle identifier to desktop entry, for each application found at a supported version.
  const QMap<QString, QString>& presentApplications() const { return _presentApplications; }

 private:
  void _showFirstTimeWindowOnce();
  bool _doCheckForVersion(const VLTSupportedVersion& row);
  void _writeDefaultBackupCopyPathWhenMissing();
  void _showMainWindow();
  void _restoreLibraryState();
  void _buildMenus(QMenuBar& menuBar);

  VLTApplicationServices _services;
  std::unique_ptr<VLTPreferencesController> _prefController;
  std::unique_ptr<VLTHelpViewer> _helpViewer;
  std::unique_ptr<VLTMainWindowController> _mainWindowController;
  QMap<QString, QString> _presentApplications;
};

inline const QString kVLTStartiPhotoAlertContext = QStringLiteral("startiPhoto");
