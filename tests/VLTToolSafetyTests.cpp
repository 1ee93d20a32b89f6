// vaultshot-tool as a hostile or unlucky user meets it: folders that look like ours, links,
// two runs on one file, write-protected files, odd names, a full disk. Only the photo asked
// for is touched, and it keeps everything but its picture.
#include "VLTTestJPEG.h"
#include "VLTTestSupport.h"
#include "VLTToolRunner.h"

#include <QCryptographicHash>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes photo(int width = 64, int height = 48) {
  VLTTestJPEGOptions options;
  options.width = width;
  options.height = height;
  options.noise = width > 64;
  return VLTTestMakeJPEG(options);
}

// A process id that no process has any more.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

void writeMarker(const fs::path& folder) {
  std::ofstream(folder / ".vaultshot-working-folder") << "Vaultshot working folder\n";
}

std::string xattr(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t got = ::getxattr(file.c_str(), name, value, sizeof value);
  return got < 0 ? std::string() : std::string(value, static_cast<std::size_t>(got));
}

struct FileLook {
  mode_t mode;
  timespec accessed, modified;
  std::string attribute, accessList;
  bool operator==(const FileLook& other) const {
    return mode == other.mode && accessed.tv_sec == other.accessed.tv_sec &&
           accessed.tv_nsec == other.accessed.tv_nsec && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && attribute == other.attribute && accessList == other.accessList;
  }
};

FileLook lookOf(const fs::path& file) {
  struct stat status {};
  ::stat(file.c_str(), &status);
  return {status.st_mode & 07777, status.st_atim, status.st_mtim, xattr(file, "user.vaultshot.test"),
          xattr(file, "system.posix_acl_access")};
}

// An access list giving user 1234 read access: version 2, then (tag, permissions, id) entries.
std::string accessListBytes() {
  std::string bytes;
  const auto put32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    bytes += static_cast<char>(tag & 0xff);
    bytes += static_cast<char>(tag >> 8);
    bytes += static_cast<char>(permissions & 0xff);
    bytes += static_cast<char>(permissions >> 8);
    put32(id);
  };
  put32(2);
  entry(0x01, 6, 0xffffffff);  // owner
  entry(0x02, 4, 1234);        // user 1234
  entry(0x04, 4, 0xffffffff);  // group
  entry(0x10, 4, 0xffffffff);  // mask
  entry(0x20, 0, 0xffffffff);  // others
  return bytes;
}

class VLTToolSafetyTest : public testing::Test {
 protected:
  fs::path write(const std::string& name, const Bytes& bytes) {
    VLTWriteFileBytes(_dir / name, bytes);
    return _dir / name;
  }
  // A temporary folder of this test's own, so what the tool does there can be seen.
  ToolEnvironment ownTemporaryFolder() {
    fs::create_directories(_dir / "tmp");
    return {{"TMPDIR", (_dir / "tmp").string()}};
  }

  VLTTestTempDir _dir;
};

// Only a working folder of an ended run that we can prove ours goes: its exact name, a real
// private folder of this user with our marker inside. Look-alikes and links stay as they are.
TEST_F(VLTToolSafetyTest, OnlyProvenLeftoversOfEndedRunsAreRemoved) {
  const ToolEnvironment environment = ownTemporaryFolder();
  const fs::path temporary = _dir / "tmp";
  const std::string dead = std::to_string(endedProcess());
  const std::string alive = std::to_string(::getpid());
  const fs::path target = _dir / "elsewhere";
  fs::create_directory(target);
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  writeMarker(target);
  VLTWriteFileBytes(target / "photo.jpg", photo());

  struct Case {
    std::string name;
    bool marker;
    fs::perms permissions;
    bool removed;
  };
  const Case cases[] = {
      {"vaultshot-2019-holiday", true, fs::perms::owner_all, false},
      {"vaultshot-" + dead + "-abcdef", true, fs::perms::owner_all, false},  // not our name
      {".vaultshot-" + dead + "-nomark", false, fs::perms::owner_all, false},
      {".vaultshot-" + dead + "-opened", true, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, false},
      {".vaultshot-" + alive + "-living", true, fs::perms::owner_all, false},
      {".vaultshot-" + dead + "-x", true, fs::perms::owner_all, false},
      {".vaultshot-" + dead + "-killed", true, fs::perms::owner_all, true},
  };
  for (const Case& check : cases) {
    fs::create_directory(temporary / check.name);
    VLTWriteFileBytes(temporary / check.name / "photo.jpg", photo());
    if (check.marker) writeMarker(temporary / check.name);
    fs::permissions(temporary / check.name, check.permissions);
  }
  fs::create_directory_symlink(target, temporary / (".vaultshot-" + dead + "-linked"));
  const fs::path file = write("photo.jpg", photo());

  ASSERT_EQ(runWithPassword({"seal", file.string()}, kPassword, environment).status, 0);
  for (const Case& check : cases)
    EXPECT_EQ(fs::exists(temporary / check.name / "photo.jpg"), !check.removed) << check.name;
  EXPECT_TRUE(fs::is_symlink(temporary / (".vaultshot-" + dead + "-linked")));
  EXPECT_TRUE(fs::exists(target / "photo.jpg"));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::others_read, fs::perms::others_read);
  EXPECT_TRUE(contains(runTool({"unseal", "--password-stdin", file.string()}, std::string(kPassword) + "\n",
                               temporary.string()).out, "unsealed"));
}

// A killed run's working folder goes at the start of any command, even one that touches no
// file, and with it the clear copy it held.
TEST_F(VLTToolSafetyTest, AKilledRunsClearCopyGoesWithTheNextCommand) {
  const fs::path temporary = _dir / "tmp";
  fs::create_directories(temporary);
  const fs::path left = temporary / (".vaultshot-" + std::to_string(endedProcess()) + "-killed");
  fs::create_directory(left);
  fs::permissions(left, fs::perms::owner_all);
  writeMarker(left);
  VLTWriteFileBytes(left / "copy.jpg", photo());
  const fs::path file = write("photo.jpg", photo());

  EXPECT_EQ(runTool({"inspect", file.string()}, {}, temporary.string()).status, 0);
  EXPECT_FALSE(fs::exists(left));
}

// The second of two runs on one file never reports a success the first one undoes: exactly
// one seals it, and its password opens the file.
TEST_F(VLTToolSafetyTest, TwoSealsOfOneFileAtOnceEndWithExactlyOneSuccess) {
  const Bytes plain = photo(640, 480);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const fs::path file = write("photo.jpg", plain);
    auto first = startTool({"seal", "--password-stdin", file.string()}, "first\n");
    auto second = startTool({"seal", "--password-stdin", file.string()}, "second\n");
    ASSERT_TRUE(first && second);
    const ToolRun one = finishTool(*first), two = finishTool(*second);
    ASSERT_EQ((one.status == 0) + (two.status == 0), 1) << one.err << two.err;
    const ToolRun& loser = one.status == 0 ? two : one;
    EXPECT_TRUE(contains(loser.err, "another run") || contains(loser.err, "already sealed")) << loser.err;
    ASSERT_EQ(runWithPassword({"unseal", file.string()}, one.status == 0 ? "first" : "second").status, 0);
    EXPECT_EQ(VLTReadFileBytes(file), plain);
  }
}

// A file nobody may write is refused by every route that would replace it, root or not.
TEST_F(VLTToolSafetyTest, AWriteProtectedFileIsRefusedByEveryRoute) {
  const fs::path clear = write("clear.jpg", photo());
  const fs::path sealed = write("sealed.jpg", photo());
  ASSERT_EQ(runWithPassword({"seal", sealed.string()}).status, 0);
  const fs::path cover = write("cover.jpg", photo());
  ASSERT_EQ(runWithPassword({"seal", "--thumbnail", cover.string()}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"seal", clear.string()},
      {"seal", "--thumbnail", clear.string()},
      {"unseal", sealed.string()},
      {"unseal", cover.string()},
  };
  for (const fs::path& file : {clear, sealed, cover}) fs::permissions(file, fs::perms::owner_read);
  for (const auto& command : commands) {
    const Bytes before = VLTReadFileBytes(command.back());
    const ToolRun run = runWithPassword(command);
    EXPECT_EQ(run.status, 1) << command[0];
    EXPECT_EQ(run.err, command.back() + ": the file is not writable\n");
    EXPECT_EQ(VLTReadFileBytes(command.back()), before);
  }
}

// Photo managers and backups sort and sync by what the file keeps besides its picture.
TEST_F(VLTToolSafetyTest, ASealedAndRestoredFileKeepsItsModeTimesAndAttributes) {
  const std::vector<std::vector<std::string>> routes = {{"seal"}, {"unseal"}, {"seal", "--thumbnail"}, {"unseal"}};
  const fs::path file = write("photo.jpg", photo());
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  ASSERT_EQ(::setxattr(file.c_str(), "user.vaultshot.test", "kept", 4, 0), 0);
  const std::string accessList = accessListBytes();
  const bool hasAccessLists =
      ::setxattr(file.c_str(), "system.posix_acl_access", accessList.data(), accessList.size(), 0) == 0;
  const timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const FileLook before = lookOf(file);
  EXPECT_EQ(before.accessList.empty(), !hasAccessLists);

  for (auto command : routes) {
    SCOPED_TRACE(command.size() > 1 ? "thumbnail " + command[0] : command[0]);
    command.push_back(file.string());
    ASSERT_EQ(runWithPassword(command).status, 0);
    EXPECT_TRUE(lookOf(file) == before);
  }
}

// Names the file system takes are names the tool takes: the longest, one Qt would read as its
// own resource, and ones that would drive a terminal, which are shown escaped.
TEST_F(VLTToolSafetyTest, LongOddAndEscapedNamesSealAndUnseal) {
  const std::string longest = std::string(251, 'n') + ".jpg";
  const std::vector<std::pair<std::string, std::string>> names = {
      {longest, longest},
      {":colon.jpg", ":colon.jpg"},
      {"red\x1b[31m.jpg", "red\\x1b[31m.jpg"},
      {"two\nlines.jpg", "two\\x0alines.jpg"},
  };
  const Bytes plain = photo();
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(shown);
    write(name, plain);
    const ToolRun seal = runWithPassword({"seal", name}, kPassword, {}, _dir.path());
    EXPECT_EQ(seal.status, 0) << seal.err;
    EXPECT_EQ(seal.out, shown + ": sealed\n");
    EXPECT_NE(VLTReadFileBytes(_dir / name), plain);
    const ToolRun unseal = runWithPassword({"unseal", name}, kPassword, {}, _dir.path());
    EXPECT_EQ(unseal.status, 0) << unseal.err;
    EXPECT_EQ(VLTReadFileBytes(_dir / name), plain);
  }
}

// A file manager's small picture of the photo would go on showing it, or later the cover.
TEST_F(VLTToolSafetyTest, SealingAndUnsealingForgetTheDesktopsCachedThumbnails) {
  const fs::path file = write("photo.jpg", photo());
  const fs::path cache = _dir / "cache";
  const std::string uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded().toStdString();
  const std::string name =
      QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString() + ".png";
  const std::vector<fs::path> cached = {cache / "thumbnails/normal" / name, cache / "thumbnails/large" / name,
                                        cache / "thumbnails/fail/some-viewer" / name};
  for (const char* command : {"seal", "unseal"}) {
    SCOPED_TRACE(command);
    for (const fs::path& thumbnail : cached) {
      fs::create_directories(thumbnail.parent_path());
      VLTWriteFileBytes(thumbnail, photo());
    }
    ASSERT_EQ(runWithPassword({command, file.string()}, kPassword, {{"XDG_CACHE_HOME", cache.string()}}).status, 0);
    for (const fs::path& thumbnail : cached) EXPECT_FALSE(fs::exists(thumbnail)) << thumbnail;
  }
}

// A disk without room for the working copy is told as such, and the photo stays as it was.
TEST_F(VLTToolSafetyTest, AFullDiskIsToldAsSuch) {
  const fs::path small = _dir / "small";
  fs::create_directory(small);
  const Bytes plain = photo(640, 480);
  // Room for the photo, not for a second copy beside it.
  const std::string size = "size=" + std::to_string((plain.size() * 3 / 2 / 4096 + 1) * 4096);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, size.c_str()) != 0)
    GTEST_SKIP() << "needs to mount a small file system (root)";
  struct Unmount {
    fs::path folder;
    ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{small};
  const fs::path file = small / "photo.jpg";
  VLTWriteFileBytes(file, plain);

  const ToolRun run = runWithPassword({"seal", file.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, file.string() + ": not enough space on the disk\n");
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 1);
}

}  // namespace
