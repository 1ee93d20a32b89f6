#include "VLTFolders.h"

#include "VLTFolderPaths.h"

#include <QFile>

// The rules live in VLTFolderPaths, shared with the layers that do without Qt.
QString VLTApplicationSupportFolder() {
  return QFile::decodeName(VLTApplicationSupportFolderPath().c_str());
}

QString VLTExpandTilde(const QString& path) {
  const QString home = QFile::decodeName(VLTHomeFolderPath().c_str());
  if (path == QStringLiteral("~")) return home;
  if (path.startsWith(QStringLiteral("~/"))) return home + path.mid(1);
  return path;
}
