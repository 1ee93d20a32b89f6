// One live-poller tick with an unchanged selection, against the real photo library process:
// the selection read over the bus and compared with the previous one, which is all a tick
// does when nothing changed. Run it under its own bus:
//   dbus-run-session -- build/bench/vlt_bench_communicator
#include "VLTScriptingBridge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

struct Library {
  QTemporaryDir folder;
  QProcess process;

  Library() {
    QProcess::execute(QStringLiteral(VLT_STANDIN_PROGRAM), {QStringLiteral("--create-sample"), folder.path()});
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VLT_STANDIN_PROGRAM), {QStringLiteral("--library"), folder.path()});
    for (int waited = 0; waited < 300; ++waited) {
      if (QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("com.apple.iPhoto")))
        break;
      QThread::msleep(100);
    }
  }
  ~Library() {
    process.kill();
    process.waitForFinished();
  }
};

QSet<int> _identities(const QList<VLTScriptingObject>& objects) {
  QSet<int> ids;
  for (const auto& object : objects) ids.insert(object.identifier);
  return ids;
}

void BM_PollerTickUnchangedSelection(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "vlt_bench_communicator";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  Library library;
  auto iPhoto = VLTSBApplication::applicationWithBundleIdentifier(QStringLiteral("com.apple.iPhoto"));
  iPhoto->select(1);
  const QSet<int> previous = _identities(iPhoto->selection().value_or(QList<VLTScriptingObject>{}));
  for (auto _ : state) {
    const auto selection = iPhoto->selection();
    const bool unchanged = selection && _identities(*selection) == previous;
    benchmark::DoNotOptimize(unchanged);
  }
}

}  // namespace

BENCHMARK(BM_PollerTickUnchangedSelection)->Unit(benchmark::kMicrosecond);
