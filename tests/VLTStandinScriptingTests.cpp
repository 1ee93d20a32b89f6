// The photo library application driven over the session bus the way Vaultshot drives it: the
// selection, keywords, properties by name and by code, select, scripts, quit.
#include "VLTStandinProcess.h"
#include "VLTTestSupport.h"

#include <QDBusError>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The sample library's folder inside the temporary root; every photo path the service answers must
// begin with the root followed by this folder.
const QString kLibraryFolder = QStringLiteral("/iPhoto Library/");

// Reads a script from the source tree's resources. An unreadable file answers an empty string,
// which the resource script test asserts against before it runs anything.
QString _resourceScript(const char* name) {
  QFile file(QStringLiteral(VLT_SOURCE_DIR "/resources/scripts/%1.applescript").arg(name));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// Prefixes a statement with the tell clause the service's interpreter expects; a script without it
// fails with the "Expected tell" message.
QString _tell(const QString& statement) {
  return QStringLiteral("tell application \"iPhoto\" to ") + statement;
}

IPObjectSpecifier _photo(int id) { return {kIPPhotoClass, id}; }
IPObjectSpecifier _album(int id) { return {kIPAlbumClass, id}; }

// Blocks until the call returns. A D-Bus error answers an invalid QVariant, so callers can assert
// isValid or compare against an expected value without inspecting the error.
QVariant _value(QDBusPendingReply<QDBusVariant> reply) {
  reply.waitForFinished();
  return reply.isValid() ? reply.value().variant() : QVariant();
}

// An integer array can still be wrapped as a QDBusArgument after crossing the bus and then needs
// qdbus_cast; a value that is already demarshalled is read directly.
QList<int> _intList(const QVariant& value) {
  return value.canConvert<QDBusArgument>() ? qdbus_cast<QList<int>>(value) : value.value<QList<int>>();
}

class StandinScripting : public testing::Test {
 protected:
  // The sample is made by a separate run of the service with --create-sample, and a serving
  // instance is then started over the same root. Photos are looked up by name, so the map must end
  // with five distinct names, and the sample must hold exactly one album, which is taken as
  // Holidays.
  void SetUp() override {
    const VLTStandinOutcome sample = VLTRunStandin({"--create-sample", _root()});
    ASSERT_EQ(sample.exitCode, 0) << sample.errorOutput.toStdString();
    _start();
    for (int id : _app->proxy().Photos().value())
      _ids[_app->proxy().PhotoProperty(id, "name").value().variant().toString()] = id;
    ASSERT_EQ(_ids.size(), 5);
    const QList<int> albums = _app->proxy().Albums().value();
    ASSERT_EQ(albums.size(), 1);
    _holidays = albums.first();
  }

  // Replaces any previous instance; it is called again after a quit so that the restart reads the
  // same library root.
  void _start() {
    _app = std::make_unique<VLTStandinInstance>(_root());
    ASSERT_TRUE(_app->isServing());
  }

  QString _root() const { return QString::fromStdString(_dir.path().string()); }
  VLTStandinProxy& _proxy() { return _app->proxy(); }
  int _id(const char* name) const { return _ids.value(QLatin1String(name)); }

  // An empty list also comes back when the property call fails, because an invalid QVariant
  // converts to no strings.
  QStringList _keywordsOf(const char* name) {
    return _value(_proxy().PhotoProperty(_id(name), "keywords")).toStringList();
  }

  // Runs the script and answers its integer; a script error fails the test.
  int _run(const QString& text) {
    QString error;
    // Errors come back in two ways: a failed D-Bus call makes the reply invalid, and a script
    // failure fills the error out-parameter. Both are EXPECTs, so the test goes on and checks
    // later state.
    const QDBusReply<int> reply = _proxy().RunScript(text, error);
    EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\nfor: " << text.toStdString();
    return reply.value();
  }

  // An ASSERT inside a void helper returns only from this helper on failure, not from the calling
  // test.
  void _select(const IPObjectSpecifierList& objects) {
    const QDBusPendingReply<> reply = _proxy().SetSelection(objects);
    ASSERT_FALSE(reply.isError()) << reply.error().message().toStdString();
  }

  // Declared before _app, so it is destroyed after it: the instance goes away before its library
  // folder is removed.
  VLTTestTempDir _dir;
  std::unique_ptr<VLTStandinInstance> _app;
  // Maps photo names to ids and is filled in SetUp; _id answers 0 for a name that is not in the
  // map.
  QHash<QString, int> _ids;
  int _holidays = 0;
};

// The selection keeps the order it is given (Meadow before Sunset) and can be a single album.
// Select on one id replaces it with that photo, even when the photo lies in the trash.
TEST_F(StandinScripting, SelectionHoldsPhotosInOrderAnAlbumOrNothing) {
  EXPECT_TRUE(_proxy().GetSelection().value().isEmpty());

  _select({_photo(_id("Meadow")), _photo(_id("Sunset"))});
  EXPECT_EQ(_proxy().GetSelection().value(),
            (IPObjectSpecifierList{_photo(_id("Meadow")), _photo(_id("Sunset"))}));

  _select({_album(_holidays)});
  EXPECT_EQ(_proxy().GetSelection().value(), IPObjectSpecifierList{_album(_holidays)});

  ASSERT_FALSE(_proxy().Select(_id("Receipt")).isError());  // a photo in the trash, too
  EXPECT_EQ(_proxy().GetSelection().value(), IPObjectSpecifierList{_photo(_id("Receipt"))});

  _select({});
  EXPECT_TRUE(_proxy().GetSelection().value().isEmpty());
}

// A missing id passed to Select is an error, and the earlier Harbour selection stays.
TEST_F(StandinScripting, MissingObjectsAreErrorsAndNeverReachTheSelection) {
  ASSERT_FALSE(_proxy().Select(_id("Harbour")).isError());
  QDBusPendingReply<> select = _proxy().Select(999);
  select.waitForFinished();
  EXPECT_EQ(select.error().name(), "com.apple.iPhoto.Error.NoSuchObject");
  EXPECT_EQ(_proxy().GetSelection().value(), IPObjectSpecifierList{_photo(_id("Harbour"))});

  // A missing album, an unknown class and a repeated photo also make SetSelection answer the
  // error. The selection still becomes the single Meadow photo: only existing objects reach it,
  // and the duplicate appears once.
  QDBusPendingReply<> set = _proxy().SetSelection(
      {_photo(_id("Meadow")), _album(999), {"IPhotoFolder", 1}, _photo(_id("Meadow"))});
  set.waitForFinished();
  EXPECT_EQ(set.error().name(), "com.apple.iPhoto.Error.NoSuchObject");
  EXPECT_EQ(_proxy().GetSelection().value(), IPObjectSpecifierList{_photo(_id("Meadow"))});
}

// quitAndWait must succeed before _start, because a second instance on the same bus refuses to
// start. The selection is then read back from the new instance.
TEST_F(StandinScripting, SelectionSurvivesARestart) {
  _select({_photo(_id("Portrait")), _photo(_id("Harbour"))});
  ASSERT_TRUE(_app->quitAndWait());
  _start();
  EXPECT_EQ(_proxy().GetSelection().value(),
            (IPObjectSpecifierList{_photo(_id("Portrait")), _photo(_id("Harbour"))}));
}

TEST_F(StandinScripting, KeywordsAreEveryKeywordDefinedInTheLibrary) {
  // These are the three keywords the sample defines, including the one the resource scripts
  // assign.
  EXPECT_EQ(_proxy().Keywords().value(), (QStringList{"Family", "Travel", "Vaultshot"}));
}

TEST_F(StandinScripting, PhotoPropertiesReadTheSameByNameAndByCode) {
  // Each property has a four-character code (note "ID  ", padded with two spaces) that must answer
  // the same QVariant as its name, for all five sample photos including the trashed one.
  const std::pair<const char*, const char*> properties[] = {
      {"id", "ID  "},         {"name", "pnam"},          {"keywords", "kwds"},
      {"imagePath", "ipth"},  {"thumbnailPath", "itpt"}, {"originalPath", "opth"}};
  for (const char* name : {"Sunset", "Harbour", "Meadow", "Portrait", "Receipt"}) {
    SCOPED_TRACE(name);
    for (const auto& [property, code] : properties) {
      SCOPED_TRACE(property);
      const QVariant byName = _value(_proxy().PhotoProperty(_id(name), property));
      ASSERT_TRUE(byName.isValid());
      EXPECT_EQ(byName, _value(_proxy().PhotoProperty(_id(name), code)));
    }
    // Beyond equality the values must be right: the id matches the one SetUp found, and each path
    // is an existing file under the library folder, with originals and thumbnails in their own
    // subfolders.
    EXPECT_EQ(_value(_proxy().PhotoProperty(_id(name), "ID  ")).toInt(), _id(name));
    EXPECT_EQ(_value(_proxy().PhotoProperty(_id(name), "pnam")).toString(), name);
    const QString original = _value(_proxy().PhotoProperty(_id(name), "opth")).toString();
    const QString image = _value(_proxy().PhotoProperty(_id(name), "imagePath")).toString();
    const QString thumbnail = _value(_proxy().PhotoProperty(_id(name), "itpt")).toString();
    for (const QString& path : {original, image, thumbnail}) {
      EXPECT_TRUE(path.startsWith(_root() + kLibraryFolder)) << path.toStdString();
      EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    EXPECT_TRUE(original.contains(kLibraryFolder + "Originals/"));
    EXPECT_TRUE(thumbnail.contains(kLibraryFolder + "Data/"));
    EXPECT_TRUE(thumbnail.endsWith(".jpg"));
  }
  // The edited photo shows its version under Modified/; the others show the original.
  EXPECT_TRUE(_value(_proxy().PhotoProperty(_id("Sunset"), "ipth")).toString().contains(
      kLibraryFolder + "Modified/"));
  // Harbour is not edited, so its image path is its original path.
  EXPECT_EQ(_value(_proxy().PhotoProperty(_id("Harbour"), "ipth")),
            _value(_proxy().PhotoProperty(_id("Harbour"), "opth")));
  EXPECT_EQ(_keywordsOf("Harbour"), QStringList{"Travel"});
  EXPECT_TRUE(_keywordsOf("Meadow").isEmpty());
}

TEST_F(StandinScripting, FaceThumbnailsLieBesideTheThumbnail) {
  const QString thumbnail = _value(_proxy().PhotoProperty(_id("Portrait"), "itpt")).toString();
  // The stem is the thumbnail path without ".jpg" (four characters). Portrait has exactly two face
  // files, numbered from 0.
  const QString stem = thumbnail.chopped(4);
  EXPECT_TRUE(QFileInfo(stem + "_face0.jpg").isFile());
  EXPECT_TRUE(QFileInfo(stem + "_face1.jpg").isFile());
  EXPECT_FALSE(QFileInfo(stem + "_face2.jpg").exists());
}

TEST_F(StandinScripting, AlbumPropertiesReadTheSameByNameAndByCode) {
  EXPECT_EQ(_value(_proxy().AlbumProperty(_holidays, "name")).toString(), "Holidays");
  EXPECT_EQ(_value(_proxy().AlbumProperty(_holidays, "pnam")).toString(), "Holidays");
  EXPECT_EQ(_value(_proxy().AlbumProperty(_holidays, "id")).toInt(), _holidays);
  EXPECT_EQ(_value(_proxy().AlbumProperty(_holidays, "ID  ")).toInt(), _holidays);
  // The "photos" property lists member ids in album order (Sunset, Harbour, Portrait), the same
  // under its code.
  const QList<int> expected = {_id("Sunset"), _id("Harbour"), _id("Portrait")};
  EXPECT_EQ(_intList(_value(_proxy().AlbumProperty(_holidays, "photos"))), expected);
  EXPECT_EQ(_intList(_value(_proxy().AlbumProperty(_holidays, "phts"))), expected);
}

TEST_F(StandinScripting, UnknownObjectsAndPropertiesAreErrors) {
  // All five calls are issued before any is waited on. Codes match by case ("PNAM" fails where
  // "pnam" works), and photo-only properties such as "opth" are unknown on an album.
  struct {
    QDBusPendingReply<QDBusVariant> reply;
    const char* error;
  } cases[] = {
      {_proxy().PhotoProperty(_id("Sunset"), "colour"), "com.apple.iPhoto.Error.UnknownProperty"},
      {_proxy().PhotoProperty(_id("Sunset"), "PNAM"), "com.apple.iPhoto.Error.UnknownProperty"},
      {_proxy().PhotoProperty(999, "name"), "com.apple.iPhoto.Error.NoSuchObject"},
      {_proxy().AlbumProperty(_holidays, "opth"), "com.apple.iPhoto.Error.UnknownProperty"},
      {_proxy().AlbumProperty(999, "name"), "com.apple.iPhoto.Error.NoSuchObject"},
  };
  for (auto& testCase : cases) {
    testCase.reply.waitForFinished();
    EXPECT_EQ(testCase.reply.error().name(), testCase.error);
  }
}

TEST_F(StandinScripting, InlineCountsCoverTheWholeLibraryAndTheTrash) {
  const QString all = _tell("count (photos whose name of keywords contains \"Vaultshot\")");
  const QString trash =
      _tell("count (photos of trash album whose name of keywords contains \"Vaultshot\")");
  // Before any assignment, no photo holds the keyword.
  EXPECT_EQ(_run(all), 0);
  // After Receipt (in the trash), Meadow and Sunset are tagged, the library-wide count includes
  // the trash (3) while the trash count isolates Receipt (1). Plain "count photos" likewise counts
  // all 5.
  _select({_photo(_id("Receipt")), _photo(_id("Meadow")), _photo(_id("Sunset"))});
  _run(_resourceScript("AddVLTKW"));
  EXPECT_EQ(_run(all), 3);    // the trash counts here
  EXPECT_EQ(_run(trash), 1);  // and alone here, so the caller can take it off
  EXPECT_EQ(_run(_tell("count photos of trash album")), 1);
  EXPECT_EQ(_run(_tell("count photos")), 5);
  // Words match whatever their case, and "--" starts a comment that runs to the end. Holidays
  // holds Sunset, Harbour and Portrait, and Sunset and Harbour carry Travel, which gives 2.
  EXPECT_EQ(_run(_tell("COUNT (Photos Of Album \"Holidays\" whose name of keywords contains "
                       "\"Travel\") -- words in any case, comments ignored")),
            2);
}

TEST_F(StandinScripting, ResourceScriptsWorkOnSelectedPhotosAndOnASelectedAlbum) {
  const QString add = _resourceScript("AddVLTKW");
  const QString remove = _resourceScript("RemoveVLTKW");
  const QString update = _resourceScript("TriggerUpdate");
  const QString count = _resourceScript("CountPicturesWithKeywords");
  // count answers how many selected photos hold the keyword; update answers 2 for two selected
  // photos and 0 for none.
  ASSERT_FALSE(add.isEmpty() || remove.isEmpty() || update.isEmpty() || count.isEmpty());

  _select({_photo(_id("Harbour")), _photo(_id("Meadow"))});
  EXPECT_EQ(_run(count), 0);
  _run(add);
  // Harbour keeps Travel, and the new keyword follows it.
  EXPECT_EQ(_keywordsOf("Harbour"), (QStringList{"Travel", "Vaultshot"}));
  EXPECT_EQ(_keywordsOf("Meadow"), QStringList{"Vaultshot"});
  EXPECT_EQ(_run(count), 2);
  EXPECT_EQ(_run(update), 2);

  // An album selection stands for the album's photos: Harbour is tagged, Sunset and Portrait not.
  _select({_album(_holidays)});
  EXPECT_EQ(_run(count), 1);
  _run(add);
  EXPECT_EQ(_run(count), 3);
  EXPECT_TRUE(_keywordsOf("Portrait").contains("Vaultshot"));
  // Remove takes the keyword off all three album photos, which leaves Sunset with Travel alone.
  _run(remove);
  EXPECT_EQ(_run(count), 0);
  EXPECT_EQ(_keywordsOf("Sunset"), QStringList{"Travel"});
  EXPECT_EQ(_keywordsOf("Meadow"), QStringList{"Vaultshot"});  // not in the album

  // With nothing selected, every script works on no photos and answers 0.
  _select({});
  EXPECT_EQ(_run(count), 0);
  EXPECT_EQ(_run(add), 0);
  EXPECT_EQ(_run(update), 0);
}

// Every failing script still gets a valid D-Bus reply with value 0 and its message in the
// out-parameter. Afterwards Meadow is untouched and no keyword was created, so even the last case,
// whose second statement would assign a keyword to every photo, changes nothing.
TEST_F(StandinScripting, ScriptErrorsAnswerAMessageAndChangeNothing) {
  _select({_photo(_id("Meadow"))});
  const struct {
    QString text;
    const char* message;
  } cases[] = {
      {"", "Expected \"tell\""},
      {"display dialog \"hi\"", "Expected \"tell\""},
      {"tell application \"Finder\" to count photos", "Can't get application \"Finder\""},
      {_tell("delete photos of selection"), "doesn't understand the \"delete\" message"},
      {_tell("count (photos whose name of keywords contains \"Vaultshot"), "end of script"},
      {_tell("count (photos of selection"), "Expected \")\""},
      {_tell("count photos of trash"), "Expected \"album\""},
      {_tell("count photos of album \"Nowhere\""), "Can't get album \"Nowhere\""},
      {_tell("assign keyword \"Unknown\" to photos of selection"), "Can't get keyword \"Unknown\""},
      {_tell("count photos photos"), "Expected end of script"},
      {_tell("count photos; assign keyword \"Travel\" to photos"), "Unknown token"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.text.toStdString());
    QString error;
    const QDBusReply<int> reply = _proxy().RunScript(testCase.text, error);
    ASSERT_TRUE(reply.isValid());
    EXPECT_TRUE(error.contains(QLatin1String(testCase.message))) << error.toStdString();
    EXPECT_EQ(reply.value(), 0);
  }
  EXPECT_TRUE(_keywordsOf("Meadow").isEmpty());
  EXPECT_EQ(_proxy().Keywords().value(), (QStringList{"Family", "Travel", "Vaultshot"}));
}

TEST_F(StandinScripting, QuitTakesTheNameOffTheBusAndExitsCleanly) {
  // After the quit, the service's name must be gone from the bus.
  EXPECT_TRUE(_app->quitAndWait());
  EXPECT_TRUE(VLTWaitForStandinName(false, 0));
}

TEST_F(StandinScripting, ASecondInstanceOnTheSameBusRefusesToStart) {
  // A second start against the same root exits with status 3 and an "already running" message. The
  // Keywords call afterwards shows that the first instance kept serving.
  const VLTStandinOutcome second = VLTRunStandin({"--library", _root()});
  EXPECT_EQ(second.exitCode, 3);
  EXPECT_TRUE(second.errorOutput.contains("already running")) << second.errorOutput.toStdString();
  EXPECT_FALSE(_proxy().Keywords().isError());  // the first one still serves
}

}  // namespace
