/*
 * Exercises VLTLogManager, which keeps a history of operations on file paths as a property-list
 * file. Each test builds a manager over a file in a temporary folder, appends or clears entries,
 * then reads the file back through a fresh manager or an outside parser. Entries are read through
 * VLTLogEntryOperation, VLTLogEntryDate and VLTLogEntryPath, which give an empty optional when a
 * key is missing or unusable. The last test checks the shared logger against the XDG_DATA_HOME
 * folder.
 */
#include "VLTLogManager.h"
#include "VLTTestSupport.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Converts a filesystem path to the QString the manager's constructor takes, going through the
// path's narrow string.
QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Runs a shell command and returns all it printed to standard output; a failed popen gives an
// empty string, since the loop tests the pipe first.
std::string run(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // fgets reads at most 255 characters per call, so a longer line arrives in several pieces, all
  // appended in order.
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
  return output;
}

TEST(VLTLogManagerTest, StartsEmptyAppendsOldestFirstAndClears) {
  VLTTestTempDir dir;
  const auto file = dir / "VLTLog.log";
  {
    // Scoped so this manager is destroyed before the reread below, which then sees only what the
    // file holds.
    VLTLogManager history(q(file));
    EXPECT_TRUE(history.logs().isEmpty());
    history.appendLogForOperation(kVLTOperationEncrypt, QStringLiteral("/p/iPhoto Library/a.jpg"));
    history.appendLogForOperation(kVLTOperationDecrypt, QStringLiteral("/p/iPhoto Library/b.jpg"));
  }
  VLTLogManager reread(q(file));
  ASSERT_EQ(reread.logs().size(), 2);
  // Index 0 holds the first append, so entries come back oldest first.
  EXPECT_EQ(VLTLogEntryOperation(reread.logs()[0]), kVLTOperationEncrypt);
  EXPECT_EQ(VLTLogEntryPath(reread.logs()[1]), QStringLiteral("/p/iPhoto Library/b.jpg"));
  const auto date = VLTLogEntryDate(reread.logs()[0]);
  ASSERT_TRUE(date);
  // The stored date must fall within a minute of now in UTC, which tolerates a slow run without
  // pinning an exact instant.
  EXPECT_LE(std::abs(date->secsTo(QDateTime::currentDateTimeUtc())), 60);

  reread.clearLog();
  EXPECT_TRUE(VLTLogManager(q(file)).logs().isEmpty());
  // Clearing leaves a file that parses as an empty list rather than deleting or truncating it.
  EXPECT_NE(VLTReadFileBytes(file).size(), 0u) << "an empty array is written, not nothing";
}

// The history lists the paths of hidden photos.
TEST(VLTLogManagerTest, FileIsTheUsersAloneAndAnOlderOneIsTightened) {
  VLTTestTempDir dir;
  const auto file = dir / "VLTLog.log";
  // Masking drops the file type and special bits, so the comparison covers only the owner, group
  // and others bits.
  const auto mode = [&] { return fs::status(file).permissions() & fs::perms::mask; };
  VLTLogManager history(q(file));
  history.appendLogForOperation(kVLTOperationEncrypt, QStringLiteral("/p/iPhoto Library/a.jpg"));
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
  // Widens the file to group and others readable, so the next write must narrow it back to
  // owner-only access.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  history.clearLog();
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(VLTLogManagerTest, MalformedFileIsIgnoredAndReplacedOnAppend) {
  VLTTestTempDir dir;
  const auto file = dir / "VLTLog.log";
  // Three unusable inputs: text that is no property list, a list whose root is a dictionary
  // instead of an array, and a document cut off mid-entry.
  const std::string cases[] = {
      "not a property list",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>a</key>",
  };
  for (const auto& text : cases) {
    VLTWriteFileBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
    VLTLogManager history(q(file));
    EXPECT_TRUE(history.logs().isEmpty()) << text;
    history.appendLogForOperation(kVLTOperationEncrypt, QStringLiteral("x"));
    // The append replaces the bad content with a one-entry list rather than adding to it.
    EXPECT_EQ(VLTLogManager(q(file)).logs().size(), 1) << text;
  }
}

TEST(VLTLogManagerTest, EntriesLackingKeysAreKeptAndReadAsAbsent) {
  VLTTestTempDir dir;
  const auto file = dir / "VLTLog.log";
  // The first entry has only an operation, the second is empty, and the third carries an operation
  // outside the accepted range.
  const std::string text =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
      "<dict><key>VLTOperationOperation</key><integer>29</integer></dict>"
      "<dict/>"
      "<dict><key>VLTOperationOperation</key><integer>65563</integer></dict></array></plist>";
  VLTWriteFileBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
  VLTLogManager history(q(file));
  ASSERT_EQ(history.logs().size(), 3);
  EXPECT_EQ(VLTLogEntryOperation(history.logs()[0]), 29);
  EXPECT_FALSE(VLTLogEntryOperation(history.logs()[2])) << "65563 is no operation, not 27 cut short";
  EXPECT_FALSE(VLTLogEntryOperation(history.logs()[1]));
  EXPECT_FALSE(VLTLogEntryDate(history.logs()[1]));
  // The first entry has an operation but no path, so one missing key reads as absent even when
  // others are present.
  EXPECT_FALSE(VLTLogEntryPath(history.logs()[0]));
}

TEST(VLTLogManagerTest, FileIsARealPropertyListWithTheRightTypes) {
  VLTTestTempDir dir;
  const auto file = dir / "VLTLog.log";
  VLTLogManager history(q(file));
  history.appendLogForOperation(kVLTOperationEncrypt, QStringLiteral("/p/iPhoto Library/Été.jpg"));
  // Python's plistlib reads the file on its own and prints the root type, its length, the date's
  // type, and the operation and path of the first entry, which checks that the date is a real
  // date, the operation an integer and the non-ASCII path intact.
  const std::string script =
      "import plistlib,sys,datetime\n"
      "d=plistlib.load(open(sys.argv[1],'rb'))\n"
      "e=d[0]\n"
      "print(type(d).__name__, len(d), type(e['VLTOperationDate']).__name__,"
      " e['VLTOperationOperation'], e['VLTOperationPath'])\n";
  const auto scriptFile = dir / "check.py";
  VLTWriteFileBytes(scriptFile, std::vector<std::uint8_t>(script.begin(), script.end()));
  // Both paths sit in single quotes for the shell, which works as long as the temporary folder
  // names contain none.
  EXPECT_EQ(run("python3 '" + scriptFile.string() + "' '" + file.string() + "'"),
            "list 1 datetime 27 /p/iPhoto Library/Été.jpg\n");
}

TEST(VLTLogManagerTest, SharedLoggerLivesInApplicationSupport) {
  // Every call returns the same object, and its path is built from XDG_DATA_HOME, whose Vaultshot
  // folder must exist once the logger has been made.
  VLTLogManager& shared = VLTLogManager::sharedLogger();
  EXPECT_EQ(&shared, &VLTLogManager::sharedLogger());
  EXPECT_EQ(shared.logPath(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Vaultshot/VLTLog.log"));
  EXPECT_TRUE(fs::is_directory(qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Vaultshot"));
}

}  // namespace
