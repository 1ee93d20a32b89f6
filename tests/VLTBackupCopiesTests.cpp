#include "VLTBackupCopies.h"
#include "VLTTestSupport.h"
#include "VLTUserDefaults.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

class VLTBackupCopiesTest : public testing::Test {
 protected:
  void SetUp() override {
    _defaults.setObject(kVLTDefaultsBackupCopy, true);
    _defaults.setObject(kVLTDefaultsBackupCopyPath, q(_dir / "backups"));
    fs::create_directories(_photo.parent_path());
    VLTWriteFileBytes(_photo, _original);
  }

  fs::path backupOf(const fs::path& photo) const {
    const std::string text = photo.string();
    return _dir / "backups" / text.substr(text.find("iPhoto Library/"));
  }

  VLTTestTempDir _dir;
  VLTUserDefaults _defaults{q(_dir / "defaults.ini")};
  VLTBackupCopies _copies{_defaults};
  fs::path _photo = _dir / "Pictures" / "iPhoto Library" / "Originals" / "2009" / "Roll 3" / "IMG_0042.JPG";
  Bytes _original = VLTRandomBytes(200000, 8);
};

TEST_F(VLTBackupCopiesTest, BackupPathMirrorsTheLibraryLayout) {
  const QString photo = QStringLiteral("/Users/u/Pictures/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG");
  EXPECT_EQ(VLTBackupCopies::backupPathForFile(photo, QStringLiteral("/b/BackupCopy/")),
            QStringLiteral("/b/BackupCopy/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG"));
  EXPECT_EQ(VLTBackupCopies::backupPathForFile(photo, QStringLiteral("~/B")),
            qEnvironmentVariable("HOME") + QStringLiteral("/B/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG"));
  EXPECT_FALSE(VLTBackupCopies::backupPathForFile(QStringLiteral("/tmp/x.jpg"), QStringLiteral("/b")));
}

TEST_F(VLTBackupCopiesTest, BackupsOffTouchNothing) {
  _defaults.setObject(kVLTDefaultsBackupCopy, false);
  _copies._backupFileAtPath(q(_photo));
  EXPECT_FALSE(fs::exists(_dir / "backups"));
  fs::create_directories(backupOf(_photo).parent_path());
  VLTWriteFileBytes(backupOf(_photo), _original);
  _copies._restoreFileToPath(q(_photo));
  EXPECT_TRUE(fs::exists(backupOf(_photo))) << "identical, but backups are off";
}

TEST_F(VLTBackupCopiesTest, BackupReplacesAnOlderCopy) {
  fs::create_directories(backupOf(_photo).parent_path());
  VLTWriteFileBytes(backupOf(_photo), Bytes{1, 2, 3});
  _copies._backupFileAtPath(q(_photo));
  EXPECT_EQ(VLTReadFileBytes(backupOf(_photo)), _original);
}

TEST_F(VLTBackupCopiesTest, IdenticalRestoreRemovesTheCopyAndKeepsItsFolders) {
  _copies._backupFileAtPath(q(_photo));
  ASSERT_TRUE(fs::exists(backupOf(_photo)));
  _copies._restoreFileToPath(q(_photo));
  EXPECT_FALSE(fs::exists(backupOf(_photo)));
  EXPECT_TRUE(fs::is_directory(backupOf(_photo).parent_path()));
}

TEST_F(VLTBackupCopiesTest, DifferingRestoreKeepsTheCopyAndReportsWhere) {
  _copies._backupFileAtPath(q(_photo));
  struct Case { const char* name; Bytes restored; unsigned long position; };
  Bytes flipped = _original;
  flipped[150001] ^= 1;
  const Case cases[] = {
      {"one byte shorter", Bytes(_original.begin(), _original.end() - 1), 199999},
      {"one byte longer", [&] { Bytes b = _original; b.push_back(0); return b; }(), 200000},
      {"a byte changed in a later block", flipped, 150001},
      {"empty", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    VLTWriteFileBytes(_photo, c.restored);
    testing::internal::CaptureStdout();
    _copies._restoreFileToPath(q(_photo));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Files differ at byte number " + std::to_string(c.position))
        << c.name;
    EXPECT_EQ(VLTReadFileBytes(backupOf(_photo)), _original) << c.name;
  }
}

TEST_F(VLTBackupCopiesTest, CopyRemovedByHandOrOutsideALibraryIsLeftAlone) {
  _copies._restoreFileToPath(q(_photo));  // no copy: returns quietly
  const fs::path loose = _dir / "loose.jpg";
  VLTWriteFileBytes(loose, _original);
  _copies._backupFileAtPath(q(loose));
  EXPECT_FALSE(fs::exists(_dir / "backups"));
}

TEST_F(VLTBackupCopiesTest, NonASCIIPathsRoundTrip) {
  const fs::path photo = _dir / "Bilder" / "iPhoto Library" / "Originals" / "Été 2009" / "Zoë_東京.jpg";
  fs::create_directories(photo.parent_path());
  VLTWriteFileBytes(photo, _original);
  _copies._backupFileAtPath(q(photo));
  ASSERT_EQ(VLTReadFileBytes(backupOf(photo)), _original);
  _copies._restoreFileToPath(q(photo));
  EXPECT_FALSE(fs::exists(backupOf(photo)));
}

}  // namespace
