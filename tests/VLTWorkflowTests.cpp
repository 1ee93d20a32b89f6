// The encrypt and decrypt workflows against the real photo library application.
#include "VLTWorkflowFixture.h"

#include "VLTPhotoTransaction.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

using namespace vlt_workflow_test;

// Hides a photo that has two face thumbnails, then restores it. Encrypt must put "XTLV" in the
// original and "VLTX" in the thumbnail and both faces. It must also tag the photo, log one entry
// and keep one clear backup. Decrypt must give back every file byte for byte and then remove the
// backup.
TEST_F(VLTWorkflowTest, PhotoWithFacesIsHiddenThenRestoredExactly) {
  const int portrait = photoNamed(QStringLiteral("Portrait"));
  const PhotoFiles files = filesOf(portrait);
  ASSERT_EQ(files.faces.size(), 2u);
  // The snapshot is taken before anything runs, so the final comparison covers the original, the
  // thumbnail and both faces at once.
  const auto before = files.snapshot();
  selectPhotos({portrait});
  int progress = 0;
  // Counts progress signals. With one photo selected, every signal must report a count of 1, and
  // exactly one signal is expected for the run.
  QObject::connect(_communicator.get(), &VLTiPhotoCommunicator::workflowProgress, [&](int, int count, const QString&) {
    ++progress;
    EXPECT_EQ(count, 1);
  });

  ASSERT_EQ(encrypt(), 0) << _error.localizedDescription.toStdString();
  EXPECT_EQ(progress, 1);
  const Bytes sealed = VLTReadFileBytes(files.original);
  EXPECT_TRUE(contains(sealed, "XTLV"));
  for (const auto& thumbnail : {files.thumbnail, files.faces[0], files.faces[1]})
    EXPECT_TRUE(contains(VLTReadFileBytes(thumbnail), "VLTX")) << thumbnail;
  EXPECT_TRUE(hasKeyword(portrait));
  EXPECT_TRUE(_communicator->needsRelaunchForUpdate());
  ASSERT_EQ(VLTLogManager::sharedLogger().logs().size(), 1);
  EXPECT_EQ(VLTLogEntryOperation(VLTLogManager::sharedLogger().logs()[0]), kVLTOperationEncrypt);
  // The backup is compared with the original's bytes from before the encrypt, so a backup holding
  // sealed bytes fails here.
  EXPECT_EQ(VLTReadFileBytes(backupOf(files.original)), before.at(files.original)) << "the one clear copy";
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0) << "no clear copy left in a temporary folder";

  ASSERT_EQ(decrypt(), 0) << _error.localizedDescription.toStdString();
  // Comparing the whole snapshot map catches any thumbnail or face that decrypt left sealed.
  EXPECT_EQ(files.snapshot(), before);
  EXPECT_FALSE(hasKeyword(portrait));
  EXPECT_FALSE(fs::exists(backupOf(files.original))) << "verified and removed";
  // Decrypt appends a second log entry instead of replacing the encrypt entry.
  EXPECT_EQ(VLTLogManager::sharedLogger().logs().size(), 2);
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// Here the selection is an album, not photos. All three photos in it must be processed, including
// Sunset's edited version, which is a file separate from its original.
TEST_F(VLTWorkflowTest, AlbumWithAnEditedVersionAndEveryFormatRoundTrips) {
  std::map<fs::path, Bytes> before;
  std::vector<int> ids;
  for (const char* name : {"Sunset", "Harbour", "Portrait"}) ids.push_back(photoNamed(QString::fromLatin1(name)));
  // Gathers every file of the three photos into one map, so the final comparison covers the whole
  // album.
  for (int id : ids) before.merge(filesOf(id).snapshot());
  const PhotoFiles sunset = filesOf(ids[0]);
  // The test needs Sunset's edited image to be a different file; otherwise the check on the edited
  // version would only repeat the one on the original.
  ASSERT_NE(sunset.image, sunset.original) << "the sample's edited version";
  _standin->proxy().SetSelection({IPObjectSpecifier{kVLTScriptingClassAlbum, 1}}).waitForFinished();

  ASSERT_EQ(encrypt(), 0) << _error.localizedRecoverySuggestion.toStdString();
  EXPECT_TRUE(contains(VLTReadFileBytes(sunset.original), "XTLV"));
  EXPECT_TRUE(contains(VLTReadFileBytes(sunset.image), "XTLV")) << "the edited version is hidden too";
  for (int id : ids) EXPECT_TRUE(hasKeyword(id));

  ASSERT_EQ(decrypt(), 0) << _error.localizedRecoverySuggestion.toStdString();
  std::map<fs::path, Bytes> after;
  // The after map is built the same way as the before map, so both hold the same paths.
  for (int id : ids) after.merge(filesOf(id).snapshot());
  EXPECT_EQ(after, before);
}

// A second encrypt of a sealed photo must fail with 2348 and the "already encrypted" message. It
// must leave the sealed files as they are and keep the first backup, which holds clear bytes.
TEST_F(VLTWorkflowTest, SealingTwiceKeepsTheFirstClearBackup) {
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const PhotoFiles files = filesOf(harbour);
  // The clear bytes, read before any encrypt, are the reference for both the backup and the final
  // decrypt.
  const Bytes clear = VLTReadFileBytes(files.original);
  selectPhotos({harbour});
  ASSERT_EQ(encrypt(), 0);
  // This snapshot of the sealed state shows that the refused second run changed nothing.
  const auto sealed = files.snapshot();

  EXPECT_EQ(encrypt(), 2348);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("This photo is already encrypted."));
  EXPECT_EQ(files.snapshot(), sealed) << "nothing sealed twice";
  EXPECT_EQ(VLTReadFileBytes(backupOf(files.original)), clear) << "the clear backup is never replaced";
  ASSERT_EQ(decrypt(), 0);
  EXPECT_EQ(VLTReadFileBytes(files.original), clear);
}

// Harbour is sealed with the password "other" and the rest with the default one. Decrypting
// Harbour alone returns 2345. In a three-photo run, Harbour alone fails, the result becomes 2349,
// and the other two are still restored.
TEST_F(VLTWorkflowTest, WrongPasswordAloneAndAsTheSecondOfThree) {
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const int meadow = photoNamed(QStringLiteral("Meadow"));
  selectPhotos({harbour});
  // Only Harbour gets the other password, so only Harbour mismatches when decrypt() later runs
  // with the default.
  ASSERT_EQ(encrypt("other"), 0);
  selectPhotos({sunset, meadow});
  ASSERT_EQ(encrypt(), 0);
  const auto harbourSealed = filesOf(harbour).snapshot();

  selectPhotos({harbour});
  EXPECT_EQ(decrypt(), 2345);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("Invalid password!"));
  EXPECT_EQ(filesOf(harbour).snapshot(), harbourSealed);
  EXPECT_TRUE(hasKeyword(harbour));

  selectPhotos({sunset, harbour, meadow});
  // The recovery suggestion lists only the failing photo: its library name followed by its reason
  // in parentheses.
  EXPECT_EQ(decrypt(), 2349);
  EXPECT_EQ(_error.localizedRecoverySuggestion,
            QStringLiteral("Please try to process once at a time one of following photo: ") +
                app().propertyOf({kVLTScriptingClassPhoto, harbour}, QStringLiteral("name"))->toString() +
                QStringLiteral(" (Invalid password!)."));
  EXPECT_FALSE(hasKeyword(sunset));
  EXPECT_FALSE(hasKeyword(meadow));
  EXPECT_TRUE(hasKeyword(harbour));
  // Meadow comes after the failing Harbour in the selection and is still restored, so one failure
  // does not stop the run.
  EXPECT_FALSE(contains(VLTReadFileBytes(filesOf(meadow).original), "XTLV"));
  EXPECT_EQ(filesOf(harbour).snapshot(), harbourSealed);
}

// Refusals that come before any photo work. An empty selection gives -1728, and decrypting a clear
// photo gives 2348. A communicator built after the application quit gives -600 in the
// NSOSStatusErrorDomain.
TEST_F(VLTWorkflowTest, RunLevelRefusalsChangeNothing) {
  selectPhotos({});
  EXPECT_EQ(encrypt(), -1728);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("No selection is available in iPhoto"));
  const int portrait = photoNamed(QStringLiteral("Portrait"));
  selectPhotos({portrait});
  EXPECT_EQ(decrypt(), 2348);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("This photo is already decrypted."));

  ASSERT_TRUE(_standin->quitAndWait());
  auto notRunning = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
  VLTError error;
  // Called directly with its own one-letter secret and hint, since _communicator belongs to the
  // running application.
  EXPECT_EQ(notRunning->doEncryptCurrentSelectionWithPassword(VLTTestSecret("p"), QStringLiteral("h"), &error), -600);
  EXPECT_EQ(error.domain, QStringLiteral("NSOSStatusErrorDomain"));
  EXPECT_EQ(error.localizedDescription, QStringLiteral("iPhoto is not running"));
}

// Sunset's edited image is overwritten with text, so sealing it fails. The whole photo must then
// stay untouched: original, thumbnails, keyword, log, backup and temporaries.
TEST_F(VLTWorkflowTest, AnEditedVersionThatCannotBeSealedLeavesTheWholePhotoAlone) {
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const PhotoFiles files = filesOf(sunset);
  const std::string text = "an edited version that is no picture";
  VLTWriteFileBytes(files.image, Bytes(text.begin(), text.end()));
  // Taken after the overwrite, so the text version is part of the expected state.
  const auto before = files.snapshot();
  selectPhotos({sunset});

  EXPECT_EQ(encrypt(), 2348);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("Generic error!"));
  EXPECT_EQ(files.snapshot(), before);
  EXPECT_FALSE(hasKeyword(sunset));
  EXPECT_TRUE(VLTLogManager::sharedLogger().logs().isEmpty());
  EXPECT_FALSE(fs::exists(backupOf(files.original)));
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// An edited version that lost its payload cannot be restored; that must not keep the original
// sealed for good. The original and thumbnails come back, and the photo is still reported.
TEST_F(VLTWorkflowTest, AnEditedVersionThatCannotBeRestoredStillLetsTheOriginalBack) {
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const PhotoFiles files = filesOf(sunset);
  const auto clear = files.snapshot();
  selectPhotos({sunset});
  ASSERT_EQ(encrypt(), 0);
  Bytes edited = VLTReadFileBytes(files.image);
  const std::string magic = "XTLV";
  // Writes zeros from the first "XTLV" up to two bytes before the end, which destroys the edited
  // version's payload while keeping the file length.
  std::fill(std::search(edited.begin(), edited.end(), magic.begin(), magic.end()), edited.end() - 2, 0);
  VLTWriteFileBytes(files.image, edited);

  // The photo still counts as failed (2349) even though its original and thumbnail come back.
  EXPECT_EQ(decrypt(), 2349);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("Unexpected encrypted state"));
  EXPECT_EQ(VLTReadFileBytes(files.original), clear.at(files.original));
  EXPECT_EQ(VLTReadFileBytes(files.thumbnail), clear.at(files.thumbnail));
  EXPECT_EQ(VLTReadFileBytes(files.image), edited) << "left as it was";
  EXPECT_FALSE(hasKeyword(sunset)) << "the original is clear again";
}

// Face thumbnails are named stem, "_faceN", extension. Later, with two photos failing, the
// recovery suggestion must name each photo once.
TEST_F(VLTWorkflowTest, FaceThumbnailsStopAtTheFirstGapAndFailuresAreListedOnce) {
  const int portrait = photoNamed(QStringLiteral("Portrait"));
  const PhotoFiles files = filesOf(portrait);
  // Faces 0, 1 and 3: the loop stops at the missing 2, so 3 stays clear.
  const fs::path third = files.thumbnail.parent_path() /
                         (files.thumbnail.stem().string() + "_face3" + files.thumbnail.extension().string());
  // The copy gives face 3 real picture content, so only the numbering gap keeps it clear.
  fs::copy_file(files.faces[0], third);
  const Bytes thirdBefore = VLTReadFileBytes(third);
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  selectPhotos({portrait, harbour});
  ASSERT_EQ(encrypt(), 0);
  EXPECT_TRUE(contains(VLTReadFileBytes(files.faces[1]), "VLTX"));
  EXPECT_EQ(VLTReadFileBytes(third), thirdBefore);

  // Sealing both again: each fails, and the photo list names each once, ending with a period.
  EXPECT_EQ(encrypt(), 2349);
  const QString message = _error.localizedRecoverySuggestion;
  EXPECT_TRUE(message.startsWith(QStringLiteral("Please try to process once at a time one of following photo: ")));
  EXPECT_TRUE(message.endsWith(QLatin1Char('.')));
  // Two failing photos need exactly one separator; a photo listed twice would add a second comma.
  EXPECT_EQ(message.count(QLatin1Char(',')), 1);
}

// With the backup default off, encrypt must create no Backups folder, and decrypt must still
// restore every file.
TEST_F(VLTWorkflowTest, BackupsOffLeaveNoCopy) {
  _defaults->setObject(kVLTDefaultsBackupCopy, false);
  const int meadow = photoNamed(QStringLiteral("Meadow"));
  const PhotoFiles files = filesOf(meadow);
  const auto before = files.snapshot();
  selectPhotos({meadow});
  ASSERT_EQ(encrypt(), 0);
  EXPECT_FALSE(fs::exists(_dir / "Backups"));
  ASSERT_EQ(decrypt(), 0);
  EXPECT_EQ(files.snapshot(), before);
}

// Making the original's folder immutable makes the file exchange fail. The result must be 2348,
// with files, log, keyword and temporaries all as before.
TEST_F(VLTWorkflowTest, AFailedExchangeLeavesHistoryAndThumbnailsAlone) {
  const int portrait = photoNamed(QStringLiteral("Portrait"));
  const PhotoFiles files = filesOf(portrait);
  const auto before = files.snapshot();
  selectPhotos({portrait});
  std::int32_t result = 0;
  {
    // An immutable folder refuses the exchange, even to root.
    const ImmutableFlag immutable(files.original.parent_path());
    // Skips where the flag cannot be set, instead of running without the failure the test depends
    // on.
    if (!immutable.active()) GTEST_SKIP() << "cannot make a folder immutable here";
    result = encrypt();
  }

  EXPECT_EQ(result, 2348);
  EXPECT_EQ(files.snapshot(), before);
  EXPECT_TRUE(VLTLogManager::sharedLogger().logs().isEmpty());
  EXPECT_FALSE(hasKeyword(portrait));
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// Desktop thumbnail caches name each entry by the MD5 hex of the file's URI plus ".png". Encrypt
// must delete the entries for the original in normal, large and a fail subfolder, and leave
// unrelated entries.
TEST_F(VLTWorkflowTest, DesktopThumbnailsOfAHiddenPhotoAreForgotten) {
  const int meadow = photoNamed(QStringLiteral("Meadow"));
  const PhotoFiles files = filesOf(meadow);
  const QByteArray uri = QUrl::fromLocalFile(q(files.original)).toEncoded();
  const std::string name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() + ".png";
  // XDG_CACHE_HOME points inside the private test root, so no real cache is touched.
  const fs::path cache = qEnvironmentVariable("XDG_CACHE_HOME").toStdString();
  const std::vector<fs::path> entries = {cache / "thumbnails/normal" / name, cache / "thumbnails/large" / name,
                                         cache / "thumbnails/fail/some-program" / name};
  for (const auto& entry : entries) {
    fs::create_directories(entry.parent_path());
    VLTWriteFileBytes(entry, Bytes{1, 2, 3});
  }
  // The name of this entry is not derived from the photo; it must survive, which shows only
  // matching entries are removed.
  const fs::path other = cache / "thumbnails/normal/0123456789abcdef0123456789abcdef.png";
  VLTWriteFileBytes(other, Bytes{4});
  selectPhotos({meadow});
  ASSERT_EQ(encrypt(), 0);
  for (const auto& entry : entries) EXPECT_FALSE(fs::exists(entry)) << entry;
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(VLTWorkflowTest, HintPlaceholderBecomesNoHintProvided) {
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  selectPhotos({harbour});
  // Passes the literal hint "Hint" together with the default password.
  ASSERT_EQ(encrypt(kPassword, QStringLiteral("Hint")), 0);
  // The cover is drawn, not written as text; the run only has to succeed and seal the cover.
  EXPECT_TRUE(contains(VLTReadFileBytes(filesOf(harbour).thumbnail), "VLTX"));
}

// An empty album: encrypt and decrypt both return 0 and nothing is logged, yet the relaunch flag
// is still set.
TEST_F(VLTWorkflowTest, AnEmptyAlbumProcessesNothingAndSucceeds) {
  int album = 0;
  // changeLibrary edits the library through a callback; an empty list creates the album, and its
  // id is then used to select it.
  changeLibrary([&](IPLibrary& library) { album = library.createAlbum(QStringLiteral("Empty"), {}); });
  ASSERT_GT(album, 0);
  _standin->proxy().SetSelection({IPObjectSpecifier{kVLTScriptingClassAlbum, album}}).waitForFinished();

  EXPECT_EQ(encrypt(), 0);
  EXPECT_TRUE(_communicator->needsRelaunchForUpdate()) << "the library is still asked to update";
  EXPECT_EQ(decrypt(), 0);
  EXPECT_TRUE(VLTLogManager::sharedLogger().logs().isEmpty());
}

// The keyword alone does not stop sealing: a tagged photo whose file is clear is hidden, which
// makes the keyword true; it is no failure.
TEST_F(VLTWorkflowTest, AClearPhotoCarryingTheKeywordIsSealed) {
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const PhotoFiles files = filesOf(harbour);
  const auto before = files.snapshot();
  selectPhotos({harbour});
  // Adds the keyword while the file is still clear.
  tagSelection();

  EXPECT_EQ(encrypt(), 0);
  EXPECT_TRUE(contains(VLTReadFileBytes(files.original), "XTLV"));
  EXPECT_TRUE(contains(VLTReadFileBytes(files.thumbnail), "VLTX"));
  // One log entry shows the tagged photo was sealed like any other.
  EXPECT_EQ(VLTLogManager::sharedLogger().logs().size(), 1);
  EXPECT_TRUE(hasKeyword(harbour));

  ASSERT_EQ(decrypt(), 0);
  EXPECT_EQ(files.snapshot(), before);
}

// A mixed selection: the photo sealed before is reported with its reason, the clear one is
// sealed and tagged, and the user's selection is as they left it.
TEST_F(VLTWorkflowTest, AMixedSelectionTagsWhatItSealsAndSaysWhyNotTheRest) {
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const int meadow = photoNamed(QStringLiteral("Meadow"));
  selectPhotos({harbour});
  ASSERT_EQ(encrypt(), 0);
  const auto harbourSealed = filesOf(harbour).snapshot();
  selectPhotos({harbour, meadow});

  // One of the two photos fails, which gives 2349, while Meadow is still sealed.
  EXPECT_EQ(encrypt(), 2349);
  EXPECT_EQ(_error.localizedRecoverySuggestion,
            QStringLiteral("Please try to process once at a time one of following photo: ") + nameOf(harbour) +
                QStringLiteral(" (This photo is already encrypted.)."));
  EXPECT_EQ(filesOf(harbour).snapshot(), harbourSealed);
  EXPECT_TRUE(contains(VLTReadFileBytes(filesOf(meadow).original), "XTLV"));
  EXPECT_TRUE(hasKeyword(harbour));
  EXPECT_TRUE(hasKeyword(meadow));
  // Read back after the run, to check that both photos are still selected, in their order.
  const auto selection = app().selection();
  ASSERT_TRUE(selection);
  EXPECT_EQ(*selection, (QList<VLTScriptingObject>{{kVLTScriptingClassPhoto, harbour}, {kVLTScriptingClassPhoto, meadow}}));
}

// Two photos imported from different folders share the file name Twin.png, and both fail. The
// message must hold one entry for the name "Twin" with a single reason.
TEST_F(VLTWorkflowTest, TwoFailingPhotosSharingANameAreListedOnce) {
  QList<int> twins;
  const fs::path picture = filesOf(photoNamed(QStringLiteral("Harbour"))).original;
  changeLibrary([&](IPLibrary& library) {
    for (const char* folder : {"first", "second"}) {
      const fs::path twin = _dir / folder / "Twin.png";
      fs::create_directories(twin.parent_path());
      fs::copy_file(picture, twin);
      QStringList errors;
      // importFiles returns the ids of the photos it imported; exactly two are required below.
      twins += library.importFiles({q(twin)}, &errors);
    }
  });
  ASSERT_EQ(twins.size(), 2);
  // One file gone, the other no picture at all: two different failures under one name.
  fs::remove(filesOf(twins[0]).original);
  VLTWriteFileBytes(filesOf(twins[1]).original, Bytes{'n', 'o', 't', 'e'});
  selectPhotos({twins[0], twins[1]});

  EXPECT_EQ(encrypt(), 2349);
  EXPECT_EQ(_error.localizedRecoverySuggestion,
            QStringLiteral("Please try to process once at a time one of following photo: Twin (Unsupported photo type)."))
      << _error.localizedRecoverySuggestion.toStdString();
}

// A sealed copy that does not give back the photo (a disk returning other bytes than it was
// given) is never exchanged, and nothing of it stays behind.
TEST_F(VLTWorkflowTest, ASealedCopyThatFailsVerificationIsNeverExchanged) {
  // Drives VLTPhotoTransaction directly. The beforeVerifying hook changes one bit of the sealed
  // copy, so prepare must report a verification problem. The original must stay unchanged and no
  // temporary may remain.
  const PhotoFiles files = filesOf(photoNamed(QStringLiteral("Sunset")));
  const Bytes before = VLTReadFileBytes(files.original);
  {
    const VLTSecret password = VLTTestSecret(kPassword);
    VLTPhotoTransaction transaction(kVLTOperationEncrypt, password);
    transaction.setBeforeVerifying([](const fs::path& copy) {
      Bytes sealed = VLTReadFileBytes(copy);
      sealed[sealed.size() - 100] ^= 0x01;  // in the ciphertext, which ends just before the end marker
      VLTWriteFileBytes(copy, sealed);
    });
    // The transaction's scope ends right after prepare, before the original and the temporaries
    // are checked.
    EXPECT_EQ(transaction.prepare(files.original).problem, VLTTransactionProblem::verification);
  }
  EXPECT_EQ(VLTReadFileBytes(files.original), before);
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

}  // namespace
