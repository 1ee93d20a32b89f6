// Core dumps off: the process is not dumpable and its core size limit is 0, soft and hard, and
// it can still open its own descriptors through /proc/self/fd. Checked in a child, which is
// given an ordinary user's identity when the tests run as root (root could open anything).
#include "VLTCoreDumps.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What went wrong in the child, one bit each.
enum : int {
  kNotStarted = 1,
  kCallFailed = 2,
  kStillDumpable = 4,
  kCoreLimitLeft = 8,
  kOwnDescriptorClosedToUs = 16,
};

bool readsBackThroughProcSelf() {
  const int memory = ::memfd_create("vlt-check", MFD_CLOEXEC);
  if (memory < 0 || ::write(memory, "kept", 4) != 4) return false;
  const std::string path = "/proc/self/fd/" + std::to_string(memory);
  const int reopened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char bytes[4] = {};
  const bool read = reopened >= 0 && ::pread(reopened, bytes, 4, 0) == 4 && std::memcmp(bytes, "kept", 4) == 0;
  if (reopened >= 0) ::close(reopened);
  ::close(memory);
  return read;
}

int checkInChild() {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kNotStarted;
  // A change of identity makes a process not dumpable by itself: start from dumpable.
  if (::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0 || ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) return kNotStarted;
  int failures = 0;
  if (!VLTTurnOffCoreDumps()) failures |= kCallFailed;
  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) failures |= kStillDumpable;
  rlimit core{};
  if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) failures |= kCoreLimitLeft;
  if (!readsBackThroughProcSelf()) failures |= kOwnDescriptorClosedToUs;
  return failures;
}

TEST(VLTCoreDumpsTest, TheProcessIsNotDumpableHasNoCoreLimitAndStillOpensItsOwnDescriptors) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(checkInChild());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int failures = WEXITSTATUS(status);
  EXPECT_FALSE(failures & kNotStarted);
  EXPECT_FALSE(failures & kCallFailed);
  EXPECT_FALSE(failures & kStillDumpable);
  EXPECT_FALSE(failures & kCoreLimitLeft);
  EXPECT_FALSE(failures & kOwnDescriptorClosedToUs);
}

}  // namespace
