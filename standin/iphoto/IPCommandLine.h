// The command line:
//   iphoto-standin [--library PATH]            open (or create) the library and show the window
//   iphoto-standin --library PATH --import FILE...   import the files, then exit
//   iphoto-standin --create-sample PATH        make a sample library, then exit
//   iphoto-standin --help | --version          print, then exit (no display needed)
// Exit status: 0 done, 1 some files not imported, 2 the library cannot be opened or made,
// 3 no session bus or the application already runs on it, 64 bad usage.
#pragma once

#include <QStringList>
#include <optional>

struct IPCommandLine {
  QString libraryPath;  // empty: the default library
  QStringList importFiles;
  QString samplePath;
  bool help = false;
  bool version = false;
  bool isBatch() const { return !importFiles.isEmpty() || !samplePath.isEmpty(); }
};

// Parses the arguments after the program name; nullopt with a message on bad usage.
std::optional<IPCommandLine> IPParseCommandLine(const QStringList& arguments, QString* error);

QString IPDefaultLibraryPath();
// The text --help prints; the manual page is made from it too.
QString IPUsage();
QString IPVersionText();
