#include "IPCommandLine.h"

#include <QDir>
#include <QStandardPaths>

QString IPUsage() {
  return QStringLiteral(
      "usage: iphoto-standin [--library PATH]\n"
      "       iphoto-standin --library PATH --import FILE...\n"
      "       iphoto-standin --create-sample PATH\n"
      "PATH is the folder \"iPhoto Library\" or the folder that holds it.\n");
}

QString IPDefaultLibraryPath() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return pictures.isEmpty() ? QDir::home().filePath(QStringLiteral("Pictures")) : pictures;
}

std::optional<IPCommandLine> IPParseCommandLine(const QStringList& arguments, QString* error) {
  IPCommandLine commandLine;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].startsWith("--");
    if (argument == QLatin1String("--library") && hasValue) {
      commandLine.libraryPath = arguments[++i];
    } else if (argument == QLatin1String("--create-sample") && hasValue) {
      commandLine.samplePath = arguments[++i];
    } else if (argument == QLatin1String("--import") && hasValue) {
      while (i + 1 < arguments.size() && !arguments[i + 1].startsWith("--"))
        commandLine.importFiles.append(arguments[++i]);
    } else {
      *error = QStringLiteral("unexpected argument \"%1\"").arg(argument);
      return std::nullopt;
    }
  }
  if (!commandLine.importFiles.isEmpty() && commandLine.libraryPath.isEmpty()) {
    *error = QStringLiteral("--import needs --library");
    return std::nullopt;
  }
  if (!commandLine.samplePath.isEmpty() &&
      (!commandLine.libraryPath.isEmpty() || !commandLine.importFiles.isEmpty())) {
    *error = QStringLiteral("--create-sample goes alone");
    return std::nullopt;
  }
  return commandLine;
}
