#include "VLTMainWindowPanes.h"

#include "VLTHistoryTableModel.h"
#include "VLTLaunchServices.h"
#include "VLTLogManager.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTMainWindowController.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QSettings>
#include <QStyle>

QIcon VLTiPhotoApplicationIcon() {
  const QIcon generic = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
  const auto application = VLTFindApplicationForBundleIdentifier(kVLTiPhotoBundleIdentifier);
  if (!application) return generic;
  QSettings entry(application->desktopEntryPath, QSettings::IniFormat);
  const QString iconName = entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
  if (iconName.isEmpty()) return generic;
  if (iconName.startsWith(QLatin1Char('/'))) return QIcon(iconName);
  return QIcon::fromTheme(iconName, generic);
}

VLTMainWindowPanes::VLTMainWindowPanes(QMainWindow& window, Ui::VLTMainWindowController& form, VLTLogManager& history,
                                       std::function<bool()> hasAttachedSheet)
    : QObject(&window),
      _form(form),
      _history(history),
      _hasAttachedSheet(std::move(hasAttachedSheet)),
      _historyModel(new VLTHistoryTableModel(history, this)) {
  _setUpToolbarItems();
  form.logTableView->setModel(_historyModel);
  form.logTableView->horizontalHeader()->setStretchLastSection(true);
  form.logTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  form.logTableView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  form.logTableView->verticalHeader()->hide();
  connect(form.tabView, &QTabWidget::currentChanged, this, &VLTMainWindowPanes::_tabViewDidSelect);
  connect(form.clearLogButton, &QPushButton::clicked, this, &VLTMainWindowPanes::doClearLog);
}

void VLTMainWindowPanes::_setUpToolbarItems() {
  for (QAction* item : {_form.iPhotoToolbarItem, _form.logToolbarItem}) {
    const int tag = item->property("tag").toInt();
    if (tag == kVLTiPhotoToolbarItemTag) item->setIcon(VLTiPhotoApplicationIcon());
    connect(item, &QAction::triggered, this, [this, tag] { selectPaneForTag(tag); });
  }
  _form.logToolbarItem->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

void VLTMainWindowPanes::selectPaneForTag(int tag) {
  // A sheet belongs to the pane it was opened on.
  if (_hasAttachedSheet && _hasAttachedSheet()) return;
  const int index = tag - kVLTPaneTagBase;
  if (index >= 0 && index < _form.tabView->count()) _form.tabView->setCurrentIndex(index);
}

void VLTMainWindowPanes::_tabViewDidSelect(int index) {
  const QWidget* pane = _form.tabView->widget(index);
  if (pane && pane->property("identifier").toString() == kVLTLogPaneIdentifier) _historyModel->reloadData();
}

void VLTMainWindowPanes::doClearLog() {
  _history.clearLog();
  _historyModel->reloadData();
}
