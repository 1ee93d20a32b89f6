// The main window: the iPhoto pane (selection preview and commands), the history pane, the
// toolbar that switches between them, and the status bar. Each concern lives in its own part;
// this class builds the window from its form, wires the parts together and answers the
// communicator's calls upwards.
#pragma once

#include "VLTCommunicatorDelegate.h"
#include "VLTMainWindowServices.h"

#include <QObject>
#include <memory>

namespace Ui {
class VLTMainWindowController;
}
class QMainWindow;
class VLTMainWindowCommands;
class VLTMainWindowPanes;
class VLTMainWindowPreview;
class VLTStatusBarController;
class VLTStatusBarView;

class VLTMainWindowController : public QObject, public VLTCommunicatorDelegate {
  Q_OBJECT

 public:
  explicit VLTMainWindowController(const VLTMainWindowServices& services);
  ~VLTMainWindowController() override;

  QMainWindow& window() { return *_window; }
  const Ui::VLTMainWindowController& form() const { return *_form; }
  VLTStatusBarController& statusBarController() { return *_statusBarController; }
  VLTStatusBarView& statusBarView() { return *_statusBarView; }
  VLTMainWindowPreview& preview() { return *_preview; }
  VLTMainWindowCommands& commands() { return *_commands; }
  VLTMainWindowPanes& panes() { return *_panes; }

  void updateCurrentiPhotoPicture(QObject* sender) override;
  void doEncryptDecryptiPhotoSelection();
  void synchronizeLivePollserState();
  void selectPaneForTag(int tag);
  void doShowiPhotoPanel(int senderTag) { selectPaneForTag(senderTag); }
  void doShowLogPanel(int senderTag) { selectPaneForTag(senderTag); }
  void doClearLog();
  // True while a sheet (the password sheet or an alert) is attached to the window.
  bool hasAttachedSheet() const;

 private:
  void _windowDidLoad();

  VLTMainWindowServices _services;
  std::unique_ptr<QMainWindow> _window;
  std::unique_ptr<Ui::VLTMainWindowController> _form;
  std::unique_ptr<VLTStatusBarController> _statusBarController;
  VLTStatusBarView* _statusBarView = nullptr;
  VLTMainWindowPreview* _preview = nullptr;
  VLTMainWindowCommands* _commands = nullptr;
  VLTMainWindowPanes* _panes = nullptr;
};
