// A text field that is a link: a click anywhere in it opens its own text as an address with the
// desktop's URL handler, and the click goes no further.
#pragma once

#include <QLabel>

class VLTTextCField : public QLabel {
  Q_OBJECT

 public:
  explicit VLTTextCField(QWidget* parent = nullptr);
  // Shows the address underlined and blue, as a link to itself.
  void setLinkAddress(const QString& address);
  QString address() const { return _address; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString _address;
};
