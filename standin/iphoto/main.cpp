// The stand-in photo library application: a window over one library, serving the scripting
// interface on the session bus as "com.apple.iPhoto".
#include "IPCommandLine.h"
#include "IPLibrary.h"
#include "IPMainWindow.h"
#include "IPSampleLibrary.h"
#include "IPScriptingAdaptor.h"
#include "IPScriptingService.h"
#include "IPSelection.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <cstdio>

namespace {

// Import returns 1 even when some files went in. Code 2 covers both a library that cannot be
// opened and a sample that cannot be created.
enum ExitCode { kExitOK = 0, kExitImportFailed = 1, kExitNoLibrary = 2, kExitNoBus = 3,
                kExitUsage = 64 };

void _say(const QString& message) {
  std::fprintf(stderr, "iphoto-standin: %s\n", qPrintable(message));
}

// An empty path means the default library, whose folder is created first; the path is taken by
// value because it may be replaced.
std::unique_ptr<IPLibrary> _openLibrary(QString path) {
  if (path.isEmpty()) {
    path = IPDefaultLibraryPath();
    QDir().mkpath(path);  // a first start from the desktop may have no Pictures folder yet
  }
  QString error;
  std::unique_ptr<IPLibrary> library = IPLibrary::openOrCreate(path, &error);
  if (!library) _say(QStringLiteral("cannot open the library: %1").arg(error));
  return library;
}

int _createSample(const QString& path) {
  QString error;
  if (IPCreateSampleLibrary(path, &error)) return kExitOK;
  _say(QStringLiteral("cannot create the sample library: %1").arg(error));
  return kExitNoLibrary;
}

// Import shows no window and makes no bus check, so it does not depend on a session bus.
int _import(const QString& libraryPath, const QStringList& files) {
  const std::unique_ptr<IPLibrary> library = _openLibrary(libraryPath);
  if (!library) return kExitNoLibrary;
  QStringList errors;
  const QList<int> ids = library->importFiles(files, &errors);
  for (const QString& error : errors) _say(error);
  // Compares the ids returned with the files given. Any error makes the exit code 1, even when
  // other files were imported.
  std::fprintf(stdout, "imported %d of %d file(s)\n", int(ids.size()), int(files.size()));
  return errors.isEmpty() ? kExitOK : kExitImportFailed;
}

// Checked before the library is opened, so that a second instance touches nothing.
bool _busIsFree() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    _say(QStringLiteral("no D-Bus session bus: %1").arg(bus.lastError().message()));
    return false;
  }
  // value() waits for the bus daemon's answer before deciding.
  if (bus.interface()->isServiceRegistered(kIPServiceName).value()) {
    _say(QStringLiteral("%1 is already running on this bus").arg(kIPServiceName));
    return false;
  }
  return true;
}

// Claims the bus name last, so that a client that sees it can be served at once.
bool _serve(IPScriptingService& service) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The adaptor takes the service as parent, so it is deleted along with the service. It must
  // exist before registerObject so that its methods are exported.
  new IPScriptingAdaptor(&service);
  if (!bus.registerObject(kIPObjectPath, &service)) {
    _say(QStringLiteral("cannot publish %1 on the bus").arg(kIPObjectPath));
    return false;
  }
  // With these flags, a name that is already held fails at once instead of queuing or taking it
  // over. This also catches a second instance that started after _busIsFree.
  if (bus.interface()->registerService(kIPServiceName, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement)
          .value() != QDBusConnectionInterface::ServiceRegistered) {
    _say(QStringLiteral("%1 is already running on this bus").arg(kIPServiceName));
    return false;
  }
  return true;
}

int _runWindow(QApplication& application, const QString& libraryPath) {
  if (!_busIsFree()) return kExitNoBus;
  const std::unique_ptr<IPLibrary> library = _openLibrary(libraryPath);
  if (!library) return kExitNoLibrary;
  // Runs before _serve, which is the point from which bus calls can arrive.
  IPRegisterObjectSpecifierTypes();
  // Declaration order matters: the selection, window and service all hold the library, so they are
  // destroyed before it in reverse order.
  IPSelection selection(*library);
  IPMainWindow window(*library, selection);
  IPScriptingService service(*library, selection);
  QObject::connect(&service, &IPScriptingService::quitRequested, &application,
                   &QApplication::quit);
  window.show();
  // The window is already shown here, but a failure returns before its event loop ever runs.
  if (!_serve(service)) return kExitNoBus;
  const int result = application.exec();
  // Gives the bus name back before the service, window and library are destroyed.
  QDBusConnection::sessionBus().unregisterService(kIPServiceName);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  // Arguments start at index 1 to skip the program name and are decoded with the local 8-bit
  // encoding.
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  QString error;
  const std::optional<IPCommandLine> commandLine = IPParseCommandLine(arguments, &error);
  if (!commandLine) {
    _say(error);
    std::fputs(qPrintable(IPUsage()), stderr);
    return kExitUsage;
  }
  // When both are given, help is printed rather than the version.
  if (commandLine->help || commandLine->version) {
    std::fputs(qPrintable(commandLine->help ? IPUsage() : IPVersionText()), stdout);
    return kExitOK;
  }
  // Batch work shows no window and needs no display.
  if (commandLine->isBatch() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("iPhoto"));
  QApplication::setOrganizationDomain(QStringLiteral("apple.com"));

  // Creating a sample takes precedence over an import, and neither opens the window or serves the
  // bus.
  if (!commandLine->samplePath.isEmpty()) return _createSample(commandLine->samplePath);
  if (!commandLine->importFiles.isEmpty())
    return _import(commandLine->libraryPath, commandLine->importFiles);
  return _runWindow(application, commandLine->libraryPath);
}
