// The workflows when the world misbehaves without a crash: a full disk, files that cannot be
// replaced, files that change under a run, and a library application that dies in the middle.
// Each affected photo stays as it was and is reported; the others are processed.
#include "VLTMainBundle.h"
#include "VLTPhotoTransaction.h"
#include "VLTWorkflowFixture.h"

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>

namespace {

using namespace vlt_workflow_test;

// A file-size limit for this process, as a nearly full disk gives: writes past it fail with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &_previous);
    _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, _previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_previous);
    std::signal(SIGXFSZ, _previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit _previous{};
  void (*_previousHandler)(int) = SIG_DFL;
};

class VLTWorkflowFaultTest : public VLTWorkflowTest {
 protected:
  // Runs `action` when the workflow reaches the photo at `index` of its list, before it
  // touches that photo.
  QMetaObject::Connection onPhoto(int index, std::function<void()> action) {
    return QObject::connect(_communicator.get(), &VLTiPhotoCommunicator::workflowProgress,
                     [index, action](int at, int, const QString&) {
                       if (at == index) action();
                     });
  }

  // The photo is the only one listed, with its reason.
  void expectReportedAlone(int id) {
    const QString text = _error.localizedRecoverySuggestion;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Please try to process once at a time one of following photo: ") +
                                nameOf(id) + QStringLiteral(" (")) &&
                text.endsWith(QStringLiteral(").")) && text.count(QLatin1Char('(')) == 1)
        << text.toStdString();
  }

  static bool sealed(const fs::path& file) { return contains(VLTReadFileBytes(file), "XTLV"); }
};

TEST_F(VLTWorkflowFaultTest, AFullDiskLeavesTheLargePhotoAsItWasAndSealsTheRest) {
  const int meadow = photoNamed(QStringLiteral("Meadow"));
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const int portrait = photoNamed(QStringLiteral("Portrait"));
  const PhotoFiles large = filesOf(meadow);
  std::uintmax_t largestOther = 0;
  for (int id : {sunset, portrait})
    for (const auto& [path, bytes] : filesOf(id).snapshot()) largestOther = std::max<std::uintmax_t>(largestOther, bytes.size());
  const std::uintmax_t limit = largestOther + 64 * 1024;
  ASSERT_LT(limit, fs::file_size(large.original)) << "the TIFF sample must be the one file that does not fit";
  const auto before = large.snapshot();
  selectPhotos({sunset, meadow, portrait});

  std::int32_t result = 0;
  {
    const FileSizeLimit full(static_cast<rlim_t>(limit));
    result = encrypt();
  }
  EXPECT_EQ(result, 2349);
  expectReportedAlone(meadow);
  EXPECT_EQ(large.snapshot(), before);
  EXPECT_FALSE(hasKeyword(meadow));
  EXPECT_FALSE(fs::exists(backupOf(large.original)));
  for (int id : {sunset, portrait}) {
    EXPECT_TRUE(sealed(filesOf(id).original));
    EXPECT_TRUE(hasKeyword(id));
  }
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// Files that even root cannot replace: the photo's own file, or the folder of its edited
// version (then its original, already replaced, must be put back).
TEST_F(VLTWorkflowFaultTest, AFileThatCannotBeReplacedLeavesItsWholePhotoAsItWas) {
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const PhotoFiles files = filesOf(sunset);
  const struct {
    const char* what;
    fs::path immutable;
    bool decrypting;
  } cases[] = {{"original file, sealing", files.original, false},
               {"edited version's folder, sealing", files.image.parent_path(), false},
               {"edited version's folder, restoring", files.image.parent_path(), true}};
  const auto clear = files.snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    selectPhotos({sunset, harbour});
    if (c.decrypting) {
      ASSERT_EQ(encrypt(), 0);
    }
    const auto before = files.snapshot();
    const auto history = VLTLogManager::sharedLogger().logs().size();
    std::int32_t result = 0;
    {
      const ImmutableFlag immutable(c.immutable);
      if (!immutable.active()) GTEST_SKIP() << "cannot make a file immutable here";
      result = c.decrypting ? decrypt() : encrypt();
    }
    EXPECT_EQ(result, 2349);
    expectReportedAlone(sunset);
    EXPECT_EQ(files.snapshot(), before) << "original, edited version and thumbnails";
    EXPECT_EQ(hasKeyword(sunset), c.decrypting);
    EXPECT_EQ(sealed(filesOf(harbour).original), !c.decrypting);
    EXPECT_EQ(VLTLogManager::sharedLogger().logs().size(), history + 1) << "only the other photo";
    EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
    // Back to clear for the next case.
    QList<int> sealedPhotos;
    for (int id : {sunset, harbour})
      if (hasKeyword(id)) sealedPhotos.append(id);
    selectPhotos(sealedPhotos);
    if (!sealedPhotos.isEmpty()) {
      ASSERT_EQ(decrypt(), 0);
    }
    ASSERT_EQ(files.snapshot(), clear);
  }
}

TEST_F(VLTWorkflowFaultTest, AFileThatChangesBeforeItsTurnIsReportedAndLeftAlone) {
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const fs::path target = filesOf(harbour).original;
  const std::string text = "no longer a picture";
  const struct {
    const char* what;
    std::function<void()> change;
    bool exists;
  } cases[] = {{"removed", [&] { fs::remove(target); }, false},
               {"replaced by a text", [&] { VLTWriteFileBytes(target, Bytes(text.begin(), text.end())); }, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path thumbnail = filesOf(harbour).thumbnail;
    const Bytes thumbnailBefore = VLTReadFileBytes(thumbnail);
    selectPhotos({sunset, harbour});
    const auto connection = onPhoto(1, c.change);
    EXPECT_EQ(encrypt(), 2349);
    QObject::disconnect(connection);
    expectReportedAlone(harbour);
    EXPECT_EQ(fs::exists(target), c.exists);
    if (c.exists) {
      EXPECT_EQ(VLTReadFileBytes(target), Bytes(text.begin(), text.end()));
    }
    EXPECT_EQ(VLTReadFileBytes(thumbnail), thumbnailBefore);
    EXPECT_FALSE(hasKeyword(harbour));
    EXPECT_TRUE(sealed(filesOf(sunset).original));
    EXPECT_TRUE(hasKeyword(sunset));
    selectPhotos({sunset});
    ASSERT_EQ(decrypt(), 0);
  }
}

// A file that changes after it was processed and before the result takes its place: the new
// content wins, nothing is exchanged.
TEST_F(VLTWorkflowFaultTest, AFileReplacedDuringItsTransactionKeepsTheReplacement) {
  const VLTSecret password = VLTTestSecret(kPassword);
  const fs::path original = filesOf(photoNamed(QStringLiteral("Harbour"))).original;
  const fs::path other = filesOf(photoNamed(QStringLiteral("Portrait"))).original;
  for (const VLTOperation operation : {kVLTOperationEncrypt, kVLTOperationDecrypt}) {
    SCOPED_TRACE(operation);
    if (operation == kVLTOperationDecrypt) {
      VLTPhotoTransaction sealing(kVLTOperationEncrypt, password);
      ASSERT_TRUE(sealing.prepare(original).ok());
      ASSERT_TRUE(sealing.commit().ok());
    }
    VLTPhotoTransaction transaction(operation, password);
    ASSERT_TRUE(transaction.prepare(original).ok());
    const fs::path replacement = original.parent_path() / "replacement";
    fs::copy_file(other, replacement);
    fs::rename(replacement, original);
    const Bytes replaced = VLTReadFileBytes(original);

    EXPECT_EQ(transaction.commit().problem, VLTTransactionProblem::changed);
    EXPECT_EQ(VLTReadFileBytes(original), replaced);
  }
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// A photo whose file has another name (which would keep the clear picture), or that another
// run holds, is left as it is, untagged, and the user is told why.
TEST_F(VLTWorkflowFaultTest, APhotoWithOtherHardLinksOrInUseIsLeftAndToldWhy) {
  const int id = photoNamed(QStringLiteral("Harbour"));
  const PhotoFiles files = filesOf(id);
  const auto clear = files.snapshot();
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>()> arrange;  // what it returns is held for the run
    QString told;
  };
  const Case cases[] = {
      {"hard link",
       [&]() -> std::shared_ptr<void> {
         const fs::path other = _dir / "other name.jpg";
         fs::create_hard_link(files.original, other);
         return std::shared_ptr<void>(nullptr, [other](void*) { fs::remove(other); });
       },
       QStringLiteral("This photo file has other names (hard links).")},
      {"held by another run",
       [&]() -> std::shared_ptr<void> {
         const int descriptor = ::open(files.original.c_str(), O_RDONLY);
         ::flock(descriptor, LOCK_EX);
         return std::shared_ptr<void>(nullptr, [descriptor](void*) { ::close(descriptor); });
       },
       QStringLiteral("This photo is being processed by another program.")},
  };
  selectPhotos({id});
  for (const Case& check : cases) {
    SCOPED_TRACE(check.name);
    const auto held = check.arrange();
    EXPECT_NE(encrypt(), 0);
    EXPECT_EQ(_error.localizedDescription, check.told);
    EXPECT_EQ(files.snapshot(), clear);
    EXPECT_FALSE(hasKeyword(id));
  }
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// A fault at each step of a photo: afterwards every photo is either hidden, tagged and not
// reported, or exactly as it was, untagged and reported with the reason.
TEST_F(VLTWorkflowFaultTest, AFaultAtEachStepLeavesEveryPhotoWhollyHiddenOrWhollyUntouched) {
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const int portrait = photoNamed(QStringLiteral("Portrait"));
  const QList<int> photos{harbour, sunset, portrait};
  std::map<int, std::map<fs::path, Bytes>> pristine;
  for (int id : photos) pristine[id] = filesOf(id).snapshot();
  const fs::path thumbnailFolder = filesOf(harbour).thumbnail.parent_path();
  std::unique_ptr<ImmutableFlag> locked;

  struct Case {
    const char* step;
    std::function<void()> arrange;
    QList<int> hidden;  // of Harbour and Sunset, selected; Portrait is never selected
    QString told;       // the message, or the reason given for Harbour
  };
  const Case cases[] = {
      // First, while the backup folder is still empty: its subfolders are not locked.
      {"the backup cannot be made",
       [&] {
         fs::create_directories(_dir / "Backups");
         locked = std::make_unique<ImmutableFlag>(_dir / "Backups");
       },
       {}, QStringLiteral("The backup copy of this photo could not be made.")},
      {"the codec refuses",
       [&] {
         const VLTSecret other = VLTTestSecret("another password");
         VLTPhotoTransaction sealing(kVLTOperationEncrypt, other);
         ASSERT_TRUE(sealing.prepare(filesOf(harbour).original).ok());
         ASSERT_TRUE(sealing.commit().ok());
       },
       {sunset}, QStringLiteral("Unexpected encrypted state")},
      {"the thumbnail fails",
       [&] { VLTWriteFileBytes(filesOf(harbour).thumbnail, Bytes{'n', 'o', 'n', 'e'}); },
       {sunset}, QStringLiteral("The photo's thumbnail could not be processed.")},
      {"the thumbnails cannot be replaced", [&] { locked = std::make_unique<ImmutableFlag>(thumbnailFolder); }, {},
       QStringLiteral("The photo's thumbnail could not be processed.")},
      {"the exchange fails", [&] { locked = std::make_unique<ImmutableFlag>(filesOf(harbour).original); },
       {sunset}, QStringLiteral("The photo file can not be written.")},
      {"the keyword script is missing", [&] { VLTSetResourceFolder(q(_dir / "no-resources")); }, {},
       QStringLiteral("Vaultshot is not installed completely.")},
      {"the selection changes during the run", [&] { onPhoto(1, [&] { selectPhotos({portrait}); }); },
       {harbour, sunset}, {}},
  };
  for (const Case& check : cases) {
    SCOPED_TRACE(check.step);
    check.arrange();
    if (locked && !locked->active()) continue;  // a file system without the flag
    std::map<int, std::map<fs::path, Bytes>> before;
    for (int id : photos) before[id] = filesOf(id).snapshot();
    selectPhotos({harbour, sunset});
    const std::int32_t status = encrypt();
    QObject::disconnect(_communicator.get(), &VLTiPhotoCommunicator::workflowProgress, nullptr, nullptr);
    locked.reset();
    VLTSetResourceFolder({});

    for (int id : photos) {
      SCOPED_TRACE(nameOf(id).toStdString());
      const bool hidden = check.hidden.contains(id);
      EXPECT_EQ(hasKeyword(id), hidden);
      if (hidden) EXPECT_TRUE(sealed(filesOf(id).original) && contains(VLTReadFileBytes(filesOf(id).thumbnail), "VLTX"));
      else EXPECT_EQ(filesOf(id).snapshot(), before[id]);
    }
    if (check.hidden.size() == 2) {
      EXPECT_EQ(status, 0);
    } else if (check.hidden.isEmpty()) {
      EXPECT_NE(status, 0);
      EXPECT_TRUE(_error.localizedDescription == check.told || _error.localizedRecoverySuggestion.contains(check.told))
          << _error.localizedDescription.toStdString() << " / " << _error.localizedRecoverySuggestion.toStdString() << ".";
    } else {
      EXPECT_EQ(status, 2349);
      EXPECT_EQ(_error.localizedRecoverySuggestion,
                QStringLiteral("Please try to process once at a time one of following photo: ") + nameOf(harbour) +
                    QStringLiteral(" (") + check.told + QStringLiteral(")."));
    }
    // Back to the clear library for the next step.
    QList<int> tagged;
    for (int id : photos)
      if (hasKeyword(id)) tagged.append(id);
    if (!tagged.isEmpty()) {
      selectPhotos(tagged);
      ASSERT_EQ(decrypt(), 0) << _error.localizedRecoverySuggestion.toStdString();
    }
    for (int id : photos)
      for (const auto& [file, bytes] : pristine[id]) VLTWriteFileBytes(file, bytes);
  }
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// A camera raw photo is a kind of TIFF whose codec hides nothing: it is refused untouched,
// never reported hidden.
TEST_F(VLTWorkflowFaultTest, ACameraRawPhotoIsRefusedUntouched) {
  const fs::path raw = _dir / "camera.nef";
  fs::copy_file(filesOf(photoNamed(QStringLiteral("Meadow"))).original, raw);
  int id = 0;
  changeLibrary([&](IPLibrary& library) {
    QStringList errors;
    const auto ids = library.importFiles({q(raw)}, &errors);
    ASSERT_EQ(ids.size(), 1) << errors.join(QLatin1Char(' ')).toStdString();
    id = ids.first();
  });
  const PhotoFiles files = filesOf(id);
  const auto before = files.snapshot();
  selectPhotos({id});

  EXPECT_EQ(encrypt(), 2347);
  EXPECT_EQ(_error.localizedDescription, QStringLiteral("Unsupported photo type"));
  EXPECT_EQ(files.snapshot(), before);
  EXPECT_FALSE(hasKeyword(id));
}

TEST_F(VLTWorkflowFaultTest, TheLibraryDyingMidRunLeavesTheRestAsItWas) {
  const VLTSecret password = VLTTestSecret(kPassword);
  const int sunset = photoNamed(QStringLiteral("Sunset"));
  const int harbour = photoNamed(QStringLiteral("Harbour"));
  const int meadow = photoNamed(QStringLiteral("Meadow"));
  const PhotoFiles first = filesOf(sunset);
  const auto firstClear = first.snapshot();
  const PhotoFiles second = filesOf(harbour), third = filesOf(meadow);
  std::map<fs::path, Bytes> rest = second.snapshot();
  rest.merge(third.snapshot());
  selectPhotos({sunset, harbour, meadow});
  onPhoto(1, [&] {
    _standin->process().kill();
    _standin->process().waitForFinished();
  });

  EXPECT_NE(encrypt(), 0);
  std::map<fs::path, Bytes> after = second.snapshot();
  after.merge(third.snapshot());
  EXPECT_EQ(after, rest);
  // The photo done before the library went away is sealed and opens again exactly.
  EXPECT_TRUE(sealed(first.original));
  for (const fs::path& file : {first.original, first.image}) {
    VLTPhotoTransaction opening(kVLTOperationDecrypt, password);
    ASSERT_TRUE(opening.prepare(file).ok());
    ASSERT_TRUE(opening.commit().ok());
    EXPECT_EQ(VLTReadFileBytes(file), firstClear.at(file));
  }
  EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
}

// A run stopped after a photo's original took its new state (a crash) leaves the edited
// version and the thumbnails behind; the next run with the same password finishes them.
TEST_F(VLTWorkflowFaultTest, TheNextRunFinishesAPhotoAnInterruptedRunLeftHalfDone) {
  const VLTSecret password = VLTTestSecret(kPassword);
  for (const char* name : {"Sunset", "Meadow"}) {  // with an edited version; a TIFF
    SCOPED_TRACE(name);
    const int id = photoNamed(QString::fromLatin1(name));
    const PhotoFiles files = filesOf(id);
    const auto clear = files.snapshot();
    selectPhotos({id});
    const auto originalOnly = [&](VLTOperation operation) {
      VLTPhotoTransaction transaction(operation, password);
      ASSERT_TRUE(transaction.prepare(files.original).ok());
      ASSERT_TRUE(transaction.commit().ok());
    };

    originalOnly(kVLTOperationEncrypt);
    EXPECT_EQ(encrypt(), 0);
    EXPECT_TRUE(sealed(files.image));
    EXPECT_TRUE(contains(VLTReadFileBytes(files.thumbnail), "VLTX"));
    EXPECT_TRUE(hasKeyword(id));
    ASSERT_EQ(decrypt(), 0);
    EXPECT_EQ(files.snapshot(), clear) << "sealed once, with this password";

    ASSERT_EQ(encrypt(), 0);
    originalOnly(kVLTOperationDecrypt);
    EXPECT_EQ(decrypt(), 0);
    EXPECT_EQ(files.snapshot(), clear);
    EXPECT_FALSE(hasKeyword(id));
    EXPECT_EQ(leftoverTemporaries(_dir.path()), 0);
  }
}

}  // namespace
