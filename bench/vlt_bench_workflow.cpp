// The encrypt workflow on a selection of 50 JPEG photos of about 5 MB, through the real
// photo library process, against the bare JPEG encoder on the same files. Needs a session
// bus: dbus-run-session -- build/bench/vlt_bench_workflow
#include "IPLibrary.h"
#include "VLTCoreJPEGProcessing.h"
#include "VLTSecretText.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

// The seconds_per_photo counter of the workflow benchmark divides by this count.
constexpr int kPhotos = 50;
constexpr const char* kPassword = "benchmark";

// A photo-like JPEG of about 5 MB: noise compresses as badly as real scan data.
QString _makePhoto(const QString& folder) {
  // The raw RGB data is 1900 × 1400 × 3 = 7,980,000 bytes of noise, which JPEG at quality 95
  // barely shrinks.
  QImage image(1900, 1400, QImage::Format_RGB888);
  auto* random = QRandomGenerator::global();
  for (int y = 0; y < image.height(); ++y) {
    uchar* row = image.scanLine(y);
    // RGB888 stores three bytes per pixel, so each row is width × 3 bytes long.
    for (int x = 0; x < image.width() * 3; ++x) row[x] = static_cast<uchar>(random->bounded(256));
  }
  const QString path = folder + QStringLiteral("/photo.jpg");
  image.save(path, "JPEG", 95);
  return path;
}

struct Setup {
  QTemporaryDir root;
  QStringList originals;
  QProcess standin;
  std::unique_ptr<VLTUserDefaults> defaults;
  std::unique_ptr<VLTiPhotoCommunicator> communicator;

  Setup() {
    // Redirecting these variables before anything reads them keeps the defaults, logs and
    // application-support folders of both benchmarks under the temporary root.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
      qputenv(variable, (root.path() + QLatin1Char('/') + QLatin1String(variable)).toUtf8());
    const QString picture = _makePhoto(root.path());
    QStringList files;
    for (int i = 0; i < kPhotos; ++i) {
      // The arg call pads the number to four digits with zeros, giving IMG_0000.jpg up to
      // IMG_0049.jpg.
      const QString file = root.path() + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
      QFile::copy(picture, file);
      files.append(file);
    }
    QDir().mkpath(root.path() + QStringLiteral("/Pictures"));
    QString error;
    {
      auto library = IPLibrary::createNew(root.path() + QStringLiteral("/Pictures"), &error);
      QStringList errors;
      const QList<int> ids = library->importFiles(files, &errors);
      library->defineKeyword(QStringLiteral("Vaultshot"));
      IPObjectSpecifierList selection;
      for (int id : ids) selection.append(IPObjectSpecifier{QStringLiteral("IPhotoPhoto"), id});
      // The stored selection covers every imported photo, and it is what the communicator's
      // current selection reads.
      library->storeSelection(selection);
    }
    // Only the imported copies under Originals remain, so these source files are no longer needed.
    for (const QString& file : files) QFile::remove(file);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    standin.setProcessEnvironment(environment);
    standin.start(QStringLiteral(VLT_STANDIN_PROGRAM), {QStringLiteral("--library"), root.path() + QStringLiteral("/Pictures")});
    // The wait lasts up to 300 × 100 ms = 30 s; if the service never registers, setup carries on
    // anyway.
    for (int waited = 0; waited < 300; ++waited) {
      if (QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("com.apple.iPhoto"))) break;
      QThread::msleep(100);
    }
    defaults = std::make_unique<VLTUserDefaults>(root.path() + QStringLiteral("/defaults.ini"));
    // With backups on, each encrypted original also gets a backup copy under the Backups folder,
    // and that cost is timed.
    defaults->setObject(kVLTDefaultsBackupCopy, true);
    defaults->setObject(kVLTDefaultsBackupCopyPath, root.path() + QStringLiteral("/Backups"));
    communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *defaults);
    // Only regular files whose path contains "/Originals/" are collected; the bare benchmark
    // copies from them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator((root.path() + QStringLiteral("/Pictures")).toStdString()))
      if (entry.path().string().find("/Originals/") != std::string::npos && entry.is_regular_file())
        originals.append(QString::fromStdString(entry.path().string()));
  }
  ~Setup() {
    standin.kill();
    standin.waitForFinished();
  }
};

// The static locals give both benchmarks one QApplication and one Setup. The offscreen platform is
// set before the application is built, and only when the variable is unset.
Setup& _setup() {
  static int argc = 1;
  static char name[] = "vlt_bench_workflow";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  static Setup setup;
  return setup;
}

void BM_WorkflowEncrypt50(benchmark::State& state) {
  Setup& setup = _setup();
  const VLTSecret password = *VLTSecretFromQString(QString::fromLatin1(kPassword));
  for (auto _ : state) {
    VLTError error;
    const auto result = setup.communicator->doEncryptCurrentSelectionWithPassword(password, QStringLiteral("h"), &error);
    // The decryption runs untimed, so the next iteration again encrypts clear photos.
    state.PauseTiming();
    if (result != 0) state.SkipWithError(error.localizedDescription.toUtf8().constData());
    setup.communicator->doDecryptCurrentSelectionWithPassword(password, &error);
    state.ResumeTiming();
  }
  // The counter is multiplied by the iterations and divided by the time, then inverted. For
  // example, 2 iterations in 20 s give 100 / 20 = 5 photos per second, shown as 0.2 s per photo.
  state.counters["seconds_per_photo"] =
      benchmark::Counter(static_cast<double>(kPhotos), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareJPEGEncode50(benchmark::State& state) {
  Setup& setup = _setup();
  QTemporaryDir copies;
  QStringList files;
  for (const QString& original : setup.originals) files.append(copies.path() + QLatin1Char('/') + QFileInfo(original).fileName());
  for (auto _ : state) {
    state.PauseTiming();
    // Encoding rewrites each file in place, so fresh clear copies are laid down before every
    // iteration, outside the timing.
    for (int i = 0; i < files.size(); ++i) {
      QFile::remove(files[i]);
      QFile::copy(setup.originals[i], files[i]);
    }
    state.ResumeTiming();
    for (const QString& file : files) VLTEncodeJPEGFileAtPath(file.toUtf8().constData(), kPassword);
  }
  state.counters["seconds_per_photo"] =
      benchmark::Counter(static_cast<double>(files.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// Each benchmark runs exactly two iterations, with the bare encoder registered first.
BENCHMARK(BM_BareJPEGEncode50)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WorkflowEncrypt50)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
