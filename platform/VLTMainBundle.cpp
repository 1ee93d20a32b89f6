#include "VLTMainBundle.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& _VLTOverriddenFolder() {
  static QString folder;
  return folder;
}

// The program's own folder, from the kernel rather than argv[0] or the working folder, so a
// program started through a link or from anywhere finds the same files. No path of the
// source or build tree is ever compiled in: an installed program must not read from there.
QString _VLTFolderBesideProgram() {
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (program.isEmpty()) return {};
  return QDir::cleanPath(QFileInfo(program).path() + QLatin1Char('/') +
                         QStringLiteral(VLT_RESOURCES_FROM_PROGRAM));
}

}  // namespace

void VLTSetResourceFolder(const QString& folder) { _VLTOverriddenFolder() = folder; }

QString VLTResourceFolder() {
  if (!_VLTOverriddenFolder().isEmpty()) return _VLTOverriddenFolder();
  if (const QString fromEnvironment = qEnvironmentVariable("VAULTSHOT_RESOURCES"); !fromEnvironment.isEmpty())
    return fromEnvironment;
  return _VLTFolderBesideProgram();
}

QString VLTPathForResource(const QString& name, const QString& type) {
  const QString folder = VLTResourceFolder();
  if (folder.isEmpty()) return {};
  const QString file = name + QLatin1Char('.') + type;
  const QString kindFolder = type == QStringLiteral("applescript") ? QStringLiteral("/scripts/") : QStringLiteral("/");
  for (const QString& candidate : {folder + kindFolder + file, folder + QLatin1Char('/') + file})
    if (QFileInfo(candidate).isFile()) return candidate;
  return {};
}
