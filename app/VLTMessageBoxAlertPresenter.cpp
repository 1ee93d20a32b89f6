/*
 * Presents alert requests as window-modal message boxes on a given window and reports which button
 * ended each one. beginSheet returns at once; the answer reaches the didEnd callback when the box
 * finishes, and Qt then deletes the box. VLTWindowHasAttachedSheet counts a visible window-modal
 * dialog among the window's direct children as an attached sheet.
 */
#include "VLTMessageBoxAlertPresenter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon _VLTIconForStyle(VLTAlertRequest::Style style) {
  switch (style) {
    case VLTAlertRequest::Style::Informational: return QMessageBox::Information;
    case VLTAlertRequest::Style::Critical: return QMessageBox::Critical;
    case VLTAlertRequest::Style::Warning: break;
  }
  // Warning, and any value outside the three cases, falls through to the Warning icon.
  return QMessageBox::Warning;
}

}  // namespace

void VLTMessageBoxAlertPresenter::beginSheet(const VLTAlertRequest& request, QWidget& window, DidEnd didEnd) {
  auto* box = new QMessageBox(_VLTIconForStyle(request.style), QCoreApplication::applicationName(),
                              request.messageText, QMessageBox::NoButton, &window);
  box->setInformativeText(request.informativeText);
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* defaultButton = box->addButton(request.defaultButton, QMessageBox::AcceptRole);
  box->setDefaultButton(defaultButton);
  if (!request.alternateButton.isEmpty()) box->addButton(request.alternateButton, QMessageBox::RejectRole);
  if (request.showsSuppressionButton) box->setCheckBox(new QCheckBox(QObject::tr("Do not show this message again"), box));
  // The lambda keeps its own copy of the request, so the caller's request need not outlive the
  // box.
  QObject::connect(box, &QMessageBox::finished, box, [box, defaultButton, request, didEnd](int) {
    VLTAlertResponse response;
    // Any ending other than the default button, including Escape or closing the box, gives the
    // alternate code.
    response.returnCode = box->clickedButton() == defaultButton ? kVLTAlertDefaultReturn : kVLTAlertAlternateReturn;
    response.suppressionButtonOn = box->checkBox() && box->checkBox()->isChecked();
    if (didEnd) didEnd(request, response);
  });
  box->open();
}

bool VLTMessageBoxAlertPresenter::hasAttachedSheet(const QWidget& window) const {
  return VLTWindowHasAttachedSheet(window);
}

bool VLTWindowHasAttachedSheet(const QWidget& window) {
  // Only direct children are searched, which finds the boxes parented to the window above; dialogs
  // deeper in the widget tree are not counted.
  const auto dialogs = window.findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
  for (const QDialog* dialog : dialogs)
    if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return true;
  return false;
}
