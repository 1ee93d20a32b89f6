// The main window's toolbar and tabs: the toolbar items select the panes (an item's tag minus
// 1000 is the tab index), never while a sheet is attached; selecting the history pane
// reloads its table, whose clear command empties the history once the user has agreed.
#pragma once

#include <QObject>
#include <functional>

namespace Ui {
class VLTMainWindowController;
}
class QMainWindow;
class VLTAlertPresenter;
class VLTHistoryTableModel;
class VLTLogManager;

inline constexpr int kVLTPaneTagBase = 1000;
inline constexpr int kVLTiPhotoToolbarItemTag = 1000;
inline const QString kVLTLogPaneIdentifier = QStringLiteral("vlt.log");

class VLTMainWindowPanes : public QObject {
  Q_OBJECT

 public:
  // `hasAttachedSheet` tells whether a sheet is on the window right now.
  VLTMainWindowPanes(QMainWindow& window, Ui::VLTMainWindowController& form, VLTLogManager& history,
                     VLTAlertPresenter& alerts, std::function<bool()> hasAttachedSheet);

  void selectPaneForTag(int tag);
  void doClearLog();
  VLTHistoryTableModel& historyModel() { return *_historyModel; }

 private:
  void _tabViewDidSelect(int index);
  void _setUpToolbarItems();

  QMainWindow& _window;
  Ui::VLTMainWindowController& _form;
  VLTLogManager& _history;
  VLTAlertPresenter& _alerts;
  std::function<bool()> _hasAttachedSheet;
  VLTHistoryTableModel* _historyModel;
};

// The library application's icon: the one its desktop entry names, else a generic one.
QIcon VLTiPhotoApplicationIcon();
