// The check of an installed application's version against the lowest one this program was
// tested with: one procedure, one row per application.
#pragma once

#include <QString>
#include <optional>

struct VLTSupportedVersion {
  QString applicationName;   // "iPhoto"
  QString bundleIdentifier;  // "com.apple.iPhoto"
  double lowestVersion;      // 8.0
};

inline const VLTSupportedVersion kVLTSupportediPhoto{QStringLiteral("iPhoto"), QStringLiteral("com.apple.iPhoto"), 8.0};
inline const VLTSupportedVersion kVLTSupportedAperture{QStringLiteral("Aperture"), QStringLiteral("com.apple.Aperture"),
                                                       2.0};

struct VLTVersionCheckOutcome {
  enum class Kind { NotFound, Supported, Unsupported };
  Kind kind = Kind::NotFound;
  QString version;          // as the application states it
  QString applicationPath;  // its desktop entry
};

// Finds the application and compares its version; an application that is missing or states no
// version is NotFound.
VLTVersionCheckOutcome VLTCheckSupportedVersion(const VLTSupportedVersion& row);

// The leading decimal number of a version string, in single precision ("8.1.2" gives 8.1,
// "abc" gives 0).
float VLTLeadingVersionNumber(const QString& version);
