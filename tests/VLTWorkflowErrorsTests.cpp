/*
 * Checks that each recorded failure lands in the log under a temporary state folder as one line:
 * the operation in brackets, the photo's name, then the reason text for its kind.
 */
#include "VLTLog.h"
#include "VLTLogTesting.h"
#include "VLTTestSupport.h"
#include "VLTWorkflowErrors.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(VLTWorkflowErrorsTest, ARecordedFailureIsLoggedWithThePhotosNameNotItsPath) {
  VLTTestTempDir dir;
  const std::string savedState = std::getenv("XDG_STATE_HOME");
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  // Closing the log here means the records below go to the file under the temporary state folder,
  // which is the file read back afterwards.
  _VLTLogCloseForTesting();

  struct Case {
    VLTOperation operation;
    const char* name;
    VLTWorkflowErrorKind kind;
    const char* record;
  };
  // The last case shows that a newline in a name is written as '?', so each record stays on one
  // line.
  const Case cases[] = {
      {kVLTOperationEncrypt, "Zoë at the beach", VLTWorkflowErrorKind::fileWriteProtected,
       "[Encryption] Zoë at the beach: The photo file can not be written."},
      {kVLTOperationEncrypt, "IMG_0042", VLTWorkflowErrorKind::backupFailed,
       "[Encryption] IMG_0042: The backup copy of this photo could not be made."},
      {kVLTOperationDecrypt, "IMG_0042", VLTWorkflowErrorKind::wrongPassword, "[Decryption] IMG_0042: Invalid password!"},
      {kVLTOperationDecrypt, "two\nlines", VLTWorkflowErrorKind::genericError, "[Decryption] two?lines: Generic error!"},
  };
  for (const Case& c : cases) VLTLogRecordedFailure(c.operation, QString::fromUtf8(c.name), c.kind);

  const auto bytes = VLTReadFileBytes(dir / "state" / "Vaultshot" / "Vaultshot.log");
  const std::string log(bytes.begin(), bytes.end());
  // The record must be followed by a newline and then a NUL byte, so the match covers its whole
  // line, not just a prefix of a longer one.
  for (const Case& c : cases)
    EXPECT_NE(log.find(std::string(c.record) + std::string("\n\0", 2)), std::string::npos) << c.record;

  _VLTLogCloseForTesting();
  // Puts back the value read at the start, so later tests use the original state folder.
  setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

}  // namespace
