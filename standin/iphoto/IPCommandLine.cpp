/*
 * Parses the command line into IPCommandLine, refuses combinations that make no sense, and
 * supplies the usage text, version text and default library location.
 */
#include "IPCommandLine.h"

#include <QDir>
#include <QStandardPaths>

QString IPUsage() {
  return QStringLiteral(
      "Usage: iphoto-standin [--library PATH]\n"
      "  or:  iphoto-standin --library PATH --import FILE...\n"
      "  or:  iphoto-standin --create-sample PATH\n"
      "  or:  iphoto-standin --help | --version\n"
      "\n"
      "A small photo library application: browse, select, tag, put in albums and import the\n"
      "photos of one library, whose scripting interface it serves on the D-Bus session bus as\n"
      "\"com.apple.iPhoto\". Vaultshot works on the photos selected in it.\n"
      "\n"
      "Options:\n"
      "  --library PATH        the library to open or create (default: the Pictures folder);\n"
      "                        PATH is the folder \"iPhoto Library\" or the folder that holds it\n"
      "  --import FILE...      import the files into the library given by --library, then exit\n"
      "  --create-sample PATH  make a sample library of a few photos in PATH, then exit\n"
      "  -h, --help            show this text\n"
      "  --version             show the version\n"
      "\n"
      "Exit status: 0 done, 1 some files not imported, 2 the library cannot be opened or made,\n"
      "3 no session bus or the application already runs on it, 64 bad usage.\n");
}

// VLT_VERSION is joined by literal concatenation, so it has to expand to a string literal.
QString IPVersionText() { return QStringLiteral("iphoto-standin " VLT_VERSION "\n"); }

QString IPDefaultLibraryPath() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // When Qt knows no Pictures location, the answer is a "Pictures" folder in the home folder.
  return pictures.isEmpty() ? QDir::home().filePath(QStringLiteral("Pictures")) : pictures;
}

std::optional<IPCommandLine> IPParseCommandLine(const QStringList& arguments, QString* error) {
  IPCommandLine commandLine;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // A value is any next argument not starting with "--"; "--library --import" leaves --library
    // without a value, and it is refused as unexpected. --help and --version return at once, so
    // later arguments are never checked.
    const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].startsWith("--");
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      commandLine.help = true;
      return commandLine;
    } else if (argument == QLatin1String("--version")) {
      commandLine.version = true;
      return commandLine;
    } else if (argument == QLatin1String("--library") && hasValue) {
      commandLine.libraryPath = arguments[++i];
    } else if (argument == QLatin1String("--create-sample") && hasValue) {
      commandLine.samplePath = arguments[++i];
    } else if (argument == QLatin1String("--import") && hasValue) {
      // --import takes every argument up to the next "--" option: "--import a.jpg b.png --library
      // L" collects two files. A repeated --library or --create-sample overwrites the earlier
      // value.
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
  // A sample library is made alone, without a library to open or files to import.
  if (!commandLine.samplePath.isEmpty() &&
      (!commandLine.libraryPath.isEmpty() || !commandLine.importFiles.isEmpty())) {
    *error = QStringLiteral("--create-sample goes alone");
    return std::nullopt;
  }
  return commandLine;
}
