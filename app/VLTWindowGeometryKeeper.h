// Keeps a window's size and place between runs, in the user defaults: saved whenever the window
// is closed or hidden, given back when the keeper is made.
#pragma once

#include <QObject>
#include <QString>

class QWidget;
class VLTUserDefaults;

inline const QString kVLTDefaultsMainWindowGeometry = QStringLiteral("vltMainWindowGeometry");

class VLTWindowGeometryKeeper : public QObject {
 public:
  VLTWindowGeometryKeeper(QWidget& window, VLTUserDefaults& defaults, QString key);

  void save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& _window;
  VLTUserDefaults& _defaults;
  QString _key;
};
