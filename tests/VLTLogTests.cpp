/*
 * Tests the process-wide VLTLog text log, which writes to Vaultshot/Vaultshot.log under
 * XDG_STATE_HOME. The fixture closes the log before and after each test and points XDG_STATE_HOME
 * into a fresh temporary folder. Each test therefore starts a new session, whose folder, file and
 * header appear with the first written message. The tests check the record format, text encoding,
 * line-buffer growth and the fallback to standard error.
 */
#include "VLTLog.h"
#include "VLTLogTesting.h"
#include "VLTTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

class VLTLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Closing first makes the next message open the log under the new XDG_STATE_HOME instead of a
    // file left open by an earlier test.
    _VLTLogCloseForTesting();
    setenv("XDG_STATE_HOME", (_dir / "state").c_str(), 1);
  }
  void TearDown() override { _VLTLogCloseForTesting(); }

  std::filesystem::path logFile() const { return _dir / "state" / "Vaultshot" / "Vaultshot.log"; }
  std::string logText() const {
    const auto bytes = VLTReadFileBytes(logFile());
    return {bytes.begin(), bytes.end()};
  }
  // Counts overlapping matches too, since each search restarts one past the previous hit.
  static int count(const std::string& text, const std::string& what) {
    int found = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
  }

  VLTTestTempDir _dir;
};

TEST_F(VLTLogTest, TraceLevelWritesNothingAndCreatesNothing) {
  // A level 1 message is dropped before any file work, so not even the state folder appears.
  VLTLog(1, "[VLT] non coded data length is %d", 12);
  EXPECT_FALSE(std::filesystem::exists(_dir / "state"));
}

TEST_F(VLTLogTest, FirstErrorCreatesFolderFileAndOneHeader) {
  VLTLog(0, "[Encryption] Exchanging object failed for picture %s result is %d", "a.jpg", -43);
  VLTLog(0, "second");
  const std::string text = logText();
  // Two messages in one session give exactly one header.
  EXPECT_EQ(count(text, "==== [VLT Starting session at "), 1);
  EXPECT_NE(text.find("(Version 1.0)] ====\n==== Log Level is 0, History Size is 1 ====\n"),
            std::string::npos);
  EXPECT_NE(text.find("[Encryption] Exchanging object failed for picture a.jpg result is -43\n"),
            std::string::npos);
  // The last message fills the final 8 bytes: "second" and a line feed make 7, and one more byte
  // is the zero that closes each record.
  EXPECT_EQ(text.rfind("second\n"), text.size() - 8);
  // It names photos: readable by the user alone.
  EXPECT_EQ(std::filesystem::status(logFile()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(VLTLogTest, EveryRecordEndsWithLineFeedAndZeroAndRunsAppend) {
  VLTLog(0, "first run");
  _VLTLogCloseForTesting();  // a new run opens the file again
  VLTLog(0, "second run");
  const std::string text = logText();
  EXPECT_EQ(count(text, "==== [VLT Starting session at "), 2);
  EXPECT_LT(text.find("first run"), text.find("second run"));
  // Records: header, message, header, message; each closed by "\n\0".
  EXPECT_EQ(count(text, std::string("\n\0", 2)), 4);
  EXPECT_EQ(text.substr(text.size() - 2), std::string("\n\0", 2));
  EXPECT_EQ(text.find(std::string("first run\n\0", 11)) != std::string::npos, true);
}

TEST_F(VLTLogTest, WritesUTF8AndReplacesInvalidBytes) {
  VLTLog(0, "photo %s", "/Users/zoë/Fotos/été.jpg");
  VLTLog(0, "bad %s", "\xff\xfe!");
  const std::string text = logText();
  EXPECT_NE(text.find("photo /Users/zoë/Fotos/été.jpg"), std::string::npos);
  EXPECT_NE(text.find("bad ?" "?!"), std::string::npos);
}

TEST_F(VLTLogTest, LineBufferGrowsToLongestRecordOnly) {
  VLTLog(0, "%s", std::string(5000, 'x').c_str());
  const auto grown = _VLTLogLineBufferCapacityForTesting();
  // 5000 characters plus the line feed and the closing zero need 5002 bytes.
  EXPECT_GE(grown, 5002u);
  VLTLog(0, "short");
  // A shorter message leaves the grown buffer as it was.
  EXPECT_EQ(_VLTLogLineBufferCapacityForTesting(), grown);
  EXPECT_NE(logText().find(std::string(5000, 'x') + "\n"), std::string::npos);
}

TEST_F(VLTLogTest, FallsBackToConsoleWhenFileCannotBeSetUp) {
  VLTTestTempDir blocked;
  // A file named state blocks the Vaultshot folder beneath it, so the message goes to standard
  // error with just a line feed: no header and no zero.
  VLTWriteFileBytes(blocked / "state", std::vector<std::uint8_t>{1});  // a file, not a folder
  setenv("XDG_STATE_HOME", (blocked / "state").c_str(), 1);
  testing::internal::CaptureStderr();
  VLTLog(0, "to the console %d", 7);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console 7\n");
}

}  // namespace
