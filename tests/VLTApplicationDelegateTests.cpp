// The application's start-up sequence, each test on its own bus with its own defaults: the
// first-time window, the supported-version checks (desktop entries written here), the default
// backup folder, the offer to launch the library application, the poller's state restored,
// and what becoming active does. Alerts and modal windows are answered by the test.
#include "IPLibrary.h"
#include "VLTAboutPanel.h"
#include "VLTAppTestSupport.h"
#include "VLTHelp.h"
#include "VLTHelpViewer.h"
#include "VLTLogManager.h"
#include "VLTMainWindowController.h"
#include "VLTMainWindowPreview.h"
#include "VLTModalPresenter.h"
#include "VLTPreferencesController.h"
#include "VLTScriptingBridge.h"
#include "VLTStandinProcess.h"
#include "VLTStatusBarController.h"
#include "VLTSupportedVersionCheck.h"
#include "VLTTestSupport.h"
#include "VLTTextCField.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"
#include "VaultshotServiceAppDelegate.h"
#include "ui_VLTMainWindowController.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Converts a filesystem path into a QString through its narrow string form.
QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Answers the application-modal alerts and windows, and remembers them.
class VLTAnsweringModalPresenter : public VLTModalPresenter {
 public:
  // Records each alert and answers it with alertAnswer, the default button unless a test sets
  // otherwise, so version alerts are answered OK and start-up goes on.
  int runAlert(const VLTAlertRequest& request) override {
    alerts.append(request);
    return alertAnswer;
  }
  // Windows are recorded by object name, which is how tests tell the first-time and about windows
  // apart; onWindow lets a test look inside or click before the fixed answer 1 is returned.
  int runModalForWindow(QDialog& window) override {
    windows.append(window.objectName());
    if (onWindow) onWindow(window);
    return 1;
  }

  int alertAnswer = kVLTAlertDefaultReturn;
  std::function<void(QDialog&)> onWindow;
  QList<VLTAlertRequest> alerts;
  QStringList windows;
};

// Catches the addresses the desktop would open.
class VLTURLCatcher : public QObject {
  Q_OBJECT
 public:
  // Addresses in the order the desktop handed them over.
  QList<QUrl> opened;
 public slots:
  // A slot, because QDesktopServices::setUrlHandler calls the handler by the method name "open".
  void open(const QUrl& url) { opened.append(url); }
};

// Each test gets its own temporary folder and defaults file, with the first-use flag set so the
// first-time window stays away unless a test removes it.
class VLTApplicationDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    VLTEnsureQtApplication();
    // Only the entries this test writes are found.
    qputenv("XDG_DATA_DIRS", q(_dir / "no-system-entries").toUtf8());
    // This entries folder sits under the shared test root rather than the temporary folder, so
    // TearDown removes it to keep one test's applications from reaching the next.
    _applications = VLTTestRoot() / "home/.local/share/applications";
    std::filesystem::create_directories(_applications);
    _defaults = std::make_unique<VLTUserDefaults>(q(_dir / "defaults.ini"));
    _defaults->setObject(kVLTDefaultsFirstUsedDone, true);
    _history = std::make_unique<VLTLogManager>(q(_dir / "VLTLog.log"));
  }
  // The delegate goes first because it holds a reference to the communicator; tests also call
  // TearDown mid-test to launch afresh with the same defaults, after which the entries folder must
  // be created again before installApplication can write.
  void TearDown() override {
    _delegate.reset();
    _communicator.reset();
    _standin.reset();
    std::error_code ignored;
    std::filesystem::remove_all(_applications, ignored);
  }

  void installApplication(const QString& bundleIdentifier, const QString& version,
                          const QString& exec = QStringLiteral("/bin/true")) {
    // One desktop entry per bundle identifier, which also serves as the file name and as Name=.
    QFile entry(q(_applications / (bundleIdentifier.toStdString() + ".desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n").arg(bundleIdentifier, exec);
    // A null version leaves X-Bundle-Version out entirely; the default Exec of /bin/true makes a
    // launch do nothing visible.
    if (!version.isNull()) text += QStringLiteral("X-Bundle-Version=%1\n").arg(version);
    entry.write(text.toUtf8());
  }

  void startLibrary(int photos) {
    // Numbered per call, so two libraries in one test never share a folder.
    const QString path = q(_dir / ("Library" + std::to_string(++_libraries)));
    QDir().mkpath(path);
    QString error;
    auto library = IPLibrary::createNew(path, &error);
    ASSERT_TRUE(library) << error.toStdString();
    QStringList files;
    for (int i = 0; i < photos; ++i) {
      QImage image(32, 24, QImage::Format_RGB888);
      // Red steps by 60 per photo, so each image differs from the others.
      image.fill(QColor(60 * i, 100, 150));
      files.append(q(_dir / ("Photo" + std::to_string(i) + ".png")));
      image.save(files.last());
    }
    QStringList errors;
    _photos = library->importFiles(files, &errors);
    // Only the first imported photo gets the marker keyword, which is why a running library
    // reports "1 encrypted".
    library->defineKeyword(kVLTMarkerKeyword);
    library->assignKeyword(_photos.mid(0, 1), kVLTMarkerKeyword);
    library.reset();
    _standin = std::make_unique<VLTStandinInstance>(path);
    ASSERT_TRUE(_standin->isServing());
  }

  VaultshotServiceAppDelegate& delegate() {
    // Communicator and delegate are built lazily on first use, so a test can edit defaults and
    // desktop entries first; after a reset they are rebuilt around the same defaults.
    if (!_communicator)
      _communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
    if (!_delegate)
      _delegate = std::make_unique<VaultshotServiceAppDelegate>(VLTApplicationServices{
          {*_communicator, *_defaults, *_history, _sheets, {}, [](const QString&) {}}, _modals});
    return *_delegate;
  }
  // False when the user picks Quit in a version alert, as a later test shows.
  bool launch() { return delegate().applicationDidFinishLaunching(); }
  // Dereferenced without a check, so only usable after a launch that created the main window.
  VLTMainWindowController& window() { return *delegate().mainWindowController(); }
  QString poolString() { return window().statusBarController().poolString(); }
  QString previewName() { return window().form().iPhotoPreviewName->text(); }

  VLTTestTempDir _dir;
  std::filesystem::path _applications;
  std::unique_ptr<VLTUserDefaults> _defaults;
  std::unique_ptr<VLTLogManager> _history;
  std::unique_ptr<VLTStandinInstance> _standin;
  std::unique_ptr<VLTiPhotoCommunicator> _communicator;
  VLTAnsweringAlertPresenter _sheets;
  VLTAnsweringModalPresenter _modals;
  // Declared after the presenters and the communicator, so it is destroyed before the objects it
  // refers to.
  std::unique_ptr<VaultshotServiceAppDelegate> _delegate;
  QList<int> _photos;
  int _libraries = 0;
};

TEST_F(VLTApplicationDelegateTest, FirstTimeWindowRunsFirstAndOnlyOnce) {
  // With the flag removed, the first-time window must come first, ahead of the version alert the
  // old version installed here raises.
  _defaults->removeObjectForKey(kVLTDefaultsFirstUsedDone);
  installApplication(QStringLiteral("com.apple.iPhoto"), QStringLiteral("7.1.5"));
  bool seenBeforeAnythingElse = false;
  // Runs while the window is up and checks that no alert, no main window and no backup path exist
  // yet.
  _modals.onWindow = [&](QDialog&) {
    seenBeforeAnythingElse = _modals.alerts.isEmpty() && !delegate().mainWindowController() &&
                             !_defaults->contains(kVLTDefaultsBackupCopyPath);
  };
  ASSERT_TRUE(launch());
  EXPECT_EQ(_modals.windows, QStringList{QStringLiteral("firstTimeWindow")});
  EXPECT_TRUE(seenBeforeAnythingElse);
  EXPECT_TRUE(_defaults->boolForKey(kVLTDefaultsFirstUsedDone));

  // The next launch, with the same defaults.
  _delegate.reset();
  _modals.windows.clear();
  ASSERT_TRUE(launch());
  EXPECT_TRUE(_modals.windows.isEmpty());
}

TEST_F(VLTApplicationDelegateTest, VersionChecksAlertBelowTheLowestSupported) {
  struct Case {
    const char* iPhoto;    // nullptr: not installed
    const char* aperture;  // nullptr: not installed
    QStringList expectedTitles;
  };
  // A version below the lowest supported raises a critical alert naming the application; an
  // application not installed raises nothing.
  const Case cases[] = {
      {"7.1.5", nullptr, {QStringLiteral("iPhoto version mismatch")}},
      {"8.0", nullptr, {}},
      {"9.2", nullptr, {}},
      {"8.1.2", "2.0", {}},
      {nullptr, nullptr, {}},
      {nullptr, "1.5.6", {QStringLiteral("Aperture version mismatch")}},
      {"6", "1.0", {QStringLiteral("iPhoto version mismatch"), QStringLiteral("Aperture version mismatch")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("iPhoto ") + (c.iPhoto ? c.iPhoto : "none") + ", Aperture " +
                 (c.aperture ? c.aperture : "none"));
    TearDown();
    std::filesystem::create_directories(_applications);
    _modals.alerts.clear();
    if (c.iPhoto) installApplication(QStringLiteral("com.apple.iPhoto"), QString::fromLatin1(c.iPhoto));
    if (c.aperture) installApplication(QStringLiteral("com.apple.Aperture"), QString::fromLatin1(c.aperture));
    // alertAnswer is the default button, so every alert is answered OK and start-up continues to
    // the main window.
    ASSERT_TRUE(launch()) << "\"OK\" goes on";
    QStringList titles;
    for (const auto& alert : _modals.alerts) {
      titles.append(alert.messageText);
      EXPECT_EQ(alert.style, VLTAlertRequest::Style::Critical);
      EXPECT_EQ(alert.defaultButton, QStringLiteral("OK"));
      EXPECT_EQ(alert.alternateButton, QStringLiteral("Quit Vaultshot"));
    }
    EXPECT_EQ(titles, c.expectedTitles);
    EXPECT_NE(delegate().mainWindowController(), nullptr);
    // The application counts as present only when installed and not flagged by its version check.
    EXPECT_EQ(delegate().presentApplications().contains(QStringLiteral("com.apple.iPhoto")),
              c.iPhoto && c.expectedTitles.indexOf(QStringLiteral("iPhoto version mismatch")) < 0);
  }
  // The leading version number keeps major and minor, so "8.1.2" reads as 8.1, and text with no
  // leading number reads as 0.
  EXPECT_EQ(VLTLeadingVersionNumber(QStringLiteral("8.1.2")), 8.1f);
  EXPECT_EQ(VLTLeadingVersionNumber(QStringLiteral("beta")), 0.0f);
}

TEST_F(VLTApplicationDelegateTest, MismatchMessageNamesTheVersion) {
  installApplication(QStringLiteral("com.apple.iPhoto"), QStringLiteral("7.1.5"));
  ASSERT_TRUE(launch());
  ASSERT_EQ(_modals.alerts.size(), 1);
  EXPECT_EQ(_modals.alerts[0].informativeText,
            QStringLiteral("Vaultshot has not been tested with the present version of iPhoto (7.1.5). You may try "
                           "to use it, at your own risk."));
}

TEST_F(VLTApplicationDelegateTest, QuitInAVersionAlertEndsStartUpBeforeTheMainWindow) {
  installApplication(QStringLiteral("com.apple.iPhoto"), QStringLiteral("7.1.5"));
  installApplication(QStringLiteral("com.apple.Aperture"), QStringLiteral("1.0"));
  // Quit answers the first alert; launching stops there, so the second check, the backup default
  // and the main window with its sheet never happen, which also fixes their order.
  _modals.alertAnswer = kVLTAlertAlternateReturn;
  EXPECT_FALSE(launch());
  EXPECT_EQ(delegate().mainWindowController(), nullptr);
  EXPECT_EQ(_modals.alerts.size(), 1) << "the Aperture check does not run";
  EXPECT_FALSE(_defaults->contains(kVLTDefaultsBackupCopyPath)) << "nothing after the checks ran";
  EXPECT_TRUE(_sheets.begun.isEmpty());
}

TEST_F(VLTApplicationDelegateTest, BackupPathWrittenWhenMissingOrEmptyAndKeptWhenSet) {
  const struct {
    QVariant stored;  // invalid: missing
    QString expected;
  } cases[] = {
      {QVariant(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Vaultshot/BackupCopy/")},
      {QVariant(QString()), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Vaultshot/BackupCopy/")},
      {QVariant(QStringLiteral("~/Pictures/Kept/")), QStringLiteral("~/Pictures/Kept/")},
  };
  // Missing or empty stored values are replaced by a BackupCopy folder under XDG_DATA_HOME, with a
  // trailing slash; a set value is kept as written, tilde included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.isValid() ? c.stored.toString().toStdString() : "missing");
    // Drops the previous delegate so each case launches afresh against the edited defaults.
    TearDown();
    if (c.stored.isValid())
      _defaults->setObject(kVLTDefaultsBackupCopyPath, c.stored);
    else
      _defaults->removeObjectForKey(kVLTDefaultsBackupCopyPath);
    ASSERT_TRUE(launch());
    EXPECT_EQ(_defaults->stringForKey(kVLTDefaultsBackupCopyPath), c.expected);
    // Written to the store, not only held in memory.
    EXPECT_EQ(VLTUserDefaults(q(_dir / "defaults.ini")).stringForKey(kVLTDefaultsBackupCopyPath), c.expected);
  }
}

TEST_F(VLTApplicationDelegateTest, PollingOffLibraryNotRunningOffersTheLaunch) {
  const std::filesystem::path launched = _dir / "launched";
  // The entry's Exec touches a file, so a launch leaves visible evidence.
  installApplication(QStringLiteral("com.apple.iPhoto"), QStringLiteral("9.2"),
                     QStringLiteral("/usr/bin/touch %1").arg(q(launched)));
  ASSERT_TRUE(launch());
  EXPECT_TRUE(window().window().isVisible());
  // With polling off and no library running, exactly one sheet offers to launch the library
  // application.
  ASSERT_EQ(_sheets.begun.size(), 1);
  const VLTAlertRequest& sheet = _sheets.begun[0];
  EXPECT_EQ(sheet.context, QStringLiteral("startiPhoto"));
  EXPECT_EQ(sheet.messageText, QStringLiteral("iPhoto is not running"));
  EXPECT_EQ(sheet.informativeText, QStringLiteral("Would you like to open iPhoto?"));
  EXPECT_EQ(sheet.defaultButton, QStringLiteral("Launch iPhoto"));
  EXPECT_EQ(sheet.alternateButton, QStringLiteral("Cancel"));
  EXPECT_TRUE(_sheets.hasAttachedSheet(window().window()));
  // "--" is the pool text while no library is reachable, and no poller timer runs.
  EXPECT_EQ(poolString(), QStringLiteral("--"));
  EXPECT_FALSE(_communicator->hasLivePollerTimer());

  // The default button starts the entry's Exec; the process runs on its own, so the test waits up
  // to five seconds for the file.
  _sheets.answer({kVLTAlertDefaultReturn, false});
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(launched); }, 5000))
      << "\"Launch iPhoto\" starts the application of the desktop entry";
}

TEST_F(VLTApplicationDelegateTest, CancelLeavesTheLibraryApplicationAlone) {
  const std::filesystem::path launched = _dir / "launched";
  installApplication(QStringLiteral("com.apple.iPhoto"), QStringLiteral("9.2"),
                     QStringLiteral("/usr/bin/touch %1").arg(q(launched)));
  ASSERT_TRUE(launch());
  _sheets.answer({kVLTAlertAlternateReturn, false});
  // Gives any started process time to create the file before checking it is absent.
  QTest::qWait(300);
  EXPECT_FALSE(std::filesystem::exists(launched));
}

// With the poller state stored on, the running poller replaces the sheet, and the window's poll
// button is set from that state.
TEST_F(VLTApplicationDelegateTest, PollingOnLibraryNotRunningStartsThePollerWithoutSheet) {
  _defaults->setObject(kVLTDefaultsLivePollerState, true);
  ASSERT_TRUE(launch());
  EXPECT_TRUE(_sheets.begun.isEmpty());
  EXPECT_EQ(poolString(), QStringLiteral("--"));
  EXPECT_TRUE(_communicator->hasLivePollerTimer());
  EXPECT_TRUE(window().form().iPhotoPollButton->isChecked()) << "the window shows the poller's state";
}

TEST_F(VLTApplicationDelegateTest, LibraryRunningCountsAndUpdatesThePreview) {
  // Three photos with the first marked, so the pool text reads "1 encrypted".
  startLibrary(3);
  ASSERT_TRUE(launch());
  EXPECT_TRUE(_sheets.begun.isEmpty());
  EXPECT_EQ(poolString(), QStringLiteral("1 encrypted"));
  EXPECT_FALSE(_communicator->hasLivePollerTimer());
  // Nothing is selected in the fresh library, so the preview shows the no-selection picture; with
  // polling off this update happens during launch.
  EXPECT_EQ(QFileInfo(window().preview().shownPicturePath()).fileName(), QStringLiteral("iPhotoNoSelection.jpg"))
      << "with polling off the preview is updated at once";
}

TEST_F(VLTApplicationDelegateTest, BecomingActiveUpdatesOnlyWithPollingOffAndTheLibraryRunning) {
  // Not running: nothing to update.
  ASSERT_TRUE(launch());
  // Without a running library, becoming active leaves the preview as it was.
  const QString before = window().preview().shownPicturePath();
  delegate().applicationDidBecomeActive();
  EXPECT_EQ(window().preview().shownPicturePath(), before);

  for (const bool polling : {false, true}) {
    SCOPED_TRACE(polling ? "polling on" : "polling off");
    TearDown();
    // A fresh presenter drops the pending sheet of the earlier launch.
    _sheets = VLTAnsweringAlertPresenter();
    _defaults->setObject(kVLTDefaultsLivePollerState, polling);
    // A long interval: no tick comes between the steps of the test.
    _defaults->setObject(kVLTDefaultsLivePollingSpeed, 600.0);
    startLibrary(2);
    ASSERT_TRUE(launch());
    auto reply = _standin->proxy().SetSelection(IPObjectSpecifierList{{kVLTScriptingClassPhoto, _photos[1]}});
    reply.waitForFinished();
    ASSERT_FALSE(reply.isError()) << reply.error().message().toStdString();
    delegate().applicationDidBecomeActive();
    // With polling off, becoming active updates the preview to the selected photo; with polling on
    // it leaves that to the poller, which does not tick within the 600-second interval, so the
    // name stays "--".
    EXPECT_EQ(previewName(), polling ? QStringLiteral("--") : QStringLiteral("Photo1"));
  }
}

TEST_F(VLTApplicationDelegateTest, CommunicatorUpdatesReachTheMainWindow) {
  startLibrary(2);
  ASSERT_TRUE(launch());
  auto reply = _standin->proxy().SetSelection(IPObjectSpecifierList{{kVLTScriptingClassPhoto, _photos[0]}});
  reply.waitForFinished();
  VLTCommunicatorDelegate& asDelegate = delegate();
  // Calls the delegate through its communicator-delegate interface, and the update reaches the
  // window's preview.
  asDelegate.updateCurrentiPhotoPicture(_communicator.get());
  EXPECT_EQ(previewName(), QStringLiteral("Photo0"));
}

TEST_F(VLTApplicationDelegateTest, MenuCommandsReachTheMainWindow) {
  ASSERT_TRUE(launch());
  // Found by their words; every menu and item has an access key.
  const auto action = [&](const QString& text) -> QAction* {
    for (QAction* candidate : window().window().menuBar()->findChildren<QAction*>())
      if (QString(candidate->text()).remove(QLatin1Char('&')) == text) return candidate;
    return nullptr;
  };
  for (const QString& text : {QStringLiteral("History"), QStringLiteral("iPhoto"), QStringLiteral("Clear History…"),
                              QStringLiteral("About Vaultshot"), QStringLiteral("Preferences…"),
                              QStringLiteral("Vaultshot Help"), QStringLiteral("Encrypt or Decrypt Selection…")}) {
    ASSERT_NE(action(text), nullptr) << text.toStdString();
    EXPECT_TRUE(action(text)->text().contains(QLatin1Char('&'))) << text.toStdString();
  }
  for (QAction* menu : window().window().menuBar()->actions()) EXPECT_TRUE(menu->text().contains(QLatin1Char('&')));
  EXPECT_EQ(action(QStringLiteral("Encrypt or Decrypt Selection…"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
  _sheets.answer({kVLTAlertAlternateReturn, false});  // the panes stay put while a sheet is up
  QTabWidget& tabs = *window().form().tabView;
  action(QStringLiteral("History"))->trigger();
  // The history pane is tab 1 and the library pane tab 0.
  EXPECT_EQ(tabs.currentIndex(), 1);
  action(QStringLiteral("iPhoto"))->trigger();
  EXPECT_EQ(tabs.currentIndex(), 0);
  action(QStringLiteral("Preferences…"))->trigger();
  // The preferences controller is created on demand by its menu command.
  EXPECT_NE(delegate().preferencesController(), nullptr);
}

TEST_F(VLTApplicationDelegateTest, PreferencesEditTheDefaultsAndFollowThem) {
  _defaults->setObject(kVLTDefaultsBackupCopyPath, QStringLiteral("~/Backups/"));
  ASSERT_TRUE(launch());
  delegate().doShowPreferencePane();
  VLTPreferencesController* preferences = delegate().preferencesController();
  ASSERT_NE(preferences, nullptr);
  EXPECT_TRUE(preferences->window().isVisible());
  EXPECT_FALSE(preferences->backupCopyBox().isChecked());
  EXPECT_EQ(preferences->backupCopyPathField().text(), QStringLiteral("~/Backups/"));
  // With no interval stored, the field shows the communicator's default of 2.
  EXPECT_DOUBLE_EQ(preferences->livePollingSpeedField().value(), 2.0) << "the communicator's default";

  preferences->backupCopyBox().setChecked(true);
  // The box writes the default as soon as it changes.
  EXPECT_TRUE(_defaults->boolForKey(kVLTDefaultsBackupCopy));
  preferences->backupCopyPathField().setText(QStringLiteral("~/Elsewhere/"));
  // setText does not emit editingFinished, the signal on which the path field writes the default,
  // so the test emits it.
  emit preferences->backupCopyPathField().editingFinished();
  EXPECT_EQ(_defaults->stringForKey(kVLTDefaultsBackupCopyPath), QStringLiteral("~/Elsewhere/"));

  // A new interval reaches the running poller at once.
  _communicator->setLivePollerState(true);
  preferences->livePollingSpeedField().setValue(5.0);
  EXPECT_DOUBLE_EQ(_defaults->doubleForKey(kVLTDefaultsLivePollingSpeed), 5.0);
  // The poller keeps running after the interval changes.
  EXPECT_TRUE(_communicator->hasLivePollerTimer());

  _defaults->setObject(kVLTDefaultsBackupCopy, false);
  EXPECT_FALSE(preferences->backupCopyBox().isChecked()) << "the window follows changes made elsewhere";

  delegate().doShowPreferencePane();
  // A second request reuses the existing controller.
  EXPECT_EQ(delegate().preferencesController(), preferences) << "created once";
}

// Without a browser to open it, help opens in a window of its own at the same place.
TEST_F(VLTApplicationDelegateTest, HelpWithoutABrowserOpensInItsOwnWindow) {
  ASSERT_TRUE(launch());
  delegate().doShowFirstHelp();  // the offscreen desktop opens no address
  ASSERT_NE(delegate().helpViewer(), nullptr);
  EXPECT_TRUE(delegate().helpViewer()->isVisible());
  // The help page is a local file opened at its first-use anchor.
  EXPECT_EQ(delegate().helpViewer()->shownPage().fragment(), QStringLiteral("first-use"));
  EXPECT_TRUE(delegate().helpViewer()->shownPage().isLocalFile());
}

TEST_F(VLTApplicationDelegateTest, AboutLinkAndHelpOpenWithTheDesktop) {
  VLTURLCatcher catcher;
  // URL handlers are process-wide, so https and file addresses go to the catcher until unset
  // below.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
  ASSERT_TRUE(launch());

  _modals.onWindow = [](QDialog& window) {
    // Runs during the about window's modal run; the link field must exist under this object name,
    // and its text carries underline styling.
    auto* link = window.findChild<VLTTextCField*>(QStringLiteral("aboutLinkView"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text().contains(QStringLiteral("underline")));
    // A click near the corner, away from the link text, still opens the address.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
  };
  delegate().orderAboutPanel();
  EXPECT_EQ(_modals.windows, QStringList{QStringLiteral("aboutWindow")});

  delegate().doShowFirstHelp();
  // Unset before the checks, so a failing assertion below cannot leave later tests sending
  // addresses to this catcher after it is gone.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

  // Exactly two addresses: the about link first, the help page second.
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0], QUrl(kVLTMakerWebPage)) << "a click anywhere in the field";
  const QUrl help = catcher.opened[1];
  EXPECT_TRUE(help.isLocalFile());
  EXPECT_EQ(help.fragment(), QStringLiteral("first-use"));
  QFile page(help.toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  // The page file exists and holds the anchor the address points to.
  EXPECT_TRUE(page.readAll().contains("id=\"first-use\"")) << "the anchor exists on the page";
}

}  // namespace

#include "VLTApplicationDelegateTests.moc"
