// File services: copy over an existing file, delete, atomic exchange (and its refusal across
// file systems), flush, the XDG folders and the Finder information's custom-icon flag.
#include "VLTFileServices.h"
#include "VLTFinderInfo.h"
#include "VLTFolderPaths.h"
#include "VLTTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// Turns a text into its raw bytes, for writing and comparing file contents.
std::vector<std::uint8_t> _bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::size_t _entryCount(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// Calls stat, and fails the current test with the path if the call fails.
struct stat _status(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

VLTFinderInfo _finderInfoWithFlags(std::uint16_t flags) {
  VLTFinderInfo info{};
  // Every byte is filled with a distinct value before the flags are set. Comparing whole buffers
  // therefore shows that only the flag bits changed.
  for (std::size_t i = 0; i < info.size(); ++i) info[i] = static_cast<std::uint8_t>(i + 1);
  VLTFinderInfoSetFlags(info, flags);
  return info;
}

// Sets an environment variable (or unsets it, for nothing) and restores it afterwards.
class ScopedVariable {
 public:
  // The old value is saved before the change, and the destructor restores it or unsets the
  // variable. Only the pointer to `name` is kept, so the name must outlive the object; string
  // literals do.
  ScopedVariable(const char* name, std::optional<std::string> value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (_old) setenv(_name, _old->c_str(), 1);
    else unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

// A folder on the tmpfs of /dev/shm, removed with its contents.
class SharedMemoryFolder {
 public:
  SharedMemoryFolder() {
    std::string pattern = "/dev/shm/vlt-test-XXXXXX";
    // mkdtemp fills in the X's in place. On failure the path stays empty, and the cross-device
    // test then skips.
    if (mkdtemp(pattern.data())) _path = pattern;
  }
  ~SharedMemoryFolder() {
    std::error_code ignored;
    if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
  }
  const std::filesystem::path& path() const { return _path; }

 private:
  std::filesystem::path _path;
};

}  // namespace

TEST(VLTFileServicesTest, CopyReplacesAnExistingFileWithContentsAndMetadata) {
  VLTTestTempDir folder;
  const auto source = folder / "photo.jpg";
  const auto destination = folder / "copy.jpg";
  const auto contents = VLTRandomBytes(300000, 1);
  VLTWriteFileBytes(source, contents);
  // These calls return a std::error_code, which converts to false on success. That is why success
  // is asserted with ASSERT_FALSE and EXPECT_FALSE.
  ASSERT_FALSE(VLTSetFinderInfo(source, _finderInfoWithFlags(0x0400)));
  std::filesystem::permissions(source, std::filesystem::perms(0640));
  const auto sourceTime = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(source, sourceTime);
  // The destination is longer than the source, so the copy must also drop its extra bytes, not
  // just overwrite the first ones.
  VLTWriteFileBytes(destination, VLTRandomBytes(500000, 2));  // longer than the source

  ASSERT_FALSE(VLTCopyFile(source, destination));

  EXPECT_EQ(VLTReadFileBytes(destination), contents);
  EXPECT_EQ(VLTReadFileBytes(source), contents);
  EXPECT_EQ(_status(destination).st_mode & 07777, 0640u);
  EXPECT_EQ(std::filesystem::last_write_time(destination), sourceTime);
  VLTFinderInfo copied{};
  ASSERT_FALSE(VLTGetFinderInfo(destination, copied));
  EXPECT_EQ(copied, _finderInfoWithFlags(0x0400));
  EXPECT_EQ(_entryCount(folder.path()), 2u) << "no temporary left behind";
}

TEST(VLTFileServicesTest, FailedCopyLeavesTheDestinationAsItWas) {
  VLTTestTempDir folder;
  const auto destination = folder / "copy.jpg";
  VLTWriteFileBytes(destination, _bytes("kept"));
  std::filesystem::create_directory(folder / "a folder");
  ASSERT_EQ(mkfifo((folder / "a fifo").c_str(), 0600), 0);

  EXPECT_EQ(VLTCopyFile(folder / "missing.jpg", destination), std::errc::no_such_file_or_directory);
  EXPECT_EQ(VLTCopyFile(folder / "a folder", destination), std::errc::is_a_directory);
  EXPECT_EQ(VLTCopyFile(folder / "a fifo", destination), std::errc::invalid_argument) << "no wait";
  // A destination inside a missing folder is an error, and the existing file is left as it was.
  EXPECT_TRUE(VLTCopyFile(destination, folder / "no-such-folder" / "copy.jpg"));
  EXPECT_EQ(VLTReadFileBytes(destination), _bytes("kept"));
  // Only copy.jpg, the folder and the FIFO remain, so no failed copy left a temporary file behind.
  EXPECT_EQ(_entryCount(folder.path()), 3u);
}

TEST(VLTFileServicesTest, DeleteRemovesFilesOnly) {
  VLTTestTempDir folder;
  VLTWriteFileBytes(folder / "file", _bytes("x"));
  std::filesystem::create_directory(folder / "folder");

  EXPECT_FALSE(VLTDeleteFile(folder / "file"));
  EXPECT_FALSE(std::filesystem::exists(folder / "file"));
  EXPECT_EQ(VLTDeleteFile(folder / "file"), std::errc::no_such_file_or_directory);
  // Deleting a folder fails and leaves it in place.
  EXPECT_TRUE(VLTDeleteFile(folder / "folder"));
  EXPECT_TRUE(std::filesystem::exists(folder / "folder"));
}

TEST(VLTFileServicesTest, ExchangeSwapsTheFilesThemselves) {
  VLTTestTempDir folder;
  const auto library = folder / "library.jpg";
  const auto sealed = folder / "sealed.jpg";
  VLTWriteFileBytes(library, _bytes("plain picture"));
  VLTWriteFileBytes(sealed, _bytes("sealed"));
  const ino_t libraryInode = _status(library).st_ino;
  const ino_t sealedInode = _status(sealed).st_ino;

  ASSERT_FALSE(VLTExchangeFiles(sealed, library));

  EXPECT_EQ(VLTReadFileBytes(library), _bytes("sealed"));
  EXPECT_EQ(VLTReadFileBytes(sealed), _bytes("plain picture"));
  // Renamed, not rewritten: the names now point at each other's inodes.
  EXPECT_EQ(_status(library).st_ino, sealedInode);
  EXPECT_EQ(_status(sealed).st_ino, libraryInode);

  // An exchange with a missing file fails and leaves the other file's contents as they were.
  EXPECT_EQ(VLTExchangeFiles(sealed, folder / "missing.jpg"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(VLTReadFileBytes(sealed), _bytes("plain picture"));
}

TEST(VLTFileServicesTest, ExchangeAcrossFileSystemsIsRefused) {
  VLTTestTempDir folder;
  SharedMemoryFolder other;
  // The test skips unless /dev/shm gave a folder on a different device than the temporary folder.
  if (other.path().empty() || _status(other.path()).st_dev == _status(folder.path()).st_dev) {
    GTEST_SKIP() << "needs a second file system at /dev/shm";
  }
  VLTWriteFileBytes(folder / "library.jpg", _bytes("plain"));
  VLTWriteFileBytes(other.path() / "sealed.jpg", _bytes("sealed"));

  EXPECT_EQ(VLTExchangeFiles(other.path() / "sealed.jpg", folder / "library.jpg"),
            std::errc::cross_device_link);
  EXPECT_EQ(VLTReadFileBytes(folder / "library.jpg"), _bytes("plain"));
  EXPECT_EQ(VLTReadFileBytes(other.path() / "sealed.jpg"), _bytes("sealed"));
}

TEST(VLTFileServicesTest, SyncFlushesFilesAndFolders) {
  VLTTestTempDir folder;
  VLTWriteFileBytes(folder / "file", _bytes("x"));
  // Both a file and a folder can be flushed; a missing path reports no such file.
  EXPECT_FALSE(VLTSyncFile(folder / "file"));
  EXPECT_FALSE(VLTSyncFile(folder.path()));
  EXPECT_EQ(VLTSyncFile(folder / "missing"), std::errc::no_such_file_or_directory);
}

TEST(VLTFileServicesTest, FoldersFollowTheXdgRules) {
  // HOME is fixed for the whole test, so the fallback paths can be given exactly.
  const ScopedVariable home("HOME", "/home/someone");
  struct Case {
    std::filesystem::path (*folder)();
    const char* variable;
    std::optional<std::string> value;
    std::filesystem::path expected;
  };
  // Each variable is honored only when it is set to an absolute path. When it is unset, empty or
  // relative, the folder falls back to a fixed default under HOME, or to /tmp for TMPDIR.
  const Case cases[] = {
      {VLTLogsFolderPath, "XDG_STATE_HOME", "/var/state", "/var/state"},
      {VLTLogsFolderPath, "XDG_STATE_HOME", std::nullopt, "/home/someone/.local/state"},
      {VLTLogsFolderPath, "XDG_STATE_HOME", "", "/home/someone/.local/state"},
      {VLTLogsFolderPath, "XDG_STATE_HOME", "relative/state", "/home/someone/.local/state"},
      {VLTApplicationSupportFolderPath, "XDG_DATA_HOME", "/srv/data", "/srv/data"},
      {VLTApplicationSupportFolderPath, "XDG_DATA_HOME", std::nullopt, "/home/someone/.local/share"},
      {VLTApplicationSupportFolderPath, "XDG_DATA_HOME", "data", "/home/someone/.local/share"},
      {VLTTemporaryFolderPath, "TMPDIR", "/scratch", "/scratch"},
      {VLTTemporaryFolderPath, "TMPDIR", std::nullopt, "/tmp"},
      {VLTTemporaryFolderPath, "TMPDIR", "scratch", "/tmp"},
  };
  for (const Case& c : cases) {
    const ScopedVariable variable(c.variable, c.value);
    EXPECT_EQ(c.folder(), c.expected) << c.variable << "=" << c.value.value_or("(unset)");
  }
}

TEST(VLTFinderInfoTest, ClearingTheCustomIconFlagKeepsEverythingElse) {
  VLTTestTempDir folder;
  const auto file = folder / "copy.jpg";
  VLTWriteFileBytes(file, _bytes("x"));
  // The flags 0x4410 include the custom-icon bit 0x0400. Clearing it must give 0x4010 and keep
  // every other byte of the information.
  ASSERT_FALSE(VLTSetFinderInfo(file, _finderInfoWithFlags(0x4410)));

  ASSERT_FALSE(VLTClearCustomIconFlag(file));

  VLTFinderInfo info{};
  ASSERT_FALSE(VLTGetFinderInfo(file, info));
  EXPECT_EQ(info, _finderInfoWithFlags(0x4010));
  // Big-endian at offset 8, as the Finder stores it.
  EXPECT_EQ(info[8], 0x40);
  EXPECT_EQ(info[9], 0x10);
}

TEST(VLTFinderInfoTest, FilesWithoutTheFlagAreLeftAlone) {
  VLTTestTempDir folder;
  const auto bare = folder / "bare";
  const auto clear = folder / "clear";
  const auto odd = folder / "odd";
  for (const auto& path : {bare, clear, odd}) VLTWriteFileBytes(path, _bytes("x"));
  ASSERT_FALSE(VLTSetFinderInfo(clear, _finderInfoWithFlags(0x0010)));
  // The attribute is only 10 bytes long and has the 0x0400 bit set at offset 8. Reading it fails,
  // and clearing must not rewrite it.
  const char oddValue[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00};
  ASSERT_EQ(setxattr(odd.c_str(), kVLTFinderInfoAttribute, oddValue, sizeof oddValue, 0), 0);

  EXPECT_FALSE(VLTClearCustomIconFlag(bare));
  EXPECT_FALSE(VLTClearCustomIconFlag(clear));
  EXPECT_FALSE(VLTClearCustomIconFlag(odd));

  // The buffer is prefilled with 0xFFFF flags, so the zeros expected for a file without the
  // attribute must come from the read itself.
  VLTFinderInfo info = _finderInfoWithFlags(0xFFFF);
  EXPECT_FALSE(VLTGetFinderInfo(bare, info));
  EXPECT_EQ(info, VLTFinderInfo{}) << "no attribute reads as zeros";
  EXPECT_EQ(getxattr(bare.c_str(), kVLTFinderInfoAttribute, nullptr, 0), -1) << "none was made";
  EXPECT_FALSE(VLTGetFinderInfo(clear, info));
  EXPECT_EQ(info, _finderInfoWithFlags(0x0010));
  EXPECT_EQ(VLTGetFinderInfo(odd, info), std::errc::invalid_argument);
  char readBack[10] = {};
  EXPECT_EQ(getxattr(odd.c_str(), kVLTFinderInfoAttribute, readBack, sizeof readBack), 10);
  EXPECT_EQ(readBack[8], 0x04) << "an attribute we cannot read is not rewritten";
}

TEST(VLTFinderInfoTest, FileSystemsWithoutUserAttributesAreSkipped) {
  // procfs keeps no user attributes: reading answers ENOTSUP, clearing skips silently.
  const std::filesystem::path file = "/proc/self/status";
  VLTFinderInfo info{};
  // The test skips unless reading from procfs reports that the operation is not supported.
  if (VLTGetFinderInfo(file, info) != std::errc::operation_not_supported) {
    GTEST_SKIP() << "/proc answers user attributes here";
  }
  EXPECT_FALSE(VLTClearCustomIconFlag(file));
  VLTTestTempDir folder;
  // A missing file is still reported as an error, unlike a file system without user attributes,
  // which clearing skips silently.
  EXPECT_EQ(VLTClearCustomIconFlag(folder / "missing"), std::errc::no_such_file_or_directory);
}
