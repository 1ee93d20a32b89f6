/*
 * Sets up the main window's toolbar items, tab widget and history table. Triggering a toolbar
 * action reads its "tag" property and selects the tab at tag minus kVLTPaneTagBase, unless a sheet
 * is attached. Switching to the tab whose "identifier" property matches the log pane reloads the
 * history model. The clear button asks through the alert presenter before it empties the history
 * and reloads the table.
 */
#include "VLTMainWindowPanes.h"

#include "VLTAlertPresenter.h"
#include "VLTHistoryTableModel.h"
#include "VLTLaunchServices.h"
#include "VLTLogManager.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTMainWindowController.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QSettings>
#include <QStyle>

// Looks up the desktop entry of the application found for the library's bundle identifier. With no
// application or no Icon key, the generic desktop icon is returned. An absolute Icon value is
// loaded as a file, and any other name is looked up in the icon theme, with the generic icon as
// fallback.
QIcon VLTiPhotoApplicationIcon() {
  const QIcon generic = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
  const auto application = VLTFindApplicationForBundleIdentifier(kVLTiPhotoBundleIdentifier);
  if (!application) return generic;
  // Read as an INI file, the entry's "[Desktop Entry]" group shows up as the "Desktop Entry/" key
  // prefix.
  QSettings entry(application->desktopEntryPath, QSettings::IniFormat);
  const QString iconName = entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
  if (iconName.isEmpty()) return generic;
  if (iconName.startsWith(QLatin1Char('/'))) return QIcon(iconName);
  return QIcon::fromTheme(iconName, generic);
}

// Parented to the window, so Qt deletes this object with the window.
VLTMainWindowPanes::VLTMainWindowPanes(QMainWindow& window, Ui::VLTMainWindowController& form, VLTLogManager& history,
                                       VLTAlertPresenter& alerts, std::function<bool()> hasAttachedSheet)
    : QObject(&window),
      _window(window),
      _form(form),
      _history(history),
      _alerts(alerts),
      _hasAttachedSheet(std::move(hasAttachedSheet)),
      _historyModel(new VLTHistoryTableModel(history, this)) {
  _setUpToolbarItems();
  form.logTableView->setModel(_historyModel);
  form.logTableView->horizontalHeader()->setStretchLastSection(true);
  // Columns 0 and 1 fit their contents and the last column takes the remaining width.
  form.logTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  form.logTableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  form.logTableView->verticalHeader()->hide();
  connect(form.tabView, &QTabWidget::currentChanged, this, &VLTMainWindowPanes::_tabViewDidSelect);
  connect(form.clearLogButton, &QPushButton::clicked, this, &VLTMainWindowPanes::doClearLog);
}

void VLTMainWindowPanes::_setUpToolbarItems() {
  for (QAction* item : {_form.iPhotoToolbarItem, _form.logToolbarItem}) {
    // A missing "tag" property reads as 0, which matches no pane.
    const int tag = item->property("tag").toInt();
    if (tag == kVLTiPhotoToolbarItemTag) item->setIcon(VLTiPhotoApplicationIcon());
    connect(item, &QAction::triggered, this, [this, tag] { selectPaneForTag(tag); });
  }
  // Runs after the loop, so the log item's icon is always the detailed-view icon.
  _form.logToolbarItem->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

void VLTMainWindowPanes::selectPaneForTag(int tag) {
  // A sheet belongs to the pane it was opened on.
  if (_hasAttachedSheet && _hasAttachedSheet()) return;
  // For example, tag 1001 gives index 1. Tags below 1000 or past the last tab are ignored.
  const int index = tag - kVLTPaneTagBase;
  if (index >= 0 && index < _form.tabView->count()) _form.tabView->setCurrentIndex(index);
}

void VLTMainWindowPanes::_tabViewDidSelect(int index) {
  const QWidget* pane = _form.tabView->widget(index);
  // Only the log pane reloads, so the table shows the history as it stands when the user switches
  // to it.
  if (pane && pane->property("identifier").toString() == kVLTLogPaneIdentifier) _historyModel->reloadData();
}

// The history is the only list of which photos were hidden: it goes only when the user says so.
void VLTMainWindowPanes::doClearLog() {
  if (_hasAttachedSheet && _hasAttachedSheet()) return;
  VLTAlertRequest request;
  request.context = QStringLiteral("ClearHistory");
  request.style = VLTAlertRequest::Style::Warning;
  request.messageText = tr("Clear the whole history?");
  request.informativeText =
      tr("The list of photos encrypted and decrypted goes for good. The photos and their backup copies stay as they are.");
  request.defaultButton = tr("Clear History");
  request.alternateButton = tr("Cancel");
  _alerts.beginSheet(request, _window, [this](const VLTAlertRequest&, const VLTAlertResponse& response) {
    // Only the default "Clear History" button clears; any other return code leaves the history
    // untouched.
    if (response.returnCode != kVLTAlertDefaultReturn) return;
    _history.clearLog();
    _historyModel->reloadData();
  });
}
