// The main window's commands: the encrypt or decrypt command through the password sheet and
// the workflow it runs, the alerts shown afterwards, launching, relaunching and quitting the
// library application, and the live-polling check box.
#pragma once

#include "VLTMainWindowServices.h"
#include "VLTTypes.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class VLTMainWindowController;
}
class QMainWindow;
class VLTPasswordWindowController;
class VLTStatusBarController;
struct VLTAlertRequest;
struct VLTAlertResponse;

inline const QString kVLTEncryptErrorContext = QStringLiteral("EncryptError");
inline const QString kVLTRelaunchWarningContext = QStringLiteral("RelaunchWarning");
// Each run-loop slice around an operation, so the status bar redraws and timers are served.
inline constexpr int kVLTStatusPauseMs = 100;

class VLTMainWindowCommands : public QObject {
  Q_OBJECT

 public:
  VLTMainWindowCommands(QMainWindow& window, Ui::VLTMainWindowController& form, const VLTMainWindowServices& services,
                        VLTStatusBarController& statusBar, std::function<void(QObject*)> updatePreview);
  ~VLTMainWindowCommands() override;

  // Opens the password sheet for the command button's tag (27 encrypt, 28 decrypt).
  void doEncryptDecryptiPhotoSelection();
  // The sheet shown right now, if any.
  VLTPasswordWindowController* passwordSheet() const { return _passwordSheet.get(); }

  void doRelaunchOrLaunchiPhoto();
  void doQuitiPhoto();
  void setLivePollingState(bool on);
  void synchronizeLivePollserState();

 private:
  void _didEndVLTPassword(VLTPasswordWindowController& sheet);
  std::int32_t _runOperation(VLTOperation operation, const VLTSecret& password, const QString& hint, VLTError* error);
  void _beginErrorAlert(std::int32_t status, const VLTError& error);
  void _beginRelaunchWarning();
  void _alertDidEnd(const VLTAlertRequest& request, const VLTAlertResponse& response);
  void _disposeOfPasswordSheet();

  QMainWindow& _window;
  Ui::VLTMainWindowController& _form;
  VLTMainWindowServices _services;
  VLTStatusBarController& _statusBar;
  std::function<void(QObject*)> _updatePreview;
  std::unique_ptr<VLTPasswordWindowController, void (*)(VLTPasswordWindowController*)> _passwordSheet;
};

// Runs the event loop for `milliseconds`, serving whatever arrives in that time.
void VLTRunEventLoopFor(int milliseconds);
