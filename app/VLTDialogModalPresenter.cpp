/*
 * Shows alerts and dialogs as blocking modal runs on the desktop. An alert request becomes a
 * QMessageBox with one or two buttons, and its result is reduced to the default or alternate
 * return code. A dialog is sized and centred on the primary screen before it is executed.
 */
#include "VLTDialogModalPresenter.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

QMessageBox::Icon _VLTIconForStyle(VLTAlertRequest::Style style) {
  switch (style) {
    case VLTAlertRequest::Style::Informational: return QMessageBox::Information;
    case VLTAlertRequest::Style::Warning: return QMessageBox::Warning;
    case VLTAlertRequest::Style::Critical: return QMessageBox::Critical;
  }
  // Reached only for a value outside the enum's named cases.
  return QMessageBox::Warning;
}

void _VLTCenterOnScreen(QWidget& window) {
  // The size is fixed first so that frameGeometry below holds the final size that gets centred.
  window.adjustSize();
  // With no primary screen the window keeps its position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

}  // namespace

int VLTDialogModalPresenter::runAlert(const VLTAlertRequest& request) {
  QMessageBox box(_VLTIconForStyle(request.style), request.messageText, request.messageText);
  box.setInformativeText(request.informativeText);
  QPushButton* defaultButton = box.addButton(request.defaultButton, QMessageBox::AcceptRole);
  // Without an alternate text the box has a single button.
  if (!request.alternateButton.isEmpty()) box.addButton(request.alternateButton, QMessageBox::RejectRole);
  box.setDefaultButton(defaultButton);
  box.exec();
  // Anything but the default button ends as the alternate code, including closing the box with no
  // button clicked; the suppression state is not reported.
  return box.clickedButton() == defaultButton ? kVLTAlertDefaultReturn : kVLTAlertAlternateReturn;
}

int VLTDialogModalPresenter::runModalForWindow(QDialog& window) {
  _VLTCenterOnScreen(window);
  return window.exec();
}
