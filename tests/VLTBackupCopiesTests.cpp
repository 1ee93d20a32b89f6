/*
 * Exercises VLTBackupCopies against a fresh temporary folder. Each test starts with backups on,
 * the backup root set to "backups" inside that folder, and a 200000-byte random photo stored under
 * an "iPhoto Library" tree. The tests call _backupFileAtPath and _restoreFileToPath directly. They
 * check the mirrored copy at the path backupOf rebuilds. Several tests change settings through
 * _defaults after _copies was built, so they rely on the copier seeing those later changes.
 * Restore either deletes an identical copy or prints where the first difference lies and keeps the
 * copy.
 */
#include "VLTBackupCopies.h"
#include "VLTTestSupport.h"
#include "VLTUserDefaults.h"

#include <QString>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds the QString from the path's native narrow string, so non-ASCII names pass through as
// their UTF-8 bytes.
QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Masks to the permission, setuid, setgid and sticky bits. A failed stat yields 0, so a missing
// path fails any expected mode such as 0700.
unsigned modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A folder nobody may write into: the mode says so, and for root, who writes anyway, the
// immutable flag where the file system has one. Undone when it goes.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path folder) : _folder(std::move(folder)) {
    fs::create_directories(_folder);
    fs::permissions(_folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Mode 0500 stops an ordinary user, and access then reports no write right. Only a user who
    // may still write, such as root, gets the immutable flag as well.
    if (::access(_folder.c_str(), W_OK) == 0) _setImmutable(true);
  }
  // The flag is cleared before the mode is restored, because Linux refuses mode changes on an
  // immutable inode. Restoring owner_all lets the temporary folder be deleted afterwards.
  ~ReadOnlyFolder() {
    _setImmutable(false);
    fs::permissions(_folder, fs::perms::owner_all);
  }
  // Probes by creating a subfolder rather than trusting the mode or flag. A probe that succeeds is
  // removed again, and the folder counts as writable.
  bool readOnly() const {
    const fs::path probe = _folder / "probe";
    const bool made = ::mkdir(probe.c_str(), 0700) == 0;
    if (made) ::rmdir(probe.c_str());
    return !made;
  }

 private:
  // Reads the inode flags, toggles only the immutable bit and writes them back, so other flags
  // survive. Any failure is ignored, for example on a file system without these flags; readOnly()
  // then shows whether the folder is really closed.
  void _setImmutable(bool on) {
    const int descriptor = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    int flags = 0;
    if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      (void)::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    ::close(descriptor);
  }
  fs::path _folder;
};

class VLTBackupCopiesTest : public testing::Test {
 protected:
  void SetUp() override {
    _defaults.setObject(kVLTDefaultsBackupCopy, true);
    _defaults.setObject(kVLTDefaultsBackupCopyPath, q(_dir / "backups"));
    fs::create_directories(_photo.parent_path());
    VLTWriteFileBytes(_photo, _original);
  }

  // Keeps the photo path from "iPhoto Library/" onward and puts it under the backup root. For
  // example, …/Pictures/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG maps to
  // _dir/backups/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG. If the photo path lacks that
  // part, find returns npos and substr throws.
  fs::path backupOf(const fs::path& photo) const {
    const std::string text = photo.string();
    return _dir / "backups" / text.substr(text.find("iPhoto Library/"));
  }

  VLTTestTempDir _dir;
  // Members are built in declaration order. _dir must exist before the defaults file path is
  // formed, and _defaults before _copies, which is built from it.
  VLTUserDefaults _defaults{q(_dir / "defaults.ini")};
  VLTBackupCopies _copies{_defaults};
  fs::path _photo = _dir / "Pictures" / "iPhoto Library" / "Originals" / "2009" / "Roll 3" / "IMG_0042.JPG";
  Bytes _original = VLTRandomBytes(200000, 8);
};

// Three rules are checked here. A root with a trailing slash adds no second slash, a leading "~"
// expands to $HOME, and a file outside any "iPhoto Library/" yields no path.
TEST_F(VLTBackupCopiesTest, BackupPathMirrorsTheLibraryLayout) {
  const QString photo = QStringLiteral("/Users/u/Pictures/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG");
  EXPECT_EQ(VLTBackupCopies::backupPathForFile(photo, QStringLiteral("/b/BackupCopy/")),
            QStringLiteral("/b/BackupCopy/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG"));
  EXPECT_EQ(VLTBackupCopies::backupPathForFile(photo, QStringLiteral("~/B")),
            qEnvironmentVariable("HOME") + QStringLiteral("/B/iPhoto Library/Originals/2009/Roll 3/IMG_0042.JPG"));
  EXPECT_FALSE(VLTBackupCopies::backupPathForFile(QStringLiteral("/tmp/x.jpg"), QStringLiteral("/b")));
}

// With backups off, backup reports success yet creates no root. Restore also leaves an identical
// copy where it is.
TEST_F(VLTBackupCopiesTest, BackupsOffTouchNothing) {
  _defaults.setObject(kVLTDefaultsBackupCopy, false);
  EXPECT_TRUE(_copies._backupFileAtPath(q(_photo))) << "nothing to make is no failure";
  EXPECT_FALSE(fs::exists(_dir / "backups"));
  fs::create_directories(backupOf(_photo).parent_path());
  VLTWriteFileBytes(backupOf(_photo), _original);
  _copies._restoreFileToPath(q(_photo));
  EXPECT_TRUE(fs::exists(backupOf(_photo))) << "identical, but backups are off";
}

// An existing copy with other contents is overwritten by the current photo.
TEST_F(VLTBackupCopiesTest, BackupReplacesAnOlderCopy) {
  fs::create_directories(backupOf(_photo).parent_path());
  VLTWriteFileBytes(backupOf(_photo), Bytes{1, 2, 3});
  ASSERT_TRUE(_copies._backupFileAtPath(q(_photo)));
  EXPECT_EQ(VLTReadFileBytes(backupOf(_photo)), _original);
}

// An identical restore deletes only the file. The folder tree mirroring the library stays.
TEST_F(VLTBackupCopiesTest, IdenticalRestoreRemovesTheCopyAndKeepsItsFolders) {
  ASSERT_TRUE(_copies._backupFileAtPath(q(_photo)));
  ASSERT_TRUE(fs::exists(backupOf(_photo)));
  _copies._restoreFileToPath(q(_photo));
  EXPECT_FALSE(fs::exists(backupOf(_photo)));
  EXPECT_TRUE(fs::is_directory(backupOf(_photo).parent_path()));
}

// The reported position is the index of the first differing byte. When one file is a prefix of the
// other, it is the shorter length. So 199999 bytes gives 199999, 200001 gives 200000, and empty
// gives 0. The expected output has no newline, and the copy must survive each case unchanged.
TEST_F(VLTBackupCopiesTest, DifferingRestoreKeepsTheCopyAndReportsWhere) {
  ASSERT_TRUE(_copies._backupFileAtPath(q(_photo)));
  struct Case { const char* name; Bytes restored; unsigned long position; };
  Bytes flipped = _original;
  // Flipping the low bit of one byte keeps the length the same, so only the comparison of contents
  // can find it.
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
  EXPECT_TRUE(_copies._backupFileAtPath(q(loose))) << "nothing to make is no failure";
  EXPECT_FALSE(fs::exists(_dir / "backups"));
}

// Accented and CJK folder and file names must survive the path conversion in both the backup and
// the restore.
TEST_F(VLTBackupCopiesTest, NonASCIIPathsRoundTrip) {
  const fs::path photo = _dir / "Bilder" / "iPhoto Library" / "Originals" / "Été 2009" / "Zoë_東京.jpg";
  fs::create_directories(photo.parent_path());
  VLTWriteFileBytes(photo, _original);
  ASSERT_TRUE(_copies._backupFileAtPath(q(photo)));
  ASSERT_EQ(VLTReadFileBytes(backupOf(photo)), _original);
  _copies._restoreFileToPath(q(photo));
  EXPECT_FALSE(fs::exists(backupOf(photo)));
}

// Backups are clear pictures the user chose to hide: no one else may list or read them.
TEST_F(VLTBackupCopiesTest, CopiesAreTheUsersAloneAndOlderOnesAreTightened) {
  const fs::path root = _dir / "backups";
  const fs::path library = root / "iPhoto Library";
  ::umask(022);
  ASSERT_TRUE(_copies._backupFileAtPath(q(_photo)));
  EXPECT_EQ(modeOf(root), 0700u) << "created here";
  // Walks from the photo's folder up to the backup root, which is excluded, checking every folder
  // the copier created below it.
  for (fs::path folder = backupOf(_photo).parent_path(); folder != root; folder = folder.parent_path())
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  EXPECT_EQ(modeOf(backupOf(_photo)), 0600u);

  // A tree left readable by an earlier version is tightened when written into; a root the
  // user chose stays as it is.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Loosens every folder below the root to 0705 so the second backup has to tighten them again.
  for (fs::path folder = backupOf(_photo).parent_path(); folder != root; folder = folder.parent_path())
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(backupOf(_photo), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  ASSERT_TRUE(_copies._backupFileAtPath(q(_photo)));
  EXPECT_EQ(modeOf(root), 0755u);
  // The library folder lies below the user's root, so unlike the root it returns to 0700.
  EXPECT_EQ(modeOf(library), 0700u);
  EXPECT_EQ(modeOf(backupOf(_photo).parent_path()), 0700u);
  EXPECT_EQ(modeOf(backupOf(_photo)), 0600u);
  EXPECT_EQ(VLTReadFileBytes(backupOf(_photo)), _original);
}

// Each case points the root somewhere the copy cannot be written and expects failure. The older
// copy must survive, and no partial file may be left beside it.
TEST_F(VLTBackupCopiesTest, ACopyThatCannotBeMadeIsReportedAndKeepsTheOlderOne) {
  const fs::path otherRoot = _dir / "other";
  const fs::path otherCopy = otherRoot / "iPhoto Library" / "Originals" / "2009" / "Roll 3" / "IMG_0042.JPG";
  fs::create_directories(otherCopy.parent_path());
  VLTWriteFileBytes(otherCopy, Bytes{1, 2, 3});  // an older copy
  const fs::path fileRoot = _dir / "a-file";
  // A regular file at the root path makes creating the folder tree under it impossible.
  VLTWriteFileBytes(fileRoot, Bytes{0});
  const fs::path readOnlyRoot = _dir / "read-only";
  ReadOnlyFolder readOnly(readOnlyRoot);

  struct Case {
    const char* name;
    fs::path root;
    bool removeThePhoto;
  };
  const Case cases[] = {
      {"read-only backup folder", readOnlyRoot, false},
      {"a file where the backup folder should be", fileRoot, false},
      {"the library file gone, an older copy in place", otherRoot, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If neither the mode nor the immutable flag stopped writing, the case cannot prove anything.
    // It is recorded as a failure instead of silently passing.
    if (c.root == readOnlyRoot && !readOnly.readOnly()) {
      ADD_FAILURE() << "no folder here stops this user from writing: case not run";
      continue;
    }
    _defaults.setObject(kVLTDefaultsBackupCopyPath, q(c.root));
    // Only the last case removes the photo, so the first two still have a source to copy.
    if (c.removeThePhoto) fs::remove(_photo);
    EXPECT_FALSE(_copies._backupFileAtPath(q(_photo)));
  }
  EXPECT_FALSE(fs::exists(readOnlyRoot / "iPhoto Library"));
  EXPECT_EQ(VLTReadFileBytes(otherCopy), (Bytes{1, 2, 3})) << "the older copy is not lost";
  // Any extra entry in the folder, such as a leftover temporary file, fails the check because its
  // path differs from otherCopy.
  for (const auto& entry : fs::directory_iterator(otherCopy.parent_path()))
    EXPECT_EQ(entry.path(), otherCopy) << "no temporary file left behind";
}

TEST_F(VLTBackupCopiesTest, TheDefaultRootFollowsTheDataFolder) {
  // Keeps the caller's XDG_DATA_HOME so it can be put back at the end of the test.
  const std::string saved = std::getenv("XDG_DATA_HOME");
  const fs::path data = _dir / "data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // The default root is $XDG_DATA_HOME/Vaultshot/BackupCopy with a trailing slash.
  EXPECT_EQ(VLTBackupCopies::defaultRoot(), q(data / "Vaultshot" / "BackupCopy") + QLatin1Char('/'));
  // No root set: the copy goes under the default one, never to the top of the file system.
  _defaults.removeObjectForKey(kVLTDefaultsBackupCopyPath);
  EXPECT_TRUE(_copies._backupFileAtPath(q(_photo)));
  const std::string photo = _photo.string();
  EXPECT_EQ(VLTReadFileBytes(data / "Vaultshot" / "BackupCopy" / photo.substr(photo.find("iPhoto Library/"))), _original);
  setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
