#include "VLTMainBundle.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString& _VLTOverriddenFolder() {
  static QString folder;
  return folder;
}

}  // namespace

void VLTSetResourceFolder(const QString& folder) { _VLTOverriddenFolder() = folder; }

QString VLTResourceFolder() {
  if (!_VLTOverriddenFolder().isEmpty()) return _VLTOverriddenFolder();
  if (const QString fromEnvironment = qEnvironmentVariable("VAULTSHOT_RESOURCES"); !fromEnvironment.isEmpty())
    return fromEnvironment;
  // Installed beside the program in share/vaultshot/resources, else the source tree's.
  if (QCoreApplication::instance()) {
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vaultshot/resources");
    if (QFileInfo(installed).isDir()) return installed;
  }
  return QStringLiteral(VLT_SOURCE_RESOURCES_DIR);
}

QString VLTPathForResource(const QString& name, const QString& type) {
  const QString folder = VLTResourceFolder();
  const QString file = name + QLatin1Char('.') + type;
  const QString kindFolder = type == QStringLiteral("applescript") ? QStringLiteral("/scripts/") : QStringLiteral("/");
  for (const QString& candidate : {folder + kindFolder + file, folder + QLatin1Char('/') + file})
    if (QFileInfo(candidate).isFile()) return candidate;
  return {};
}
