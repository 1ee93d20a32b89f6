// Files sealed by earlier versions of the codecs must unseal byte for byte for ever: people keep
// their photos sealed across updates. Each committed fixture is unsealed with its password and
// compared with its clear original; a wrong password must leave it untouched.
#include "VLTCoreJPEGProcessing.h"
#include "VLTCoreMainProcessing.h"
#include "VLTCorePNGProcessing.h"
#include "VLTCoreTiffProcessing.h"
#include "VLTTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Codec = VLTResult (*)(const char*, const char*) noexcept;

constexpr const char* kFixturePassword = "vault fixture";

struct SealedFixture {
  fs::path sealed;
  fs::path clear;
};

// NAME.sealed.EXT beside NAME.clear.EXT, in every form folder.
std::vector<SealedFixture> fixturesIn(const fs::path& folder) {
  std::vector<SealedFixture> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const auto at = name.find(".sealed.");
    if (at == std::string::npos) continue;
    found.push_back({entry.path(), folder / (name.substr(0, at) + ".clear." + name.substr(at + 8))});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.sealed < b.sealed; });
  return found;
}

Codec decoderFor(const fs::path& path) {
  const auto extension = path.extension();
  if (extension == ".png") return &VLTDecodePNGFileAtPath;
  if (extension == ".jpg") return &VLTDecodeJPEGFileAtPath;
  if (extension == ".tif") return &VLTDecodeTiffFileAtPath;
  return nullptr;
}

class VLTSealedFormsTest : public testing::TestWithParam<std::string> {};

TEST_P(VLTSealedFormsTest, EveryFixtureUnsealsByteForByte) {
  const auto fixtures = fixturesIn(fs::path(VLT_SEALED_FIXTURES_DIR) / GetParam());
  ASSERT_FALSE(fixtures.empty());
  VLTTestTempDir dir;
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(fixture.sealed.filename().string());
    const Bytes sealed = VLTReadFileBytes(fixture.sealed);
    const Bytes clear = VLTReadFileBytes(fixture.clear);
    ASSERT_FALSE(clear.empty()) << "missing clear original";
    const Codec decode = decoderFor(fixture.sealed);
    if (!decode) {  // a bare payload
      EXPECT_EQ(VLTCreateVisibleFromCompressedAndEncryptedCF(sealed, kFixturePassword), clear);
      EXPECT_FALSE(VLTCreateVisibleFromCompressedAndEncryptedCF(sealed, "wrong password"));
      continue;
    }
    const auto path = dir / fixture.sealed.filename().string();
    VLTWriteFileBytes(path, sealed);
    EXPECT_EQ(decode(path.c_str(), "wrong password"), kVLTResultWrongPassword);
    EXPECT_EQ(VLTReadFileBytes(path), sealed);
    ASSERT_EQ(decode(path.c_str(), kFixturePassword), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(path), clear);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, VLTSealedFormsTest, testing::Values("v1", "v2", "v3"));

}  // namespace
