#include "VLTTextCField.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

VLTTextCField::VLTTextCField(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  // The label's own link handling stays off: the whole field is the link, not only its text.
  setTextInteractionFlags(Qt::NoTextInteraction);
  setCursor(Qt::PointingHandCursor);
}

void VLTTextCField::setLinkAddress(const QString& address) {
  _address = address;
  setText(QStringLiteral("<a href=\"%1\" style=\"color: blue; text-decoration: underline;\">%1</a>")
              .arg(address.toHtmlEscaped()));
}

void VLTTextCField::mousePressEvent(QMouseEvent* event) {
  event->accept();
  QDesktopServices::openUrl(QUrl(_address));
}
