// The running applications and their launch and termination, told by the session bus: an
// application is running while its bundle identifier is an owned name on the bus.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class VLTWorkspace : public QObject {
  Q_OBJECT

 public:
  // The workspace of the session bus (created on first use, lives as long as the process).
  static VLTWorkspace& sharedWorkspace();

  // The bundle identifiers of the running applications: the well-known names on the bus.
  QStringList launchedApplications() const;
  bool isApplicationRunning(const QString& bundleIdentifier) const;
  // The owner's unique bus name, which stands for the process serial number; empty when the
  // application does not run.
  QString processIdentifierOf(const QString& bundleIdentifier) const;

 signals:
  // Any application: `processIdentifier` is the owner's unique bus name.
  void didLaunchApplication(const QString& bundleIdentifier, const QString& processIdentifier);
  void didTerminateApplication(const QString& bundleIdentifier);

 private slots:
  void _nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

 private:
  VLTWorkspace();
};
