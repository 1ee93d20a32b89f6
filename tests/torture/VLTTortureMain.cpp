// Crash trials: the encrypt and decrypt workflows run in a child process over a library of many
// photos and are killed (SIGKILL) at a random moment; then every photo is checked, a second
// run finishes the job, and every photo is checked again.
//
//   vlt_torture [--trials N] [--seed S] [--photos N]
//
// Trial k uses the seed S + k, which picks the workflow and the moment of the kill (a fraction
// of an unkilled run's length, followed as the machine's load changes), so `--seed <trial
// seed> --trials 1` runs that trial again.
// Exit status 0 when no photo was lost, no clear copy was left, the history stayed readable and
// every second run left every file in the state it asked for.
#include "VLTStandinProcess.h"
#include "VLTTestSupport.h"
#include "VLTTortureInspection.h"
#include "VLTTortureLibrary.h"
#include "VLTTortureState.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"

#include <QElapsedTimer>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "crash trial ü";

struct Options {
  int trials = 4;
  std::uint64_t seed = 0;
  int photos = 30;
};

std::optional<Options> _parse(int argc, char** argv) {
  Options options;
  options.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007u;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const long long value = std::atoll(argv[i + 1]);
    if (name == "--trials" && value > 0) options.trials = static_cast<int>(value);
    else if (name == "--seed" && value >= 0) options.seed = static_cast<std::uint64_t>(value);
    else if (name == "--photos" && value >= 1) options.photos = static_cast<int>(value);
    else return std::nullopt;
  }
  if (argc % 2 == 0) return std::nullopt;
  return options;
}

QString _q(const fs::path& path) { return QString::fromStdString(path.string()); }

enum class Operation { encrypt, decrypt };
const char* _name(Operation operation) { return operation == Operation::encrypt ? "encrypt" : "decrypt"; }

struct ChildRun {
  bool killed = false;
  bool crashed = false;  // ended by a signal we did not send
  int status = 0;
  double milliseconds = 0;
};

// Runs one workflow in a child; kills it after `killAfterMs` when it has not ended by then.
ChildRun _runChild(Operation operation, const fs::path& defaults, std::optional<int> killAfterMs) {
  QProcess child;
  child.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  child.start(QStringLiteral(VLT_TORTURE_CHILD_PROGRAM), {QString::fromLatin1(_name(operation)), _q(defaults)});
  child.write((std::string(kPassword) + "\n").c_str());
  child.closeWriteChannel();
  ChildRun run;
  if (killAfterMs && !child.waitForFinished(*killAfterMs)) {
    child.kill();
    run.killed = true;
  }
  child.waitForFinished(600000);
  run.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!run.killed) {
    run.crashed = child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0;
    run.status = std::atoi(child.readAllStandardOutput().constData());
  }
  return run;
}

struct Totals {
  int trials = 0, kills = 0, inspections = 0, photosChecked = 0, filesChecked = 0;
  int lost = 0, leaks = 0, pendingRestores = 0, badHistory = 0, failedTrials = 0, unfinished = 0;
};

class Torture {
 public:
  Torture(const Options& options) : _options(options) {}

  bool setUp() {
    _root = VLTTestRoot() / "torture";
    for (const char* folder : {"Pictures", "tmp", "Backups", "runtime"}) fs::create_directories(_root / folder);
    fs::permissions(_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("TMPDIR", (_root / "tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (_root / "runtime").c_str(), 1);
    auto library = VLTCreateTortureLibrary(_q(_root / "Pictures"), _options.photos);
    if (!library) return _complain("cannot make the library");
    _setting.library = *library;
    for (const auto& photo : library->photos)
      for (const auto& file : photo.files()) _setting.clearFiles[file] = VLTReadFileBytes(file);
    // Every place a run could write a copy: the temporary folder, the library, and memory.
    _setting.temporaryFolders = {_root / "tmp", library->folder, _root / "runtime", "/dev/shm"};
    _setting.historyFile = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Vaultshot/VLTLog.log";
    _setting.scratch = _root / "unsealed";
    _setting.password = kPassword;

    _defaultsFile = _root / "defaults.ini";
    _defaults = std::make_unique<VLTUserDefaults>(_q(_defaultsFile));
    _defaults->setObject(kVLTDefaultsBackupCopy, true);
    _defaults->setObject(kVLTDefaultsBackupCopyPath, _q(_root / "Backups"));
    _defaults.reset();  // written now, for the children
    _defaults = std::make_unique<VLTUserDefaults>(_q(_defaultsFile));

    _standin = std::make_unique<VLTStandinInstance>(_q(_root / "Pictures"));
    if (!_standin->isServing()) return _complain("the photo library application does not start");
    _selectAlbum();
    _communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);

    const fs::path historyFolder = _setting.historyFile.parent_path();
    fs::create_directories(historyFolder);
    _state = std::make_unique<VLTTortureState>(
        std::vector<fs::path>{library->folder, _root / "Backups", historyFolder, _root / "tmp"},
        [](const fs::path& path) { return path.filename().string().starts_with("Library.sqlite"); });

    // The two states trials start from, and how long an unkilled run takes.
    _clearState = _state->capture();
    const ChildRun sealing = _runChild(Operation::encrypt, _defaultsFile, std::nullopt);
    if (sealing.status != 0 || !_expectAll(VLTTortureFileState::sealed, "unkilled encrypt"))
      return _complain("an unkilled encrypt run does not seal every photo (status " + std::to_string(sealing.status) + ")");
    _sealedState = _state->capture();
    const ChildRun opening = _runChild(Operation::decrypt, _defaultsFile, std::nullopt);
    if (opening.status != 0 || !_expectAll(VLTTortureFileState::clear, "unkilled decrypt"))
      return _complain("an unkilled decrypt run does not restore every photo (status " + std::to_string(opening.status) + ")");
    _runLength[0] = sealing.milliseconds;
    _runLength[1] = opening.milliseconds;
    std::printf("library: %zu photos, %zu files; unkilled encrypt %.0f ms, decrypt %.0f ms\n",
                library->photos.size(), _setting.clearFiles.size(), _runLength[0], _runLength[1]);
    return true;
  }

  void runTrial(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const Operation operation = random() % 2 ? Operation::decrypt : Operation::encrypt;
    const double fraction = std::uniform_real_distribution<double>(0.0, 1.05)(random);
    const int delay = static_cast<int>(fraction * _runLength[operation == Operation::encrypt ? 0 : 1]);
    _startFrom(operation == Operation::encrypt ? _clearState : _sealedState, operation);

    ++_totals.trials;
    bool failed = false;
    const ChildRun killed = _runChild(operation, _defaultsFile, delay);
    if (killed.killed) ++_totals.kills;
    // A run that ended before its kill shows how long runs take now (the machine's load
    // changes), so that later kills still spread over a whole run.
    if (!killed.killed && killed.status == 0) {
      double& length = _runLength[operation == Operation::encrypt ? 0 : 1];
      length = (length + killed.milliseconds) / 2;
    }
    failed |= !_inspect(seed, operation, delay, killed.killed ? "after the kill" : "after an unkilled run",
                        killed.killed && operation == Operation::decrypt);
    const ChildRun finishing = _runChild(operation, _defaultsFile, std::nullopt);
    if (finishing.crashed) {
      std::printf("trial seed %llu: the second %s run crashed\n", static_cast<unsigned long long>(seed), _name(operation));
      failed = true;
    }
    failed |= !_inspect(seed, operation, delay, "after the second run", false);
    if (!_allFinished(seed, operation)) {
      std::printf("trial seed %llu: the second %s run answered %d\n", static_cast<unsigned long long>(seed),
                  _name(operation), finishing.status);
      failed = true;
    }
    if (failed) ++_totals.failedTrials;
  }

  void progress() const {
    std::printf("... %d trials, %d killed, %d files lost, %d clear copies left, %d failed trials\n", _totals.trials,
                _totals.kills, _totals.lost, _totals.leaks, _totals.failedTrials);
  }

  int finish(double seconds) const {
    std::printf("trials %d (killed %d), inspections %d, photos checked %d, files checked %d\n", _totals.trials,
                _totals.kills, _totals.inspections, _totals.photosChecked, _totals.filesChecked);
    std::printf("files lost or unrecoverable %d, clear copies left %d, unreadable histories %d, failed trials %d\n",
                _totals.lost, _totals.leaks, _totals.badHistory, _totals.failedTrials);
    std::printf("restored copies of a killed decrypt run not yet in place %d (removed by the next run)\n",
                _totals.pendingRestores);
    std::printf("files the second run left in the other state %d; %.1f s\n", _totals.unfinished, seconds);
    return _totals.failedTrials == 0 ? 0 : 1;
  }

  ~Torture() {
    _communicator.reset();
    _standin.reset();
  }

 private:
  bool _complain(const std::string& what) {
    std::printf("cannot run the trials: %s\n", what.c_str());
    return false;
  }

  void _selectAlbum() {
    _standin->proxy().SetSelection({IPObjectSpecifier{QStringLiteral("IPhotoAlbum"), _setting.library.albumId}}).waitForFinished();
  }

  void _startFrom(const VLTTortureFiles& state, Operation operation) {
    _state->restore(state);
    // A killed run may have left one photo selected; the keyword as the state had it: on
    // every photo when sealed.
    _selectAlbum();
    _communicator->_iPhotoUpdateKeywordForOperation(operation == Operation::encrypt ? 28 : 27);
  }

  bool _inspect(std::uint64_t seed, Operation operation, int delay, const char* when, bool restoring) {
    const VLTTortureReport report = VLTInspectTortureLibrary(_setting, restoring);
    ++_totals.inspections;
    _totals.photosChecked += report.photosChecked;
    _totals.filesChecked += report.filesChecked;
    _totals.lost += report.lostFiles;
    _totals.leaks += report.leakedCopies;
    _totals.badHistory += report.badHistory;
    _totals.pendingRestores += report.pendingRestores;
    _lastStates = report.states;
    if (report.clean()) return true;
    std::printf("trial seed %llu (%s, kill after %d ms) %s:\n", static_cast<unsigned long long>(seed), _name(operation),
                delay, when);
    for (const auto& fault : report.faults) std::printf("  %s\n", fault.c_str());
    return false;
  }

  // After the second run every file should be in the state the workflow asked for.
  bool _allFinished(std::uint64_t seed, Operation operation) {
    const int before = _totals.unfinished;
    const auto wanted = operation == Operation::encrypt ? VLTTortureFileState::sealed : VLTTortureFileState::clear;
    for (const auto& photo : _setting.library.photos) {
      for (const auto& file : photo.files()) {
        if (_lastStates.at(file) == wanted) continue;
        ++_totals.unfinished;
        std::printf("trial seed %llu (%s): %s left %s\n", static_cast<unsigned long long>(seed), _name(operation),
                    file.c_str(), operation == Operation::encrypt ? "clear" : "sealed");
      }
    }
    return _totals.unfinished == before;
  }

  bool _expectAll(VLTTortureFileState wanted, const char* what) {
    const VLTTortureReport report = VLTInspectTortureLibrary(_setting);
    bool all = report.clean();
    for (const auto& [file, state] : report.states) all &= state == wanted;
    if (!all) {
      std::printf("%s:\n", what);
      for (const auto& fault : report.faults) std::printf("  %s\n", fault.c_str());
    }
    return all;
  }

  Options _options;
  fs::path _root, _defaultsFile;
  VLTTortureSetting _setting;
  std::unique_ptr<VLTUserDefaults> _defaults;
  std::unique_ptr<VLTStandinInstance> _standin;
  std::unique_ptr<VLTiPhotoCommunicator> _communicator;
  std::unique_ptr<VLTTortureState> _state;
  VLTTortureFiles _clearState, _sealedState;
  double _runLength[2] = {0, 0};
  std::map<fs::path, VLTTortureFileState> _lastStates;
  Totals _totals;
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = _parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: vlt_torture [--trials N] [--seed S] [--photos N]\n");
    return 2;
  }
  if (!VLTTestPrepareEnvironment()) return 2;
  VLTEnsureQtApplication();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("seed %llu, %d trials\n", static_cast<unsigned long long>(options->seed), options->trials);
  QElapsedTimer clock;
  clock.start();
  int result = 1;
  {
    Torture torture(*options);
    if (torture.setUp()) {
      for (int trial = 0; trial < options->trials; ++trial) {
        torture.runTrial(options->seed + static_cast<std::uint64_t>(trial));
        if ((trial + 1) % 25 == 0) torture.progress();
      }
      result = torture.finish(static_cast<double>(clock.elapsed()) / 1000.0);
    }
  }
  VLTTestRemoveEnvironment();
  return result;
}
