/*
 * Tracks running applications through the D-Bus session bus: an application is any owned
 * well-known name, the bus itself and unique connection names excluded. Queries ask the bus each
 * time. Launch and termination signals come from the bus's NameOwnerChanged broadcast, subscribed
 * once when the single shared instance is built.
 */
#include "VLTWorkspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace {

// Unique connection names (":1.42") are connections, not applications; the bus names itself.
bool _VLTIsApplicationName(const QString& name) {
  return !name.startsWith(QLatin1Char(':')) && name != QStringLiteral("org.freedesktop.DBus");
}

}  // namespace

VLTWorkspace& VLTWorkspace::sharedWorkspace() {
  static VLTWorkspace* workspace = new VLTWorkspace();  // never destroyed
  return *workspace;
}

VLTWorkspace::VLTWorkspace() {
  // The subscription is made once, in the constructor; since only sharedWorkspace builds an
  // instance, each change is reported once.
  QDBusConnection::sessionBus().connect(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
      SLOT(_nameOwnerChanged(QString, QString, QString)));
}

QStringList VLTWorkspace::launchedApplications() const {
  const auto* bus = QDBusConnection::sessionBus().interface();
  // Without a session bus connection the answer is an empty list, not an error.
  if (!bus) return {};
  const QDBusReply<QStringList> names = bus->registeredServiceNames();
  QStringList applications;
  if (names.isValid())
    for (const auto& name : names.value())
      if (_VLTIsApplicationName(name)) applications.append(name);
  return applications;
}

bool VLTWorkspace::isApplicationRunning(const QString& bundleIdentifier) const {
  // An unowned name makes serviceOwner fail, which processIdentifierOf turns into an empty string.
  return !processIdentifierOf(bundleIdentifier).isEmpty();
}

QString VLTWorkspace::processIdentifierOf(const QString& bundleIdentifier) const {
  const auto* bus = QDBusConnection::sessionBus().interface();
  if (!bus) return {};
  const QDBusReply<QString> owner = bus->serviceOwner(bundleIdentifier);
  return owner.isValid() ? owner.value() : QString();
}

void VLTWorkspace::_nameOwnerChanged(const QString& name, const QString& oldOwner,
                                     const QString& newOwner) {
  if (!_VLTIsApplicationName(name)) return;
  // A handover, with both owners non-empty, emits a termination and then a launch, in that order.
  if (!oldOwner.isEmpty()) emit didTerminateApplication(name);
  if (!newOwner.isEmpty()) emit didLaunchApplication(name, newOwner);
}
