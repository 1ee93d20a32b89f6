// The main window against the real photo library application, each test on its own bus: the
// preview's states and counting rule, the set comparison of selections, the command flow
// through the password sheet, the alerts, the panes and the history table.
#include "IPLibrary.h"
#include "VLTAppTestSupport.h"
#include "VLTHistoryTableModel.h"
#include "VLTLogManager.h"
#include "VLTMainWindowCommands.h"
#include "VLTMainWindowController.h"
#include "VLTMainWindowPanes.h"
#include "VLTMainWindowPreview.h"
#include "VLTPropertyList.h"
#include "VLTRevealInFileManager.h"
#include "VLTScriptingBridge.h"
#include "VLTStandinProcess.h"
#include "VLTStatusBarController.h"
#include "VLTStatusBarView.h"
#include "VLTTestSupport.h"
#include "VLTUI.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTMainWindowController.h"
#include "ui_VLTPassword.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Converts a filesystem path to a QString through its string form; every path the fixture hands to
// Qt, the defaults, the history or the library helpers goes through it.
QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// AppleScript text that markSelection runs through the communicator's application. It tags
// whatever is currently selected in the library with the keyword, so a test marks photos by
// selecting them first and then running it.
const QString kAssignMarker =
    QStringLiteral("tell application \"iPhoto\" to assign keyword \"Vaultshot\" to photos of selection");

// Each test gets a fresh temporary directory holding its own defaults and history files. The
// library process, the communicator and the controller start empty and are built only when a test
// asks for them.
class VLTMainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The Qt application has to exist before any widget or settings object is built.
    VLTEnsureQtApplication();
    // Defaults and history files sit in the per-test directory, so no test sees another's settings
    // or log.
    _defaults = std::make_unique<VLTUserDefaults>(q(_dir / "defaults.ini"));
    _history = std::make_unique<VLTLogManager>(q(_dir / "VLTLog.log"));
  }
  void TearDown() override {
    // The controller was built over *_communicator, so it is destroyed first, then the
    // communicator, then the library process that both talk to.
    _controller.reset();
    _communicator.reset();
    _standin.reset();
  }

  // A library of `count` photos, the first `encrypted` of them marked, an album "Trip" that
  // holds them all and an album "Empty" that holds none.
  QString makeLibrary(int count, int encrypted) {
    // The fixed name means each test calls makeLibrary at most once.
    const QString path = q(_dir / "Library");
    // Fills _photos with the new photos' ids in creation order. EXPECT is used rather than ASSERT
    // because gtest allows fatal assertions only in functions that return void.
    auto library = VLTCreateLibraryWithPhotos(path, count, _photos);
    EXPECT_TRUE(library);
    EXPECT_EQ(_photos.size(), count);
    // The keyword has to be defined before it can be assigned.
    // AMissingKeywordIsToldBeforeThePasswordSheet builds its library without this helper so the
    // keyword stays undefined.
    library->defineKeyword(kVLTMarkerKeyword);
    // mid(0, encrypted) takes the first `encrypted` ids. For example, makeLibrary(3, 1) marks only
    // _photos[0] and leaves _photos[1] and _photos[2] clear.
    if (encrypted > 0) library->assignKeyword(_photos.mid(0, encrypted), kVLTMarkerKeyword);
    // The album ids are kept so that tests can select an album as a whole with select().
    _album = library->createAlbum(QStringLiteral("Trip"), _photos);
    _emptyAlbum = library->createAlbum(QStringLiteral("Empty"), {});
    return path;
  }

  void startLibrary(const QString& path) {
    // Starts the library application on the given path. Tests that need no running library, such
    // as the stopped state, skip this step.
    _standin = std::make_unique<VLTStandinInstance>(path);
    ASSERT_TRUE(_standin->isServing());
  }

  // The communicator and controller are built lazily, in that order. A test that wants a different
  // history, its own communicator or particular defaults sets them up before its first call here.
  VLTMainWindowController& window() {
    if (!_communicator) _communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
    if (!_controller) {
      // The window uses _windowHistory when a test has set one and the fixture's own _history
      // otherwise.
      VLTLogManager& history = _windowHistory ? *_windowHistory : *_history;
      VLTMainWindowServices services{*_communicator, *_defaults, history, _alerts, _workflows,
                                     [this](const QString& path) { _revealed.append(path); }};
      _controller = std::make_unique<VLTMainWindowController>(services);
    }
    return *_controller;
  }
  const Ui::VLTMainWindowController& form() { return window().form(); }

  // Sets the library application's selection over the library process's bus proxy. It waits for
  // the reply so that the next update reads the new selection, not the old one.
  void select(const QList<std::pair<QString, int>>& objects) {
    IPObjectSpecifierList list;
    // Each pair is a scripting class and an object id, so photos and albums can be mixed in one
    // selection.
    for (const auto& [scriptingClass, id] : objects) list.append({scriptingClass, id});
    auto reply = _standin->proxy().SetSelection(list);
    reply.waitForFinished();
    ASSERT_FALSE(reply.isError()) << reply.error().message().toStdString();
  }
  void selectPhotos(const QList<int>& ids) {
    QList<std::pair<QString, int>> objects;
    for (int id : ids) objects.append({kVLTScriptingClassPhoto, id});
    select(objects);
  }
  // Marks only what is selected at that moment. Callers therefore select the photos to mark first
  // and reselect what they want shown afterwards.
  void markSelection() { ASSERT_TRUE(_communicator->application().runScript(kAssignMarker).succeeded); }

  // Types the password into the open sheet, twice when it asks twice (encrypting).
  void typePassword(const QString& password) {
    // The sheet exists only after doEncryptDecryptiPhotoSelection has opened it.
    VLTPasswordWindowController* sheet = window().commands().passwordSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->form().passwordField, password);
    // The verify field is visible only when encrypting. A decrypt sheet therefore gets the
    // password typed once.
    if (!sheet->form().verifyField->isHidden()) QTest::keyClicks(sheet->form().verifyField, password);
  }

  // What the pane shows, in one line per element, for readable failures.
  struct Pane {
    // The command button's tag property: 27 when the command encrypts and 28 when it decrypts, as
    // the tests below expect.
    int tag;
    QString title;
    bool enabled;
    // `picture` is only the file name of the shown picture's path, so it can be compared with
    // names such as "iPhotoStopped.jpg".
    QString name, type, original, image, thumbnail, status, picture;
  };
  // Reads every element in one pass so that a failing comparison shows one consistent snapshot of
  // the pane.
  Pane pane() {
    const auto& f = form();
    return {f.iPhotoDoEncryptDecrypt->property("tag").toInt(), f.iPhotoDoEncryptDecrypt->text(),
            f.iPhotoDoEncryptDecrypt->isEnabled(), f.iPhotoPreviewName->text(), f.iPhotoPreviewType->text(),
            f.iPhotoPreviewOriginalPath->text(), f.iPhotoPreviewImagePath->text(), f.iPhotoPreviewThumbnailPath->text(),
            f.iPhotoPreviewStatus->text(), QFileInfo(window().preview().shownPicturePath()).fileName()};
  }
  // Every text field shows "--" when nothing is shown. The picture is checked separately because
  // it differs from state to state.
  void expectDefaultFields() {
    const Pane p = pane();
    for (const QString& field : {p.name, p.type, p.original, p.image, p.thumbnail, p.status})
      EXPECT_EQ(field, QStringLiteral("--"));
  }
  void expectCommand(int tag, const QString& title, bool enabled) {
    const Pane p = pane();
    EXPECT_EQ(p.tag, tag);
    EXPECT_EQ(p.title, title);
    EXPECT_EQ(p.enabled, enabled);
  }

  VLTTestTempDir _dir;
  std::unique_ptr<VLTUserDefaults> _defaults;
  std::unique_ptr<VLTLogManager> _history;
  // Set it before the first window() call; once the controller exists it keeps the history it was
  // given.
  VLTLogManager* _windowHistory = nullptr;  // another history for the window than _history
  // Records each alert the window begins in `begun`, keeps it attached until a test calls
  // answer(), and reports whether a sheet is still attached.
  VLTAnsweringAlertPresenter _alerts;
  // The encrypt and decrypt callables run when the password sheet's OK goes through. Tests replace
  // them to observe or fail a run; RealRunsEncryptRefuseAWrongPasswordAndDecrypt leaves them
  // unset.
  VLTSelectionWorkflows _workflows;
  QStringList _revealed;
  // Photo ids in creation order. Index n is the photo named "Photon", for example _photos[1] is
  // shown as "Photo1".
  QList<int> _photos;
  int _album = 0;
  int _emptyAlbum = 0;
  std::unique_ptr<VLTStandinInstance> _standin;
  std::unique_ptr<VLTiPhotoCommunicator> _communicator;
  std::unique_ptr<VLTMainWindowController> _controller;
};

// Serves events for up to `ms` milliseconds, until `done` holds.
bool spin(int ms, const std::function<bool()>& done) {
  // The timeout is counted from this call, not per slice.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms && !done()) VLTRunEventLoopFor(10);
  // Checked once more after the loop, so the result reflects the state after the last slice even
  // when the time ran out.
  return done();
}

// The plain titles are shown for a single photo and whenever the selection is all one kind. A
// mixed selection gets a counted title such as "Encrypt 3 Photos".
const QString kEncryptTitle = QStringLiteral("Encrypt iPhoto Selection");
const QString kDecryptTitle = QStringLiteral("Decrypt iPhoto Selection");

// ---- preview states

TEST_F(VLTMainWindowTest, InitialThenStoppedThenNoSelection) {
  // The first window() builds the window with no library running and no update done yet, which
  // shows the "Empty.jpg" placeholder.
  window();
  expectDefaultFields();
  EXPECT_EQ(pane().picture, QStringLiteral("Empty.jpg"));
  EXPECT_TRUE(form().iPhotoFileNotHere->isHidden());
  EXPECT_FALSE(form().iPhotoFileNotHere->pixmap().isNull()) << "the warning icon is set up";

  // "--" in the pool means not counted yet. Without a library nothing can count it, so it stays.
  window().statusBarController().setPoolString(QStringLiteral("--"));
  // A null source means a full update rather than a poll. With no library running it shows the
  // stopped picture.
  window().updateCurrentiPhotoPicture(nullptr);
  EXPECT_EQ(pane().picture, QStringLiteral("iPhotoStopped.jpg"));
  expectCommand(27, kEncryptTitle, false);
  expectDefaultFields();
  EXPECT_EQ(window().statusBarController().poolString(), QStringLiteral("--")) << "nothing to count without the library";
  EXPECT_FALSE(form().iPhotoQuitButton->isEnabled()) << "nothing to quit";

  // makeLibrary(3, 1) marks one photo, so the recount below turns "--" into "1 encrypted".
  startLibrary(makeLibrary(3, 1));
  window().updateCurrentiPhotoPicture(_communicator.get());  // a poll
  EXPECT_EQ(pane().picture, QStringLiteral("iPhotoNoSelection.jpg"));
  expectCommand(27, kEncryptTitle, false);
  expectDefaultFields();
  EXPECT_EQ(window().statusBarController().poolString(), QStringLiteral("1 encrypted")) << "a \"--\" is recounted";
  // With nothing selected, no selection is remembered for later polls to compare against.
  EXPECT_FALSE(window().preview().lastSelection().has_value());
  EXPECT_TRUE(form().iPhotoQuitButton->isEnabled());
}

TEST_F(VLTMainWindowTest, OnePhotoClearEncryptedAndMissing) {
  startLibrary(makeLibrary(2, 1));
  // An already counted pool string is kept by later updates, even though this library holds only
  // one marked photo.
  window().statusBarController().setPoolString(QStringLiteral("3 encrypted"));

  // _photos[1] is clear because makeLibrary(2, 1) marked only _photos[0].
  selectPhotos({_photos[1]});
  window().updateCurrentiPhotoPicture(nullptr);
  Pane p = pane();
  expectCommand(27, kEncryptTitle, true);
  EXPECT_EQ(p.status, QStringLiteral("Clear Photo"));
  EXPECT_EQ(p.name, QStringLiteral("Photo1"));
  EXPECT_FALSE(p.type.isEmpty());
  EXPECT_NE(p.type, QStringLiteral("--"));
  // The pane shows the original's path from the Originals folder on. The thumbnail path, by
  // contrast, is absolute and carries no library folder name.
  EXPECT_TRUE(p.original.startsWith(QStringLiteral("/Originals/"))) << p.original.toStdString();
  EXPECT_TRUE(p.thumbnail.startsWith(QLatin1Char('/'))) << p.thumbnail.toStdString();
  EXPECT_FALSE(p.thumbnail.contains(QStringLiteral("iPhoto Library")));
  EXPECT_TRUE(QFileInfo::exists(window().preview().shownPicturePath())) << "the thumbnail file is shown";
  EXPECT_NE(p.picture, QStringLiteral("iPhotoNoSelection.jpg"));
  EXPECT_EQ(window().statusBarController().poolString(), QStringLiteral("3 encrypted")) << "a counted pool is kept";

  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);
  expectCommand(28, kDecryptTitle, true);
  EXPECT_EQ(pane().status, QStringLiteral("Encrypted Photo"));
  EXPECT_TRUE(form().iPhotoFileNotHere->isHidden());

  // The photo's original file disappears: nothing to encrypt.
  const QString original = _communicator->application()
                               .propertyOf({kVLTScriptingClassPhoto, _photos[1]}, QStringLiteral("originalPath"))
                               ->toString();
  ASSERT_TRUE(QFile::remove(original));
  selectPhotos({_photos[1]});
  window().updateCurrentiPhotoPicture(nullptr);
  // With its original gone the clear photo cannot be encrypted. The button is disabled, the
  // warning icon appears and the path turns red.
  expectCommand(27, kEncryptTitle, false);
  EXPECT_FALSE(form().iPhotoFileNotHere->isHidden());
  EXPECT_EQ(form().iPhotoPreviewOriginalPath->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(pane().name, QStringLiteral("Photo1"));
  // Type and status keep what the previous photo showed; only the name and path fields follow the
  // new selection.
  EXPECT_EQ(pane().status, QStringLiteral("Encrypted Photo")) << "type and status keep what they showed";

  // The next photo turns the colour and the icon back.
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);
  EXPECT_TRUE(form().iPhotoFileNotHere->isHidden());
  EXPECT_EQ(form().iPhotoPreviewOriginalPath->palette().color(QPalette::WindowText), QColor(Qt::black));

  // Reveal acts on the single photo shown, by tag.
  for (int tag : {10, 11, 12, 13}) window().preview().doRevealItemInFinder(tag);
  ASSERT_EQ(_revealed.size(), 3);
  EXPECT_TRUE(_revealed[0].contains(QStringLiteral("/Originals/")));
  EXPECT_NE(_revealed[1], _revealed[0]);
  EXPECT_TRUE(form().revealOriginalButton->isEnabled());

  // With nothing selected there is nothing to reveal: not the last photo's folder.
  selectPhotos({});
  window().updateCurrentiPhotoPicture(nullptr);
  for (int tag : {10, 11, 12}) window().preview().doRevealItemInFinder(tag);
  EXPECT_EQ(_revealed.size(), 3);
  for (QToolButton* button : {form().revealOriginalButton, form().revealImageButton, form().revealThumbnailButton})
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(VLTMainWindowTest, CountingRuleForAlbumsAndSeveralPhotos) {
  startLibrary(makeLibrary(5, 0));
  // Cases run in order and build on one another: photos marked in one case stay marked in every
  // later case.
  struct Case {
    QList<int> newlyMarked;  // indexes of photos marked before this case
    int encrypted;
    int tag;
    QString title;
    QString status;
  };
  // The rule traced through the table. With none encrypted, the plain encrypt title is shown with
  // "0 Encrypted Photos". With 2 of 5 encrypted, the title counts the 3 clear photos. With all 5
  // encrypted, tag 28 and the plain decrypt title are shown with "0 Clear Photos".
  const Case cases[] = {{{}, 0, 27, kEncryptTitle, QStringLiteral("0 Encrypted Photos")},
                        {{0, 1}, 2, 27, QStringLiteral("Encrypt 3 Photos"), QStringLiteral("2 encrypted, 3 clear")},
                        {{2, 3}, 4, 27, QStringLiteral("Encrypt 1 Photo"), QStringLiteral("4 encrypted, 1 clear")},
                        {{4}, 5, 28, kDecryptTitle, QStringLiteral("0 Clear Photos")}};
  for (const Case& c : cases) {
    // Labels any failure with the case's encrypted count.
    SCOPED_TRACE(c.encrypted);
    if (!c.newlyMarked.isEmpty()) {
      QList<int> ids;
      for (int index : c.newlyMarked) ids.append(_photos[index]);
      // Marking works on the selection, which is why the album is selected again right after.
      selectPhotos(ids);
      markSelection();
    }
    // Selecting the album and then every photo must give the same tag, title and status. Only the
    // name, picture and placeholder fields differ between the two.
    select({{kVLTScriptingClassAlbum, _album}});
    window().updateCurrentiPhotoPicture(nullptr);
    Pane p = pane();
    expectCommand(c.tag, c.title, true);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.name, QStringLiteral("Album:Trip (5 photos)"));
    EXPECT_EQ(p.picture, QStringLiteral("iPhotoAlbumSelection.jpg"));
    for (const QString& field : {p.type, p.original, p.image, p.thumbnail}) EXPECT_EQ(field, QStringLiteral("album-selection"));

    selectPhotos(_photos);
    window().updateCurrentiPhotoPicture(nullptr);
    p = pane();
    expectCommand(c.tag, c.title, true);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.name, QStringLiteral("5 photos"));
    EXPECT_EQ(p.picture, QStringLiteral("iPhotoMultiSelection.jpg"));
    for (const QString& field : {p.type, p.original, p.image, p.thumbnail}) EXPECT_EQ(field, QStringLiteral("multi-selection"));
  }

  // An album with no photos has nothing to act on: the command is disabled and the status is "--".
  select({{kVLTScriptingClassAlbum, _emptyAlbum}});
  window().updateCurrentiPhotoPicture(nullptr);
  expectCommand(27, kEncryptTitle, false);
  EXPECT_EQ(pane().picture, QStringLiteral("iPhotoNoImageInAlbum.jpg"));
  EXPECT_EQ(pane().name, QStringLiteral("Album:Empty (0 photos)"));
  EXPECT_EQ(pane().status, QStringLiteral("--"));
}

TEST_F(VLTMainWindowTest, PollWithTheSameSelectionInAnotherOrderChangesNothing) {
  startLibrary(makeLibrary(2, 0));
  // A non-null source makes the update a poll. Polls redraw only when the selection differs from
  // the last one seen.
  QObject poller;
  selectPhotos({_photos[0], _photos[1]});
  window().updateCurrentiPhotoPicture(&poller);
  EXPECT_EQ(pane().status, QStringLiteral("0 Encrypted Photos"));

  // One of them is encrypted meanwhile; the poll sees the same set and leaves the pane alone.
  selectPhotos({_photos[0]});
  markSelection();
  // [1, 0, 1] is the same set as [0, 1], so the poll leaves the pane as it was, even though the
  // counts are now out of date.
  selectPhotos({_photos[1], _photos[0], _photos[1]});
  window().updateCurrentiPhotoPicture(&poller);
  EXPECT_EQ(pane().status, QStringLiteral("0 Encrypted Photos"));
  expectCommand(27, kEncryptTitle, true);

  // A full update redraws.
  window().updateCurrentiPhotoPicture(nullptr);
  EXPECT_EQ(pane().status, QStringLiteral("1 encrypted, 1 clear"));
  expectCommand(27, QStringLiteral("Encrypt 1 Photo"), true);
}

TEST_F(VLTMainWindowTest, EmptySelectionThenTheSamePhotoRefreshesEvenFromAPoll) {
  startLibrary(makeLibrary(1, 0));
  QObject poller;
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(&poller);
  EXPECT_EQ(pane().status, QStringLiteral("Clear Photo"));

  selectPhotos({});
  // Seeing an empty selection drops the remembered one.
  window().updateCurrentiPhotoPicture(&poller);
  EXPECT_EQ(pane().picture, QStringLiteral("iPhotoNoSelection.jpg"));
  EXPECT_FALSE(window().preview().lastSelection().has_value());

  // Nothing is remembered now, so even a poll of the same photo redraws the pane.
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(&poller);
  EXPECT_EQ(pane().status, QStringLiteral("Clear Photo"));
  EXPECT_EQ(pane().name, QStringLiteral("Photo0"));
  expectCommand(27, kEncryptTitle, true);
}

// ---- commands and the password sheet

TEST_F(VLTMainWindowTest, SheetAsksTwiceAndOffersTheHintOnlyWhenEncrypting) {
  startLibrary(makeLibrary(2, 1));
  // The window is shown so that the sheet can attach to it as its parent.
  window().window().show();
  struct Case {
    int photo;
    bool hint;
    int height;
  } cases[] = {{1, true, 184}, {0, false, 118}};
  for (const Case& c : cases) {
    selectPhotos({_photos[c.photo]});
    window().updateCurrentiPhotoPicture(nullptr);
    window().doEncryptDecryptiPhotoSelection();
    VLTPasswordWindowController* sheet = window().commands().passwordSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isSheet());
    EXPECT_EQ(sheet->parentWidget(), &window().window());
    // The sheet's operation uses the same tags as the command button: 27 encrypts, 28 decrypts.
    EXPECT_EQ(sheet->vltOperation(), c.hint ? 27 : 28);
    EXPECT_EQ(sheet->form().hintField->isHidden(), !c.hint);
    EXPECT_EQ(sheet->form().verifyField->isHidden(), !c.hint) << "the password twice exactly when encrypting";
    EXPECT_EQ(sheet->height(), c.height);
    if (c.hint) {
      EXPECT_EQ(sheet->hint(), QString()) << "the word Hint is a placeholder, no text";
      EXPECT_TRUE(sheet->form().hintField->isEnabled());
    }
    EXPECT_TRUE(window().hasAttachedSheet());
    // Cancel runs the sheet's callback, after which the commands object no longer holds a sheet.
    sheet->pressCancel();
    EXPECT_EQ(window().commands().passwordSheet(), nullptr) << "disposed of after the callback";
  }
}

TEST_F(VLTMainWindowTest, CancelNoPasswordOrTwoDifferentPasswordsDoNothing) {
  startLibrary(makeLibrary(1, 0));
  int runs = 0;
  // Counts calls to the encrypt workflow. All three attempts below must leave the count at zero.
  _workflows.encrypt = [&](const VLTSecret&, const QString&, VLTError*) { return ++runs, 0; };
  window().window().show();
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);
  // The spies prove that no run touched the status bar: a run would change its acting state or its
  // pool string.
  QSignalSpy acting(&window().statusBarController(), &VLTStatusBarController::actingChanged);
  QSignalSpy pool(&window().statusBarController(), &VLTStatusBarController::poolStringChanged);

  window().doEncryptDecryptiPhotoSelection();
  QTest::keyClicks(window().commands().passwordSheet()->form().passwordField, QStringLiteral("pw"));
  window().commands().passwordSheet()->pressCancel();
  window().doEncryptDecryptiPhotoSelection();
  // OK is pressed with both fields empty.
  window().commands().passwordSheet()->pressOK();  // OK forced with an empty password
  window().doEncryptDecryptiPhotoSelection();
  VLTPasswordWindowController* sheet = window().commands().passwordSheet();
  QTest::keyClicks(sheet->form().passwordField, QStringLiteral("pw"));
  QTest::keyClicks(sheet->form().verifyField, QStringLiteral("wp"));
  sheet->pressOK();
  // Mismatched passwords keep the same sheet open so that the user can type them again.
  EXPECT_EQ(window().commands().passwordSheet(), sheet) << "the sheet stays for the second password";
  EXPECT_TRUE(window().hasAttachedSheet());
  sheet->pressCancel();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(acting.count(), 0);
  EXPECT_EQ(pool.count(), 0);
  EXPECT_TRUE(_alerts.begun.isEmpty());
}

// A library without the marker keyword is told before the password is typed, not after.
TEST_F(VLTMainWindowTest, AMissingKeywordIsToldBeforeThePasswordSheet) {
  const QString path = q(_dir / "Library");
  // The library is made without makeLibrary, so the marker keyword is never defined.
  ASSERT_TRUE(VLTCreateLibraryWithPhotos(path, 1, _photos));
  startLibrary(path);
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);
  window().doEncryptDecryptiPhotoSelection();
  // The check happens before any sheet opens; the only result is a single alert.
  EXPECT_EQ(window().commands().passwordSheet(), nullptr);
  ASSERT_EQ(_alerts.begun.size(), 1);
  EXPECT_EQ(_alerts.begun[0].messageText,
            QStringLiteral("You need first to create manually a keyword called \"Vaultshot\" in iPhoto"));
}

TEST_F(VLTMainWindowTest, OKRunsTheWorkflowBehindTheStatusBarAndRefreshes) {
  startLibrary(makeLibrary(1, 0));
  struct Seen {
    bool acting;
    QString status, password, hint;
  } seen{};
  // The status bar is read from inside the workflow, while the run is in progress.
  const auto statusBar = [this]() -> VLTStatusBarController& { return window().statusBarController(); };
  bool secondCommandRefused = false;
  bool fieldEmptyDuringRun = false;
  bool timerServed = false;
  bool timerServedBeforeRun = false;
  // Records the status bar state, password and hint at the moment the run starts. It also tries a
  // second command, reports progress, and marks the photo as a successful run would.
  _workflows.encrypt = [&](const VLTSecret& password, const QString& hint, VLTError*) {
    // The secret is read through c_str as UTF-8 text.
    seen = {statusBar().acting(), statusBar().statusString(), QString::fromUtf8(password.c_str()), hint};
    timerServedBeforeRun = timerServed;
    // A click on the command during the run's pauses opens no second sheet.
    VLTPasswordWindowController* running = window().commands().passwordSheet();
    fieldEmptyDuringRun = running && running->form().passwordField->text().isEmpty();
    window().doEncryptDecryptiPhotoSelection();
    // Refused means the same sheet object is still held and it is hidden, so no second sheet was
    // opened.
    secondCommandRefused = running && window().commands().passwordSheet() == running && !running->isVisible();
    emit _communicator->workflowProgress(0, 1, QStringLiteral("Photo0"));
    markSelection();  // what a successful run leaves behind
    return 0;
  };
  _workflows.decrypt = [&](const VLTSecret& password, VLTError*) {
    seen = {statusBar().acting(), statusBar().statusString(), QString::fromUtf8(password.c_str()), {}};
    return 0;
  };
  window().window().show();
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);

  window().doEncryptDecryptiPhotoSelection();
  VLTPasswordWindowController* sheet = window().commands().passwordSheet();
  typePassword(QStringLiteral("secret"));
  sheet->form().hintField->setText(QStringLiteral("the dog"));
  // Queued before OK is clicked. It runs first only if the window serves the event loop between
  // the click and the workflow.
  QTimer::singleShot(0, [&] { timerServed = true; });
  // Clicking the real button goes through the same path as pressOK.
  sheet->form().okButton->click();
  EXPECT_TRUE(timerServedBeforeRun) << "the window gets a slice of the event loop before the run";
  EXPECT_TRUE(seen.acting);
  EXPECT_EQ(seen.status, QStringLiteral("Encrypting picture..."));
  EXPECT_EQ(seen.password, QStringLiteral("secret"));
  EXPECT_EQ(seen.hint, QStringLiteral("the dog"));
  EXPECT_TRUE(secondCommandRefused);
  EXPECT_TRUE(fieldEmptyDuringRun) << "the password leaves the sheet's field before the run";
  // After the run the sheet is detached, the status bar is idle with a null status string, and the
  // pool has been recounted from the now marked photo.
  EXPECT_FALSE(window().hasAttachedSheet());
  EXPECT_FALSE(statusBar().acting());
  EXPECT_TRUE(statusBar().statusString().isNull());
  EXPECT_EQ(statusBar().poolString(), QStringLiteral("1 encrypted"));
  expectCommand(28, kDecryptTitle, true);
  EXPECT_EQ(pane().status, QStringLiteral("Encrypted Photo")) << "the preview is redrawn in full";
  EXPECT_TRUE(_alerts.begun.isEmpty());

  // The photo is encrypted now, so the same command opens a decrypting sheet, and typePassword
  // types the password once.
  window().doEncryptDecryptiPhotoSelection();
  sheet = window().commands().passwordSheet();
  typePassword(QStringLiteral("other"));
  sheet->pressOK();
  EXPECT_TRUE(seen.acting);
  EXPECT_EQ(seen.status, QStringLiteral("Decrypting picture..."));
  EXPECT_EQ(seen.password, QStringLiteral("other"));
}

TEST_F(VLTMainWindowTest, FailedRunsShowTheirErrorAndNoRelaunchWarning) {
  startLibrary(makeLibrary(2, 1));
  _workflows.encrypt = [](const VLTSecret&, const QString&, VLTError* error) {
    *error = {kVLTErrorDomain, 2348, QStringLiteral("The photo could not be encrypted."),
              QStringLiteral("Check the library.")};
    return 2348;
  };
  // A failure code with no texts, to see what the alert falls back to.
  _workflows.decrypt = [](const VLTSecret&, VLTError*) { return 2345; };  // no texts came with it
  window().window().show();
  // The relaunch flag is set, yet failed runs must raise only their error alerts, two in all.
  _communicator->setNeedsRelaunchForUpdate(true);

  // _photos[1] is clear and goes through encrypt; _photos[0] is marked and goes through decrypt.
  for (int photo : {1, 0}) {
    selectPhotos({_photos[photo]});
    window().updateCurrentiPhotoPicture(nullptr);
    window().doEncryptDecryptiPhotoSelection();
    typePassword(QStringLiteral("pw"));
    window().commands().passwordSheet()->pressOK();
  }
  ASSERT_EQ(_alerts.begun.size(), 2);
  for (const auto& alert : _alerts.begun) EXPECT_EQ(alert.context, QStringLiteral("EncryptError"));
  EXPECT_EQ(_alerts.begun[0].messageText, QStringLiteral("The photo could not be encrypted."));
  EXPECT_EQ(_alerts.begun[0].informativeText, QStringLiteral("Check the library."));
  EXPECT_FALSE(_alerts.begun[1].messageText.isEmpty()) << "an error without texts still says something";
  // The fallback text includes the numeric code.
  EXPECT_TRUE(_alerts.begun[1].messageText.contains(QStringLiteral("2345")));
  // Each run recounts the pool even when it fails. The library still holds one marked photo.
  EXPECT_EQ(window().statusBarController().poolString(), QStringLiteral("1 encrypted")) << "refreshed all the same";
}

TEST_F(VLTMainWindowTest, RelaunchWarningUntilSuppressed) {
  startLibrary(makeLibrary(1, 0));
  bool needsRelaunch = true;
  _workflows.encrypt = [&](const VLTSecret&, const QString&, VLTError*) {
    // The workflow sets the flag as part of the run, so each call to run() decides whether a
    // warning is due.
    _communicator->setNeedsRelaunchForUpdate(needsRelaunch);
    return 0;
  };
  window().window().show();
  const auto run = [&] {
    selectPhotos({_photos[0]});
    window().updateCurrentiPhotoPicture(nullptr);
    window().doEncryptDecryptiPhotoSelection();
    typePassword(QStringLiteral("pw"));
    window().commands().passwordSheet()->pressOK();
  };

  run();
  ASSERT_EQ(_alerts.begun.size(), 1);
  const VLTAlertRequest& warning = _alerts.begun[0];
  EXPECT_EQ(warning.context, QStringLiteral("RelaunchWarning"));
  EXPECT_EQ(warning.messageText, QStringLiteral("Preview Update are pending!"));
  EXPECT_EQ(warning.informativeText, QStringLiteral("iPhoto may have to be relaunched to show updated preview"));
  EXPECT_EQ(warning.defaultButton, QStringLiteral("OK"));
  EXPECT_TRUE(warning.alternateButton.isEmpty());
  EXPECT_TRUE(warning.showsSuppressionButton);
  // Answered with the default button and the suppression box unticked. The key stays false, so the
  // warning is still shown next time.
  _alerts.answer({kVLTAlertDefaultReturn, false});
  EXPECT_FALSE(_defaults->boolForKey(kVLTDefaultsShowUpdateDialog)) << "not ticked: still shown next time";

  needsRelaunch = false;
  run();
  // With no relaunch needed there is no warning, whatever the key says.
  EXPECT_EQ(_alerts.begun.size(), 1) << "no relaunch needed, no warning";

  needsRelaunch = true;
  run();
  ASSERT_EQ(_alerts.begun.size(), 2);
  // Ticking the box sets the key. Once it is true, the next run that needs a relaunch raises no
  // alert.
  _alerts.answer({kVLTAlertDefaultReturn, true});
  EXPECT_TRUE(_defaults->boolForKey(kVLTDefaultsShowUpdateDialog));
  run();
  EXPECT_EQ(_alerts.begun.size(), 2) << "suppressed";
}

TEST_F(VLTMainWindowTest, RealRunsEncryptRefuseAWrongPasswordAndDecrypt) {
  startLibrary(makeLibrary(1, 0));
  // Set before window() builds the controller, so that the history pane reads the same logger the
  // workflows append to.
  _windowHistory = &VLTLogManager::sharedLogger();  // the one the workflows append to
  _windowHistory->clearLog();
  window().window().show();
  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);
  // These runs use the real workflows, because _workflows is left unset in this test.
  const auto run = [&](const QString& password) {
    window().doEncryptDecryptiPhotoSelection();
    typePassword(password);
    window().commands().passwordSheet()->pressOK();
  };
  const auto errorAlerts = [&] {
    QList<VLTAlertRequest> errors;
    for (const auto& alert : _alerts.begun)
      if (alert.context == kVLTEncryptErrorContext) errors.append(alert);
    return errors;
  };
  VLTHistoryTableModel& history = window().panes().historyModel();

  run(QStringLiteral("secret"));
  EXPECT_TRUE(errorAlerts().isEmpty());
  expectCommand(28, kDecryptTitle, true);
  EXPECT_EQ(pane().status, QStringLiteral("Encrypted Photo"));
  EXPECT_EQ(window().statusBarController().poolString(), QStringLiteral("1 encrypted"));
  ASSERT_EQ(history.rowCount(), 1);
  EXPECT_EQ(history.objectValue(kVLTLogOperationColumn, 0).toString(), QStringLiteral("Encrypt"));
  // The description starts at the library folder, not at the full path on disk.
  EXPECT_TRUE(history.objectValue(kVLTLogDescriptionColumn, 0).toString().startsWith(QStringLiteral("iPhoto Library/")));
  while (_alerts.hasAttachedSheet(window().window())) _alerts.answer({});

  // A wrong password must fail with the error's own texts, add no history row, and leave the photo
  // encrypted.
  run(QStringLiteral("wrong"));
  ASSERT_EQ(errorAlerts().size(), 1);
  const VLTAlertRequest failure = errorAlerts().first();
  EXPECT_FALSE(failure.messageText.isEmpty());
  EXPECT_FALSE(failure.messageText.contains(QStringLiteral("could not be completed (error"))) << "the error's own texts";
  expectCommand(28, kDecryptTitle, true);
  EXPECT_EQ(history.rowCount(), 1);
  while (_alerts.hasAttachedSheet(window().window())) _alerts.answer({});

  // The right password decrypts the photo: the pool drops to 0, the command flips back to encrypt,
  // and a second history row reads "Decrypt".
  run(QStringLiteral("secret"));
  EXPECT_EQ(errorAlerts().size(), 1);
  expectCommand(27, kEncryptTitle, true);
  EXPECT_EQ(pane().status, QStringLiteral("Clear Photo"));
  EXPECT_EQ(window().statusBarController().poolString(), QStringLiteral("0 encrypted"));
  ASSERT_EQ(history.rowCount(), 2);
  EXPECT_EQ(history.objectValue(kVLTLogOperationColumn, 1).toString(), QStringLiteral("Decrypt"));
}

// ---- panes, history, polling

TEST_F(VLTMainWindowTest, PaneCommandsRefusedWhileASheetIsAttached) {
  startLibrary(makeLibrary(1, 0));
  // The failing workflow leaves an error alert attached to the window for the second half of the
  // test.
  _workflows.encrypt = [](const VLTSecret&, const QString&, VLTError*) { return 2348; };
  window().window().show();
  const QTabWidget& tabs = *form().tabView;
  // Pane tags 1000 and 1001 select tab indexes 0 and 1.
  window().selectPaneForTag(1001);
  EXPECT_EQ(tabs.currentIndex(), 1) << "tag 1001 is the second pane";
  window().doShowiPhotoPanel(1000);
  EXPECT_EQ(tabs.currentIndex(), 0);

  selectPhotos({_photos[0]});
  window().updateCurrentiPhotoPicture(nullptr);
  window().doEncryptDecryptiPhotoSelection();
  // Both routes to the log pane, the method and the toolbar item, are refused while the password
  // sheet is attached.
  window().doShowLogPanel(1001);
  form().logToolbarItem->trigger();
  EXPECT_EQ(tabs.currentIndex(), 0) << "refused under the password sheet";
  window().commands().passwordSheet()->pressCancel();

  window().doEncryptDecryptiPhotoSelection();
  typePassword(QStringLiteral("pw"));
  window().commands().passwordSheet()->pressOK();
  ASSERT_EQ(_alerts.begun.size(), 1);
  window().selectPaneForTag(1001);
  EXPECT_EQ(tabs.currentIndex(), 0) << "refused under the error alert";
  _alerts.answer({});
  // With the alert answered, nothing is attached, so the toolbar item switches panes.
  form().logToolbarItem->trigger();
  EXPECT_EQ(tabs.currentIndex(), 1);
}

TEST_F(VLTMainWindowTest, HistoryPaneReloadsWhenSelectedAndClears) {
  window();
  VLTHistoryTableModel& model = window().panes().historyModel();
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  EXPECT_EQ(form().logTableView->model(), &model);
  EXPECT_EQ(model.rowCount(), 0);
  // Appended to _history, which this window uses because _windowHistory was left unset.
  _history->appendLogForOperation(kVLTOperationEncrypt, QStringLiteral("/p/iPhoto Library/Originals/a.jpg"));
  // Selecting the history pane reloads the model once, and the new entry appears.
  window().selectPaneForTag(1001);
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(form().logTableView->model()->rowCount(), 1);
  // Column 1 holds the operation.
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Encrypt"));
  window().selectPaneForTag(1000);
  EXPECT_EQ(resets.count(), 1) << "only the history pane reloads";

  // Asked first: Cancel keeps the history, Clear History empties it.
  form().clearLogButton->click();
  ASSERT_EQ(_alerts.begun.size(), 1);
  EXPECT_EQ(_alerts.begun.last().context, QStringLiteral("ClearHistory"));
  // The alternate button is Cancel and the default button is Clear History.
  _alerts.answer({kVLTAlertAlternateReturn, false});
  EXPECT_EQ(model.rowCount(), 1);
  form().clearLogButton->click();
  _alerts.answer({kVLTAlertDefaultReturn, false});
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(resets.count(), 2);
  // The cleared log is written back to disk as an empty property-list array.
  const auto onDisk = VLTPropertyListRead(_history->logPath());
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->typeId(), QMetaType::QVariantList);
  EXPECT_TRUE(onDisk->toList().isEmpty());
}

// Size and place are given back at the next start, as people expect of a desktop window.
TEST_F(VLTMainWindowTest, TheWindowKeepsItsSizeBetweenRuns) {
  window().window().resize(777, 555);
  window().window().show();
  window().window().close();
  // The next window() builds a new controller over the same defaults, and it must come up at the
  // old size.
  _controller.reset();
  EXPECT_EQ(window().window().size(), QSize(777, 555));
}

TEST_F(VLTMainWindowTest, PollingCheckBoxFollowsThePoller) {
  // Built before window(), so the window takes this communicator and reads its poller state when
  // it loads.
  _communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
  _communicator->setLivePollerState(true);
  EXPECT_TRUE(form().iPhotoPollButton->isChecked()) << "set at window load";
  // The checkbox drives the poller: unticking it stops polling and removes the timer.
  form().iPhotoPollButton->click();
  EXPECT_FALSE(_communicator->livePollerState());
  EXPECT_FALSE(_communicator->hasLivePollerTimer());
  form().iPhotoPollButton->click();
  EXPECT_TRUE(_communicator->livePollerState());
  _communicator->setLivePollerState(false);
  // Once the state is changed behind the window's back, this call brings the checkbox back into
  // line.
  window().synchronizeLivePollserState();
  EXPECT_FALSE(form().iPhotoPollButton->isChecked());
}

TEST_F(VLTMainWindowTest, LaunchAndQuitButtonsDriveTheLibraryApplication) {
  const QString library = makeLibrary(1, 0);
  // Found by its desktop entry, as an installed application would be.
  const auto applications = std::filesystem::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "applications";
  std::filesystem::create_directories(applications);
  QImage icon(32, 32, QImage::Format_RGB32);
  icon.fill(QColor(10, 200, 30));
  const QString iconPath = q(_dir / "iphoto-icon.png");
  ASSERT_TRUE(icon.save(iconPath));
  // Exec starts the library process with the offscreen platform on the test library; Icon points
  // at the solid green image saved above.
  const std::string entry = std::string("[Desktop Entry]\nType=Application\nName=iPhoto\nExec=env QT_QPA_PLATFORM=offscreen ") +
                            VLT_STANDIN_PROGRAM + " --library \"" + library.toStdString() +
                            "\"\nX-Bundle-Version=9.6\nIcon=" + iconPath.toStdString() + "\n";
  VLTWriteFileBytes(applications / "com.apple.iPhoto.desktop", std::vector<std::uint8_t>(entry.begin(), entry.end()));

  window();
  // The iPhoto pane's toolbar item (tag 1000) shows the application's own icon.
  EXPECT_EQ(form().iPhotoToolbarItem->property("tag").toInt(), 1000);
  // The centre pixel of the toolbar icon must be the entry's green, which proves the icon came
  // from the desktop entry.
  EXPECT_EQ(form().iPhotoToolbarItem->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(10, 200, 30));
  // With the controller as delegate, the launch notice reaches the window without any explicit
  // update.
  _communicator->setDelegate(_controller.get());
  window().updateCurrentiPhotoPicture(nullptr);
  EXPECT_EQ(pane().picture, QStringLiteral("iPhotoStopped.jpg"));

  // The launch is slow, hence the long wait for the application to run.
  form().iPhotoLaunchStateChange->click();
  ASSERT_TRUE(spin(30000, [&] { return _communicator->isApplicationRunning(); }));
  // The launch notice brings the pane up to date by itself.
  EXPECT_TRUE(spin(5000, [&] { return pane().picture == QStringLiteral("iPhotoNoSelection.jpg"); }));

  form().iPhotoQuitButton->click();
  // Quitting is confirmed by the communicator seeing the application stop.
  EXPECT_TRUE(spin(30000, [&] { return !_communicator->isApplicationRunning(); }));
}

TEST_F(VLTMainWindowTest, LivePollingKeepsThePaneOnTheSelection) {
  startLibrary(makeLibrary(2, 1));
  // Stored in the defaults before polling is switched on by the button below.
  _defaults->setObject(kVLTDefaultsLivePollingSpeed, 0.1);
  window();
  _communicator->setDelegate(_controller.get());
  form().iPhotoPollButton->click();
  ASSERT_TRUE(_communicator->livePollerState());
  selectPhotos({_photos[1]});
  // No update is called here; only the running poller can bring the pane to the new selection.
  EXPECT_TRUE(spin(5000, [&] { return pane().status == QStringLiteral("Clear Photo"); }));
  selectPhotos({_photos[0]});
  EXPECT_TRUE(spin(5000, [&] { return pane().status == QStringLiteral("Encrypted Photo"); }));
  expectCommand(28, kDecryptTitle, true);
  form().iPhotoPollButton->click();
  EXPECT_FALSE(_communicator->livePollerState());
}

// A file manager on the session bus, as the desktop's would serve it.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public slots:
  // Records the URIs it is asked to show; the second argument is ignored.
  void ShowItems(const QStringList& uris, const QString&) { shown += uris; }

 public:
  QStringList shown;
};

TEST_F(VLTMainWindowTest, RevealSelectsTheFileInTheSessionsFileManager) {
  VLTEnsureQtApplication();
  FakeFileManager fileManager;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The object's slots are exported at the standard path and the name is claimed, so that
  // VLTRevealInFileManager finds this object on the session bus.
  ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                 QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  const QString file = q(_dir / "Some Photo.jpg");
  EXPECT_TRUE(VLTRevealInFileManager(file));
  // The file is passed as a file URL, encoded the way QUrl::fromLocalFile encodes it, spaces
  // included.
  EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
  // Releasing the name and path leaves the session bus as it was for later tests.
  bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

TEST_F(VLTMainWindowTest, StatusBarShowsTheRunsProgress) {
  window();
  // The communicator exists because window() created it. Index 2 of 4 is shown as "Photo 3 of 4",
  // one more than the index it was given.
  emit _communicator->workflowProgress(2, 4, QStringLiteral("Harbour"));
  EXPECT_EQ(window().statusBarView().progressText(), QStringLiteral("Photo 3 of 4: Harbour"));
}

}  // namespace

#include "VLTMainWindowTests.moc"
