/*
 * Starts the photo library program from the build for the tests, either as a one-shot run whose
 * exit code and error output are gathered, or as a long-running instance reached over the session
 * bus. The helpers first make sure a QApplication exists, because processes, the bus and the
 * library code need one. An instance counts as serving once its process has started, its bus name
 * is owned and it is still running. It is stopped by a Quit call and a wait for the name to leave
 * the bus, with a kill as the last resort. A further helper builds a new library filled with
 * generated PNG photos.
 */
#include "VLTStandinProcess.h"

#include "IPLibrary.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

namespace {

// The bus name the program takes; it is watched for by the waits and used as the proxy's service.
const QString kService = QStringLiteral("com.apple.iPhoto");
constexpr int kStartTimeoutMs = 30000;  // generous: the machine may be busy building

QProcessEnvironment _environment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Offscreen so the child process needs no display, whatever the test machine has.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

}  // namespace

void VLTEnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  // Static because a QApplication needs argc and argv to stay valid for as long as it lives.
  static int argc = 1;
  static char name[] = "vlt_tests_standin";
  static char* argv[] = {name, nullptr};
  // Set only when empty, so a platform chosen in the environment still wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);  // lives until the test program ends; the window tests need it
  IPRegisterObjectSpecifierTypes();
}

VLTStandinOutcome VLTRunStandin(const QStringList& arguments) {
  VLTEnsureQtApplication();
  QProcess process;
  process.setProcessEnvironment(_environment());
  process.start(QStringLiteral(VLT_STANDIN_PROGRAM), arguments);
  VLTStandinOutcome outcome;
  // On timeout the process is killed and reaped; the outcome then reports crashed, with exitCode
  // left at -1 and no error output.
  if (!process.waitForFinished(kStartTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    outcome.crashed = true;
    return outcome;
  }
  outcome.exitCode = process.exitCode();
  outcome.crashed = process.exitStatus() != QProcess::NormalExit;
  outcome.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
  return outcome;
}

bool VLTWaitForStandinName(bool owned, int timeoutMs, const QProcess* stopWhenFinished) {
  VLTEnsureQtApplication();
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Asks the bus synchronously, at the moment it is called.
  const auto isOwned = [&] { return bus.interface()->isServiceRegistered(kService).value(); };
  QDBusServiceWatcher watcher(kService, bus,
                              owned ? QDBusServiceWatcher::WatchForRegistration
                                    : QDBusServiceWatcher::WatchForUnregistration);
  QEventLoop loop;
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
  // A process that dies while starting ends the wait early instead of costing the full timeout.
  if (stopWhenFinished)
    QObject::connect(stopWhenFinished, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  // Asked after the watcher exists, so that a change in between is not missed.
  if (isOwned() == owned) return true;
  loop.exec();
  // Checked again because the loop also quits on the timeout or when the process finishes, and
  // neither of these means the wanted state was reached.
  return isOwned() == owned;
}

VLTStandinInstance::VLTStandinInstance(const QString& libraryPath) {
  VLTEnsureQtApplication();
  _process.setProcessEnvironment(_environment());
  _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  _process.start(QStringLiteral(VLT_STANDIN_PROGRAM), {QStringLiteral("--library"), libraryPath});
  // Short-circuits in order: if the process never starts there is no bus wait, and a process that
  // got the name but then exited is not counted as serving.
  _serving = _process.waitForStarted(kStartTimeoutMs) &&
             VLTWaitForStandinName(true, kStartTimeoutMs, &_process) &&
             _process.state() == QProcess::Running;
  // Made even when the start failed, so proxy() and quitAndWait always have an object to use.
  _proxy = std::make_unique<VLTStandinProxy>(kService, QStringLiteral("/Application"),
                                             QDBusConnection::sessionBus());
}

bool VLTStandinInstance::quitAndWait() {
  // NoBlock, because a program that quits may never send a reply.
  _proxy->call(QDBus::NoBlock, QStringLiteral("Quit"));
  // Both waits run in turn, the name first and then the process, before the result is judged.
  const bool released = VLTWaitForStandinName(false, kStartTimeoutMs);
  const bool exited = _process.waitForFinished(kStartTimeoutMs);
  return released && exited && _process.exitStatus() == QProcess::NormalExit &&
         _process.exitCode() == 0;
}

VLTStandinInstance::~VLTStandinInstance() {
  // Nothing to stop when the program never started or has already exited.
  if (_process.state() == QProcess::NotRunning) return;
  // A kill happens only when the orderly quit failed and the process is still there.
  if (!quitAndWait() && _process.state() != QProcess::NotRunning) {
    _process.kill();
    _process.waitForFinished();
  }
}

std::unique_ptr<IPLibrary> VLTCreateLibraryWithPhotos(const QString& folder, int count, QList<int>& ids) {
  VLTEnsureQtApplication();
  QDir().mkpath(folder);
  QString error;
  auto library = IPLibrary::createNew(folder, &error);
  QTemporaryDir pictures;
  if (!library || !pictures.isValid()) return nullptr;
  QStringList files;
  for (int i = 0; i < count; ++i) {
    QImage image(64, 48, QImage::Format_RGB888);
    // Distinct colours for small counts: photo 0 is (0,120,200), photo 1 is (40,120,170), photo 2
    // is (80,120,140).
    image.fill(QColor((40 * i) % 256, 120, (200 + 256 - (30 * i) % 256) % 256));
    const QString file = QDir(pictures.path()).filePath(QStringLiteral("Photo%1.png").arg(i));
    image.save(file);
    files.append(file);
  }
  QStringList errors;
  ids = library->importFiles(files, &errors);
  // The library is returned only when every file got an id; otherwise it is dropped and nullptr is
  // returned, with ids still holding what was imported.
  return ids.size() == count ? std::move(library) : nullptr;
}
