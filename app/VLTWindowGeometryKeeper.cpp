/*
 * Restores the window's stored geometry when constructed and saves it again through an event
 * filter. As the window's child, the keeper is deleted with the window.
 */
#include "VLTWindowGeometryKeeper.h"

#include "VLTUserDefaults.h"

#include <QEvent>
#include <QWidget>

VLTWindowGeometryKeeper::VLTWindowGeometryKeeper(QWidget& window, VLTUserDefaults& defaults, QString key)
    : QObject(&window), _window(window), _defaults(defaults), _key(std::move(key)) {
  const QByteArray saved = _defaults.objectForKey(_key).toByteArray();
  // When nothing is stored, for example on first launch, the window keeps Qt's default placement.
  if (!saved.isEmpty()) _window.restoreGeometry(saved);
  _window.installEventFilter(this);
}

void VLTWindowGeometryKeeper::save() { _defaults.setObject(_key, _window.saveGeometry()); }

bool VLTWindowGeometryKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &_window && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) save();
  // The event is passed on, not consumed.
  return QObject::eventFilter(watched, event);
}
