// The password in memory: it is wiped wherever it goes (cleared, moved over, destroyed), moves
// without leaving a copy, holds exactly 4096 bytes, and comes out of Qt text as its UTF-8 form.
#include "VLTSecret.h"
#include "VLTSecretTesting.h"
#include "VLTSecretText.h"
#include "VLTTestSecret.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Also true for a zero length, since all_of over an empty range holds; the tests pass lengths that
// include the terminator slot, so the NUL byte is checked too.
bool allZero(const char* bytes, std::size_t length) {
  return std::all_of(bytes, bytes + length, [](char byte) { return byte == 0; });
}

// What the last buffer given back held, seen through the release hook.
struct Released {
  // The fields reset in SetUp: count is the number of releases since then, wiped is whether every
  // byte of the last released buffer was zero, and length is that buffer's reported length.
  int count = 0;
  bool wiped = false;
  std::size_t length = 0;
};
// A global, because the hook lambda captures nothing and so can only reach state outside itself.
Released gReleased;

class VLTSecretTest : public testing::Test {
 protected:
  void SetUp() override {
    // Reset before each test so counts start at zero; TearDown removes the hook so later suites
    // never write into this state.
    gReleased = {};
    _VLTSecretObserveReleaseForTesting([](const char* buffer, std::size_t length) {
      ++gReleased.count;
      gReleased.wiped = allZero(buffer, length);
      gReleased.length = length;
    });
  }
  void TearDown() override { _VLTSecretObserveReleaseForTesting(nullptr); }
};

TEST_F(VLTSecretTest, ABufferIsWipedWhenTheSecretGoesOrIsMovedOver) {
  {
    VLTSecret secret = VLTTestSecret("hunter2 and more");
    ASSERT_EQ(gReleased.count, 0);
  }
  EXPECT_EQ(gReleased.count, 1);
  EXPECT_TRUE(gReleased.wiped);
  // Room for kCapacity bytes plus the terminating NUL, so at least 4097 bytes must have been
  // zeroed.
  EXPECT_GE(gReleased.length, VLTSecret::kCapacity + 1);

  VLTSecret kept = VLTTestSecret("first");
  kept = VLTTestSecret("second");  // the first buffer is given back, wiped; the moved-from
  EXPECT_EQ(gReleased.count, 2);   // temporary has none left to give back
  EXPECT_TRUE(gReleased.wiped);
  EXPECT_STREQ(kept.c_str(), "second");
}

TEST_F(VLTSecretTest, ClearWipesTheWholeBufferAndKeepsItForNewBytes) {
  // Filled to exactly kCapacity so the wipe check below covers every byte up to and including the
  // terminator slot.
  VLTSecret secret = VLTTestSecret(std::string(VLTSecret::kCapacity, 'p'));
  const char* buffer = secret.c_str();
  secret.clear();
  EXPECT_TRUE(secret.empty());
  EXPECT_TRUE(allZero(buffer, VLTSecret::kCapacity + 1));
  ASSERT_TRUE(secret.append('q'));
  // clear keeps the same buffer, which is also why reading the old pointer above after clear is
  // valid.
  EXPECT_EQ(secret.c_str(), buffer);
  EXPECT_STREQ(secret.c_str(), "q");
}

TEST_F(VLTSecretTest, AMoveHandsOverTheBufferItselfAndLeavesNothing) {
  VLTSecret from = VLTTestSecret("moved");
  const char* buffer = from.c_str();
  VLTSecret to = std::move(from);
  EXPECT_EQ(to.c_str(), buffer) << "no copy of the bytes is made";
  EXPECT_STREQ(to.c_str(), "moved");
  EXPECT_EQ(gReleased.count, 0);
  EXPECT_TRUE(from.empty());
  EXPECT_STREQ(from.c_str(), "");
  EXPECT_FALSE(from.append('x')) << "a moved-from secret holds nothing";
}

TEST_F(VLTSecretTest, Holds4096BytesAndNoMore) {
  VLTSecret secret;
  for (std::size_t i = 0; i < VLTSecret::kCapacity; ++i) ASSERT_TRUE(secret.append('a')) << i;
  EXPECT_FALSE(secret.append('b'));
  EXPECT_EQ(secret.size(), VLTSecret::kCapacity);
  EXPECT_EQ(std::strlen(secret.c_str()), VLTSecret::kCapacity) << "still NUL-terminated";
}

TEST_F(VLTSecretTest, MatchesOnlyTheSameBytes) {
  const VLTSecret secret = VLTTestSecret("same");
  struct Case {
    const char* other;
    bool matches;
  };
  // Cases cover a prefix, a trailing space, a case change and an empty text; only identical bytes
  // may match.
  for (const Case& c : {Case{"same", true}, Case{"sam", false}, Case{"same ", false}, Case{"Same", false}, Case{"", false}}) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(secret.matches(VLTTestSecret(c.other)), c.matches);
  }
}

// ---- from Qt text

TEST_F(VLTSecretTest, QtTextBecomesItsUTF8BytesUpTo4096) {
  // One code point written as four UTF-8 bytes and two UTF-16 units, so 1024 of them fill exactly
  // 4096 bytes; the 'x' below makes 4097 and must be refused.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString cases[] = {
      QStringLiteral("plain"),
      QString::fromUtf8("p\xC3\xA4sswo\xCC\x88rd \xE2\x82\xAC"),
      smile.repeated(1024),
      QString(QChar(0xD800)) + QStringLiteral("lone surrogates") + QChar(0xDC00),
      QString(),
  };
  for (const QString& text : cases) {
    SCOPED_TRACE(text.size());
    // Taken from toUtf8 itself, so whatever Qt makes of lone surrogates the secret must agree with
    // it byte for byte.
    const QByteArray expected = text.toUtf8();
    EXPECT_EQ(VLTUTF8Size(text), expected.size());
    const auto secret = VLTSecretFromQString(text);
    ASSERT_TRUE(secret);
    // The size is passed explicitly so the comparison covers the bytes by length and does not stop
    // at a NUL.
    EXPECT_EQ(QByteArray(secret->c_str(), static_cast<qsizetype>(secret->size())), expected);
  }
  EXPECT_FALSE(VLTSecretFromQString(smile.repeated(1024) + QLatin1Char('x'))) << "4097 bytes";
  // Text holding a NUL is refused; it could not survive being read back through the NUL-terminated
  // c_str.
  EXPECT_FALSE(VLTSecretFromQString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

}  // namespace
