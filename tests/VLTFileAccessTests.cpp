/*
 * Checks VLTInPlaceFile, which opens an existing regular file, exposes its contents, and rewrites
 * it with a list of byte patches and a final length. The tests check which paths `open` refuses,
 * how patches and length combine in `rewrite`, and that a rewrite which fails partway leaves the
 * original bytes on disk.
 */
#include "VLTFileAccess.h"
#include "VLTTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(VLTFileAccessTest, OpensOnlyExistingRegularFiles) {
  VLTTestTempDir dir;
  // A null path, an empty path, a missing file, a folder and a FIFO are all refused. The missing
  // file must not be created.
  EXPECT_FALSE(VLTInPlaceFile::open(nullptr));
  EXPECT_FALSE(VLTInPlaceFile::open(""));
  EXPECT_FALSE(VLTInPlaceFile::open((dir / "missing").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "never created";
  EXPECT_FALSE(VLTInPlaceFile::open(dir.path().c_str()));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(VLTInPlaceFile::open((dir / "fifo").c_str())) << "must not block on a pipe";
}

TEST(VLTFileAccessTest, RewriteAppliesPatchesThenSetsLength) {
  VLTTestTempDir dir;
  const Bytes original = {1, 2, 3, 4, 5, 6, 7, 8};
  VLTWriteFileBytes(dir / "f", original);
  auto file = VLTInPlaceFile::open((dir / "f").c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(Bytes(file->contents().begin(), file->contents().end()), original);

  const Bytes middle = {0xA, 0xB};
  // The second patch's bytes come from the open file's own contents (7 and 8). The new length of
  // 12 leaves bytes 8 and 9 as zeros, as traced in the expected result.
  const VLTFilePatch grow[] = {{2, middle}, {10, file->contents().subspan(6)}};
  ASSERT_TRUE(file->rewrite(grow, 12));
  EXPECT_EQ(VLTReadFileBytes(dir / "f"), (Bytes{1, 2, 0xA, 0xB, 5, 6, 7, 8, 0, 0, 7, 8}));
  // With no patches, the length alone truncates the file to its first three bytes.
  ASSERT_TRUE(file->rewrite({}, 3));
  EXPECT_EQ(VLTReadFileBytes(dir / "f"), (Bytes{1, 2, 0xA}));
}

TEST(VLTFileAccessTest, FailedWriteRestoresTheOriginalFile) {
  VLTTestTempDir dir;
  const Bytes original = VLTRandomBytes(4000, 3);
  VLTWriteFileBytes(dir / "f", original);
  auto file = VLTInPlaceFile::open((dir / "f").c_str());
  ASSERT_TRUE(file);

  // A file-size limit makes the growing write fail half way, as a full disk would.
  const Bytes big(6000, 0xEE);
  const VLTFilePatch patches[] = {{100, big}};
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the test
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // The patch ends at byte 6100, past the 5000-byte limit, while the original 4000 bytes fit. The
  // write therefore gets partway and then fails.
  limited.rlim_cur = 5000;
  setrlimit(RLIMIT_FSIZE, &limited);
  const bool rewritten = file->rewrite(patches, 6100);
  // The limit and the signal handler are restored before any expectation runs, so a failed check
  // cannot leave them changed.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(rewritten);
  EXPECT_EQ(VLTReadFileBytes(dir / "f"), original);
}

}  // namespace
