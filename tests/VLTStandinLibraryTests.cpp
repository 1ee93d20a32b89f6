// The photo library on disk: import, edits, the trash, and bad input (missing or damaged
// libraries, files that are not pictures), which must be reported and must lose nothing.
#include "IPLibrary.h"
#include "VLTStandinProcess.h"
#include "VLTTestSupport.h"

#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
#include <map>

namespace {

namespace fs = std::filesystem;

// Converts a path for the program's command line and for Qt calls.
QString _q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Every file of the tree with its SHA-256, to show that nothing changed.
std::map<std::string, std::string> _snapshot(const fs::path& root) {
  // Keyed by relative path, so two snapshots compare entry by entry with ==; folders map to
  // "folder", so an added or removed empty folder also shows as a difference.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[fs::relative(entry.path(), root).string()] =
        entry.is_regular_file() ? VLTSha256Hex(VLTReadFileBytes(entry.path())) : "folder";
  return files;
}

// Each test gets a fresh temporary folder with a sample library made by the program itself; a
// failing sample run stops the test in SetUp.
class StandinLibrary : public testing::Test {
 protected:
  void SetUp() override {
    VLTEnsureQtApplication();
    // The sample is made inside the given folder under "iPhoto Library", which is what _library()
    // points at.
    const VLTStandinOutcome sample = VLTRunStandin({"--create-sample", _q(_dir.path())});
    ASSERT_EQ(sample.exitCode, 0) << sample.errorOutput.toStdString();
  }

  fs::path _library() const { return _dir / "iPhoto Library"; }
  fs::path _catalogue() const { return _library() / "Library.sqlite"; }

  VLTTestTempDir _dir;
};

TEST_F(StandinLibrary, ImportCopiesThePictureIntoANewRollWithAThumbnail) {
  VLTTestTempDir pictures;
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(_q(pictures / "Sunset.png")));  // a name the library already has
  ASSERT_TRUE(picture.save(_q(pictures / "Sunset.jpg")));

  const VLTStandinOutcome outcome = VLTRunStandin(
      {"--library", _q(_dir.path()), "--import", _q(pictures / "Sunset.png"),
       _q(pictures / "Sunset.jpg")});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();

  // Opened after the program has exited, so the catalogue is read as the separate process left it
  // on disk.
  std::unique_ptr<IPLibrary> library;
  QString error;
  library = IPLibrary::openOrCreate(_q(_dir.path()), &error);
  ASSERT_TRUE(library) << error.toStdString();
  const QList<IPPhoto> photos = library->catalogue().photos();
  // The sample's five photos come first, then the two imports in command-line order at indexes 5
  // and 6.
  ASSERT_EQ(photos.size(), 7);
  const IPPhoto& png = photos[5];
  const IPPhoto& jpeg = photos[6];
  EXPECT_EQ(png.name, "Sunset");
  // Imports go into a new roll, so the clashing name "Sunset" is kept rather than being renamed.
  EXPECT_TRUE(png.originalPath.endsWith("/Roll 2/Sunset.png")) << png.originalPath.toStdString();
  // Until an edit exists, the shown image is the original itself.
  EXPECT_EQ(png.imagePath, png.originalPath);
  EXPECT_EQ(VLTReadFileBytes(png.originalPath.toStdString()),
            VLTReadFileBytes(pictures / "Sunset.png"));
  // One roll, two thumbnails: the JPEG's must not overwrite the PNG's.
  EXPECT_NE(png.thumbnailPath, jpeg.thumbnailPath);
  for (const IPPhoto& photo : {png, jpeg}) {
    const QImage thumbnail(photo.thumbnailPath);
    EXPECT_FALSE(thumbnail.isNull()) << photo.thumbnailPath.toStdString();
    // A thumbnail's longest side is at most 320 pixels, for both formats.
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 320);
  }
}

TEST_F(StandinLibrary, ImportOfAFileThatIsNotAPictureIsRefusedAndChangesNothing) {
  VLTTestTempDir files;
  const std::string text = "just some notes, not a picture\n";
  VLTWriteFileBytes(files / "notes.jpg", {reinterpret_cast<const std::uint8_t*>(text.data()),
                                          text.size()});
  const auto before = _snapshot(_library());

  // Two ways to fail: a text file carrying a picture extension, and a file that does not exist;
  // each run must exit with 1 and name the file.
  for (const fs::path& file : {files / "notes.jpg", files / "missing.png"}) {
    const VLTStandinOutcome outcome =
        VLTRunStandin({"--library", _q(_dir.path()), "--import", _q(file)});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errorOutput.contains(_q(file))) << outcome.errorOutput.toStdString();
  }
  // Compared once after both runs, so neither refusal may leave a partial roll, copy or thumbnail
  // behind.
  EXPECT_EQ(_snapshot(_library()), before);
}

TEST_F(StandinLibrary, ADamagedCatalogueIsReportedAndLeftUntouched) {
  const std::vector<std::uint8_t> good = VLTReadFileBytes(_catalogue());
  // Three damages of the catalogue: random bytes of the same length, its first half only, and an
  // empty file.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"garbage", VLTRandomBytes(good.size(), 7)},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"empty", {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    VLTWriteFileBytes(_catalogue(), testCase.bytes);
    // Taken after the damaged bytes are written, so the check is that the program leaves the
    // damaged catalogue exactly as it found it.
    const auto before = _snapshot(_library());
    const VLTStandinOutcome outcome = VLTRunStandin({"--library", _q(_dir.path())});
    // A damaged catalogue exits with 2, unlike a refused import, which exits with 1.
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.errorOutput.contains("left untouched")) << outcome.errorOutput.toStdString();
    EXPECT_EQ(_snapshot(_library()), before);
  }
}

// Three paths: a folder missing two levels deep, a library folder without its catalogue, and a
// path that runs through a regular file.
TEST_F(StandinLibrary, MissingOrUnusableLibraryFoldersAreReported) {
  VLTTestTempDir other;
  fs::create_directories(other / "iPhoto Library" / "Originals");  // a library without catalogue
  VLTWriteFileBytes(other / "plain file", std::vector<std::uint8_t>{1, 2, 3});
  const struct {
    fs::path path;
    const char* message;
  } cases[] = {
      {other / "no such folder" / "deeper", "does not exist"},
      {other / "iPhoto Library", "catalogue"},
      {other / "plain file" / "iPhoto Library", "does not exist"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.path.string());
    const VLTStandinOutcome outcome = VLTRunStandin({"--library", _q(testCase.path)});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.errorOutput.contains(testCase.message)) << outcome.errorOutput.toStdString();
  }
  // Opening the library without a catalogue must not create one as a side effect.
  EXPECT_FALSE(fs::exists(other / "iPhoto Library" / "Library.sqlite"));
}

TEST_F(StandinLibrary, ASampleIsNeverMadeOverAnExistingLibrary) {
  const auto before = _snapshot(_library());
  // The fixture already made a sample here, so this second run must refuse with exit 2 and change
  // nothing.
  const VLTStandinOutcome outcome = VLTRunStandin({"--create-sample", _q(_dir.path())});
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_TRUE(outcome.errorOutput.contains("already exists")) << outcome.errorOutput.toStdString();
  EXPECT_EQ(_snapshot(_library()), before);
}

TEST_F(StandinLibrary, RotationWritesTheEditedVersionIntoModifiedAndKeepsTheOriginal) {
  QString error;
  std::unique_ptr<IPLibrary> library = IPLibrary::openOrCreate(_q(_library()), &error);
  ASSERT_TRUE(library) << error.toStdString();
  // Index 2 of the sample is expected to be Meadow; the assert stops the test if the sample order
  // ever changes.
  const IPPhoto meadow = library->catalogue().photos()[2];
  ASSERT_EQ(meadow.name, "Meadow");
  const std::string originalHash = VLTSha256Hex(VLTReadFileBytes(meadow.originalPath.toStdString()));

  ASSERT_TRUE(library->rotatePhoto(meadow.id)) << library->lastError().toStdString();
  const IPPhoto rotated = *library->catalogue().photo(meadow.id);
  EXPECT_TRUE(rotated.imagePath.contains("/iPhoto Library/Modified/"));
  EXPECT_TRUE(rotated.imagePath.endsWith(".tif"));  // the edited version keeps the format
  // A quarter turn swaps the sides: 480x640 after one turn, 640x480 after two, with the thumbnail
  // at half of that, 240x320.
  EXPECT_EQ(QImageReader(rotated.imagePath).size(), QSize(480, 640));
  EXPECT_EQ(QImageReader(rotated.thumbnailPath).size(), QSize(240, 320));
  EXPECT_EQ(VLTSha256Hex(VLTReadFileBytes(meadow.originalPath.toStdString())), originalHash);

  // A second turn rewrites the edited version; the original still stays as it was.
  ASSERT_TRUE(library->rotatePhoto(meadow.id));
  // The second turn writes to the same path in Modified instead of adding a new file.
  EXPECT_EQ(library->catalogue().photo(meadow.id)->imagePath, rotated.imagePath);
  EXPECT_EQ(QImageReader(rotated.imagePath).size(), QSize(640, 480));
  EXPECT_EQ(VLTSha256Hex(VLTReadFileBytes(meadow.originalPath.toStdString())), originalHash);
}

TEST_F(StandinLibrary, TrashAndAlbumsKeepThePhotosAndTheirMembership) {
  QString error;
  std::unique_ptr<IPLibrary> library = IPLibrary::openOrCreate(_q(_library()), &error);
  ASSERT_TRUE(library) << error.toStdString();
  // The first album and its second photo; the whole photoIds list is kept to compare against after
  // the restore.
  const IPAlbum holidays = library->catalogue().albums().first();
  const int harbour = holidays.photoIds[1];

  // With true, the photo leaves the album; with false, it comes back, and the album's list must
  // equal the saved one, order included.
  ASSERT_TRUE(library->moveToTrash({harbour}, true));
  EXPECT_FALSE(library->catalogue().album(holidays.id)->photoIds.contains(harbour));
  ASSERT_TRUE(library->moveToTrash({harbour}, false));
  EXPECT_EQ(library->catalogue().album(holidays.id)->photoIds, holidays.photoIds);
  // Trashing and restoring never removes the original file.
  EXPECT_TRUE(QFileInfo::exists(library->catalogue().photo(harbour)->originalPath));
}

}  // namespace
