// Finding and launching applications by bundle identifier, through freedesktop desktop
// entries named "<bundle identifier>.desktop" in the XDG application folders.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct VLTApplicationRecord {
  QString desktopEntryPath;
  QStringList command;  // the Exec line, split, without field codes
  QString version;      // "X-Bundle-Version"; empty when the entry has none
};

// The first entry found in $XDG_DATA_HOME/applications, then in each of $XDG_DATA_DIRS
// (by default /usr/local/share:/usr/share); nothing when none names a command.
std::optional<VLTApplicationRecord> VLTFindApplicationForBundleIdentifier(const QString& bundleIdentifier);

// Starts the application in the background, detached from this process; false when it could
// not be started.
bool VLTLaunchApplication(const VLTApplicationRecord& application);

// Compares dotted version strings numerically ("9.6" < "10.0"); negative, zero or positive.
int VLTCompareVersions(const QString& left, const QString& right);
