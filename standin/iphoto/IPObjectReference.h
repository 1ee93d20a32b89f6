// A scripting object named by its class and id, as it crosses the bus in the selection ("(si)").
#pragma once

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QList>
#include <QMetaType>
#include <QString>

inline const QString kIPPhotoClass = QStringLiteral("IPhotoPhoto");
inline const QString kIPAlbumClass = QStringLiteral("IPhotoAlbum");

struct IPObjectSpecifier {
  QString scriptingClass;
  int id = 0;

  bool isPhoto() const { return scriptingClass == kIPPhotoClass; }
  bool isAlbum() const { return scriptingClass == kIPAlbumClass; }
  friend bool operator==(const IPObjectSpecifier&, const IPObjectSpecifier&) = default;
};
using IPObjectSpecifierList = QList<IPObjectSpecifier>;

inline QDBusArgument& operator<<(QDBusArgument& argument, const IPObjectSpecifier& object) {
  argument.beginStructure();
  argument << object.scriptingClass << object.id;
  argument.endStructure();
  return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, IPObjectSpecifier& object) {
  argument.beginStructure();
  argument >> object.scriptingClass >> object.id;
  argument.endStructure();
  return argument;
}

Q_DECLARE_METATYPE(IPObjectSpecifier)
Q_DECLARE_METATYPE(IPObjectSpecifierList)

// Call once before the first bus call that carries a selection.
inline void IPRegisterObjectSpecifierTypes() {
  qDBusRegisterMetaType<IPObjectSpecifier>();
  qDBusRegisterMetaType<IPObjectSpecifierList>();
}
