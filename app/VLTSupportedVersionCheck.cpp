/*
 * Reads the leading number of an installed application's version string and compares it
 * numerically with the row's lowest tested version.
 */
#include "VLTSupportedVersionCheck.h"

#include "VLTLaunchServices.h"

#include <QRegularExpression>

float VLTLeadingVersionNumber(const QString& version) {
  // An optional sign, then digits with an optional fraction, or a fraction alone: " .5b" gives
  // 0.5, and "v8" does not match and so gives 0.
  static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
  const auto match = leadingNumber.match(version);
  return match.hasMatch() ? static_cast<float>(match.captured(1).toDouble()) : 0.0f;
}

VLTVersionCheckOutcome VLTCheckSupportedVersion(const VLTSupportedVersion& row) {
  const auto application = VLTFindApplicationForBundleIdentifier(row.bundleIdentifier);
  if (!application || application->version.isEmpty()) return {};
  // The comparison is numeric, not textual: "10.0" passes against 8.0 and "7.9" does not.
  const bool supported = VLTLeadingVersionNumber(application->version) >= static_cast<float>(row.lowestVersion);
  return {supported ? VLTVersionCheckOutcome::Kind::Supported : VLTVersionCheckOutcome::Kind::Unsupported,
          application->version, application->desktopEntryPath};
}
