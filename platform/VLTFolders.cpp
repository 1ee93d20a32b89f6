#include "VLTFolders.h"

#include <QDir>

QString VLTApplicationSupportFolder() {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.startsWith(QLatin1Char('/'))) return data;  // relative values are to be ignored
  return QDir::homePath() + QStringLiteral("/.local/share");
}

QString VLTExpandTilde(const QString& path) {
  if (path == QStringLiteral("~")) return QDir::homePath();
  if (path.startsWith(QStringLiteral("~/"))) return QDir::homePath() + path.mid(1);
  return path;
}
