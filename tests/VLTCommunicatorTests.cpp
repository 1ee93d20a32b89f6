// The communicator against the real photo library application, each test on its own bus.
#include "IPLibrary.h"
#include "VLTCommunicatorDelegate.h"
#include "VLTFolderPaths.h"
#include "VLTMainBundle.h"
#include "VLTScriptingBridge.h"
#include "VLTStandinProcess.h"
#include "VLTTestSupport.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Converts a filesystem path to a QString through its native string, for the Qt-facing APIs below.
QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Records each preview-update request the communicator sends to its delegate, so tests can count
// calls and see which sender came with the last one.
struct CountingDelegate : VLTCommunicatorDelegate {
  void updateCurrentiPhotoPicture(QObject* sender) override {
    ++calls;
    lastSender = sender;
  }
  int calls = 0;
  // Starts at a non-null value that is neither nullptr nor the application instance, so an
  // expectation of nullptr or of the application only passes once a call has really stored that
  // sender.
  QObject* lastSender = reinterpret_cast<QObject*>(1);
};

// Serves events for `ms` milliseconds, or until `done` holds.
bool spin(int ms, const std::function<bool()>& done = [] { return false; }) {
  // Runs a fresh nested event loop in 10 ms slices, so queued signals, timers and D-Bus notices
  // are delivered while waiting. `done` is checked before every slice and once more after the
  // deadline, and the result is that last answer. With the default predicate the call is a plain
  // wait that returns false.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (done()) return true;
    QEventLoop loop;
    // The single-shot quits the nested loop after 10 ms, so `exec` returns and the deadline and
    // predicate are checked again.
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

class VLTCommunicatorTest : public testing::Test {
 protected:
  // Each test gets a Qt application and its own defaults file inside the test's temporary folder,
  // so every communicator starts with no stored settings.
  void SetUp() override {
    VLTEnsureQtApplication();
    _defaults = std::make_unique<VLTUserDefaults>(q(_dir / "defaults.ini"));
  }
  // Points the resource folder back at its default, so tests that redirect it (the
  // missing-resources and failing-script cases) do not affect later ones.
  void TearDown() override { VLTSetResourceFolder({}); }

  // The sample library: five photos (one in the trash), the album "Holidays", the keyword.
  QString sampleLibrary() {
    const QString path = q(_dir / "Pictures");
    QDir().mkpath(path);
    const auto outcome = VLTRunStandin({QStringLiteral("--create-sample"), path});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    return path;
  }

  // A library of `count` photos whose keywords are defined by the test.
  QString libraryWithPhotos(int count, QList<int>& ids, const QStringList& keywords) {
    const QString path = q(_dir / "Own");
    auto library = VLTCreateLibraryWithPhotos(path, count, ids);
    EXPECT_TRUE(library);
    // Keywords are only defined in the library here; no photo gets them.
    for (const auto& keyword : keywords) library->defineKeyword(keyword);
    return path;
  }

  std::unique_ptr<VLTiPhotoCommunicator> communicator() {
    // Every communicator shares the workspace singleton and this fixture's defaults and reports to
    // the fixture's counting delegate. The fixture outlives the locals of each test body, so the
    // delegate outlives every communicator.
    auto made = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
    made->setDelegate(&_delegate);
    return made;
  }

  VLTTestTempDir _dir;
  std::unique_ptr<VLTUserDefaults> _defaults;
  CountingDelegate _delegate;
};

TEST_F(VLTCommunicatorTest, WritesTheDefaultPollingIntervalOnce) {
  // The first communicator writes the default of 2.0 seconds into empty defaults; the second must
  // leave the 0.5 set in between as it is.
  auto first = communicator();
  EXPECT_EQ(_defaults->doubleForKey(kVLTDefaultsLivePollingSpeed), 2.0);
  _defaults->setObject(kVLTDefaultsLivePollingSpeed, 0.5);
  auto second = communicator();
  EXPECT_EQ(_defaults->doubleForKey(kVLTDefaultsLivePollingSpeed), 0.5);
}

TEST_F(VLTCommunicatorTest, RunningStateFromTheFirstScanAndFromNotifications) {
  // Made before the library application runs, so its running state can only change through the
  // launch notice, not through its first scan.
  auto notRunningYet = communicator();
  EXPECT_FALSE(notRunningYet->isApplicationRunning());

  VLTStandinInstance standin(sampleLibrary());
  ASSERT_TRUE(standin.isServing());
  EXPECT_TRUE(spin(20000, [&] { return notRunningYet->isApplicationRunning(); })) << "launch notice";
  EXPECT_GE(_delegate.calls, 1);
  EXPECT_EQ(_delegate.lastSender, nullptr) << "a launch updates the preview with no sender";

  auto scanned = communicator();
  EXPECT_TRUE(scanned->isApplicationRunning()) << "first scan";

  // Another application coming and going changes nothing.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
  ASSERT_TRUE(other.registerService(QStringLiteral("org.example.Other")));
  spin(200);
  other.unregisterService(QStringLiteral("org.example.Other"));
  spin(200);
  EXPECT_TRUE(scanned->isApplicationRunning());

  ASSERT_TRUE(standin.quitAndWait());
  EXPECT_TRUE(spin(20000, [&] { return !scanned->isApplicationRunning(); })) << "termination notice";
  // The extra connection is closed only after the termination check, so it exists for the whole
  // time the communicator watches the bus.
  QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(VLTCommunicatorTest, QuitClearsTheRelaunchFlagAndRelaunchLaunchesAfterTermination) {
  const QString library = sampleLibrary();
  // The library application is found by its desktop entry, as an installed one would be.
  const auto applications = std::filesystem::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "applications";
  std::filesystem::create_directories(applications);
  const std::string entry = std::string("[Desktop Entry]\nType=Application\nName=iPhoto\nExec=env QT_QPA_PLATFORM=offscreen ") +
                            VLT_STANDIN_PROGRAM + " --library \"" + library.toStdString() +
                            "\"\nX-Bundle-Version=9.6\n";
  VLTWriteFileBytes(applications / "com.apple.iPhoto.desktop", std::vector<std::uint8_t>(entry.begin(), entry.end()));

  auto communicator = this->communicator();
  communicator->relaunchApplication();  // not running: nothing happens
  spin(300);
  EXPECT_FALSE(communicator->isApplicationRunning());

  communicator->launchApplication();
  ASSERT_TRUE(spin(30000, [&] { return communicator->isApplicationRunning(); }));

  // The relaunch needs the application running: it sends a quit, waits for the termination, then
  // launches again. The flag is cleared as soon as the quit goes out.
  communicator->setNeedsRelaunchForUpdate(true);
  communicator->relaunchApplication();
  EXPECT_FALSE(communicator->needsRelaunchForUpdate()) << "cleared when the quit is sent";
  ASSERT_TRUE(spin(30000, [&] { return !communicator->isApplicationRunning(); }));
  EXPECT_TRUE(spin(30000, [&] { return communicator->isApplicationRunning(); })) << "launched again";

  communicator->quitApplication();
  EXPECT_TRUE(spin(30000, [&] { return !communicator->isApplicationRunning(); }));
}

TEST_F(VLTCommunicatorTest, PollerTicksAtOnceThenEveryIntervalWithOneTimer) {
  auto communicator = this->communicator();
  // The interval changes while the poller is off; no tick may result.
  _defaults->setObject(kVLTDefaultsLivePollingSpeed, 0.2);
  spin(100);
  EXPECT_EQ(_delegate.calls, 0) << "silent while off, even when the interval changes";

  communicator->setLivePollerState(true);
  // Turning the poller on a second time must not add a second timer, or the tick count below would
  // roughly double.
  communicator->setLivePollerState(true);
  EXPECT_TRUE(_defaults->boolForKey(kVLTDefaultsLivePollerState));
  EXPECT_TRUE(spin(100, [&] { return _delegate.calls == 1; })) << "first tick at once";
  // Timer ticks report the application instance as sender, unlike the launch notice, which sends
  // nullptr.
  EXPECT_EQ(_delegate.lastSender, QCoreApplication::instance());
  spin(1000);
  // At 0.2 s per tick, about one second gives the immediate tick plus about five more. The range 4
  // to 7 allows for timing jitter but not for two timers, which would give about ten.
  EXPECT_GE(_delegate.calls, 4);
  EXPECT_LE(_delegate.calls, 7) << "one timer, not two";

  // A new interval restarts the timer: a tick at once, then the new pace.
  _defaults->setObject(kVLTDefaultsLivePollingSpeed, 5.0);
  const int before = _delegate.calls;
  spin(500);
  EXPECT_EQ(_delegate.calls, before + 1);

  communicator->setLivePollerState(false);
  // Turning the poller off destroys its timer rather than only pausing it.
  EXPECT_FALSE(communicator->hasLivePollerTimer());
  const int stopped = _delegate.calls;
  spin(300);
  EXPECT_EQ(_delegate.calls, stopped);
}

TEST_F(VLTCommunicatorTest, KeywordPresenceIsExactCase) {
  QList<int> ids;
  // The library defines the keyword only in lowercase. The presence check must still report the
  // marker keyword missing, so names are compared with case.
  VLTStandinInstance standin(libraryWithPhotos(1, ids, {QStringLiteral("vaultshot")}));
  ASSERT_TRUE(standin.isServing());
  EXPECT_EQ(communicator()->_iPhotoCheckPresenceOfVLTKeyword(), kVLTStatusKeywordMissing);
}

TEST_F(VLTCommunicatorTest, KeywordAddedToAndRemovedFromTheSelection) {
  VLTStandinInstance standin(sampleLibrary());
  ASSERT_TRUE(standin.isServing());
  auto communicator = this->communicator();
  // The sample library defines the marker keyword, so the check returns 0.
  EXPECT_EQ(communicator->_iPhotoCheckPresenceOfVLTKeyword(), 0);
  auto& application = communicator->application();
  // The operations below act on the library's current selection, so photo 1 is selected through
  // the scripting bridge first.
  ASSERT_TRUE(application.select(1));
  const VLTScriptingObject photo{kVLTScriptingClassPhoto, 1};

  // Encrypting tags the selected photo with the marker keyword, and the selection count becomes 1.
  // After decrypting, the keyword is gone and the count is back to 0.
  EXPECT_EQ(communicator->_iPhotoUpdateKeywordForOperation(kVLTOperationEncrypt), 0);
  EXPECT_TRUE(application.propertyOf(photo, QStringLiteral("keywords"))->toStringList().contains(kVLTMarkerKeyword));
  EXPECT_EQ(communicator->numberOfEncryptedPicturesInMultiSelection(), 1);
  EXPECT_EQ(communicator->_iPhotoUpdateKeywordForOperation(kVLTOperationInject), 0);
  EXPECT_EQ(communicator->_iPhotoUpdateKeywordForOperation(kVLTOperationDecrypt), 0);
  EXPECT_FALSE(application.propertyOf(photo, QStringLiteral("kwds"))->toStringList().contains(kVLTMarkerKeyword));
  EXPECT_EQ(communicator->numberOfEncryptedPicturesInMultiSelection(), 0);
}

TEST_F(VLTCommunicatorTest, CountsLeaveOutTheTrashAndFollowAnAlbumSelection) {
  QList<int> ids;
  // Ten photos with the marker keyword defined. In the block below all ten get the keyword, the
  // first three go to the trash, and an album holds ids[2..5], where ids[2] is one of the trashed
  // photos.
  const QString path = libraryWithPhotos(10, ids, {kVLTMarkerKeyword});
  {
    QString error;
    auto library = IPLibrary::openOrCreate(path, &error);
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->assignKeyword(ids, kVLTMarkerKeyword));
    ASSERT_TRUE(library->moveToTrash(ids.mid(0, 3), true));
    ASSERT_NE(library->createAlbum(QStringLiteral("Some"), ids.mid(2, 4)), 0);  // one of them in the trash
  }
  VLTStandinInstance standin(path);
  ASSERT_TRUE(standin.isServing());
  auto communicator = this->communicator();
  // The count covers the whole library apart from the trash: 10 tagged photos minus 3 trashed
  // leaves 7.
  EXPECT_EQ(communicator->numberOfEncryptedPictures(), 7);

  ASSERT_TRUE(communicator->application().select(ids[5]));
  EXPECT_EQ(communicator->numberOfEncryptedPicturesInMultiSelection(), 1);
  standin.proxy().SetSelection({IPObjectSpecifier{kVLTScriptingClassAlbum, 1}}).waitForFinished();
  EXPECT_EQ(communicator->numberOfEncryptedPicturesInMultiSelection(), 3) << "the album's photos outside the trash";
}

TEST_F(VLTCommunicatorTest, TriggerUpdateSetsTheRelaunchFlagEvenWithoutItsScript) {
  VLTStandinInstance standin(sampleLibrary());
  ASSERT_TRUE(standin.isServing());
  auto communicator = this->communicator();
  ASSERT_TRUE(communicator->application().select(1));
  // With the scripts present the update succeeds and sets the relaunch flag.
  EXPECT_EQ(communicator->_iPhotoTriggerUpdate(), 0);
  EXPECT_TRUE(communicator->needsRelaunchForUpdate());

  communicator->setNeedsRelaunchForUpdate(false);
  // A resource folder that does not exist leaves the communicator with no scripts. The trigger
  // still returns 0 and still sets the flag, while the keyword update reports a script failure and
  // the count falls back to 0.
  VLTSetResourceFolder(q(_dir / "no-resources"));
  EXPECT_EQ(communicator->_iPhotoTriggerUpdate(), 0);
  EXPECT_TRUE(communicator->needsRelaunchForUpdate());
  EXPECT_EQ(communicator->_iPhotoUpdateKeywordForOperation(kVLTOperationEncrypt), kVLTStatusScriptFailed)
      << "a keyword left as it was is no success";
  EXPECT_EQ(communicator->numberOfEncryptedPicturesInMultiSelection(), 0);
}

// What the library answers may quote a photo: a failed script is told to the log alone.
TEST_F(VLTCommunicatorTest, AFailedCountScriptGoesToTheLogNotTheTerminal) {
  VLTStandinInstance standin(sampleLibrary());
  ASSERT_TRUE(standin.isServing());
  auto communicator = this->communicator();
  // The script replaces the counting script with a command the library cannot run. Its text names
  // a photo, so an error message from running it can quote that name.
  const std::filesystem::path scripts = _dir / "resources" / "scripts";
  std::filesystem::create_directories(scripts);
  const std::string script = "tell application \"iPhoto\" to frobnicate the photo \"IMG_0042.JPG\"";
  VLTWriteFileBytes(scripts / "CountPicturesWithKeywords.applescript",
                    std::vector<std::uint8_t>(script.begin(), script.end()));
  // The resource folder is pointed at the folder holding the failing script.
  VLTSetResourceFolder(q(_dir / "resources"));

  // Both standard streams are captured around the failing count, and both must stay empty. The log
  // file must instead hold the error line with the script error details.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(communicator->numberOfEncryptedPicturesInMultiSelection(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const auto log = VLTReadFileBytes(VLTLogsFolderPath() / "Vaultshot" / "Vaultshot.log");
  EXPECT_NE(std::string(log.begin(), log.end()).find("Script error counting the encrypted pictures of the selection {NSAppleScriptErrorMessage"),
            std::string::npos);
}

TEST_F(VLTCommunicatorTest, AHungLibraryIsAFailedCallNotAFrozenApplication) {
  VLTStandinInstance standin(sampleLibrary());
  ASSERT_TRUE(standin.isServing());
  auto communicator = this->communicator();
  ::kill(static_cast<pid_t>(standin.process().processId()), SIGSTOP);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(communicator->_iPhotoCheckPresenceOfVLTKeyword(), kVLTStatusKeywordMissing);
  EXPECT_LT(clock.elapsed(), VLTSBApplication::kCallTimeoutMs + 2000);
  ::kill(static_cast<pid_t>(standin.process().processId()), SIGCONT);
  EXPECT_EQ(communicator->_iPhotoCheckPresenceOfVLTKeyword(), 0);
}

}  // namespace
