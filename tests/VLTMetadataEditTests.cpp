// Photo managers and exiftool rewrite the metadata of files that are sealed: EXIF and XMP in a
// JPEG, new chunks in a PNG, a moved IFD and moved strips in a TIFF. Unsealing such a file
// must still give the picture back, or refuse it as damaged; never a broken picture as a
// success. The restored file carries the edit, so the picture data is compared, not the file.
#include "VLTCoreJPEGProcessing.h"
#include "VLTCorePNGProcessing.h"
#include "VLTCoreTiffProcessing.h"
#include "VLTExternalTool.h"
#include "VLTTestExif.h"
#include "VLTTestJPEG.h"
#include "VLTTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Codec = VLTResult (*)(const char*, const char*) noexcept;
constexpr const char* kPassword = "edited while hidden";

struct FormatCase {
  const char* name;
  const char* extension;
  std::string makeCommand;  // ImageMagick, writing to the path given after it
  Codec encode;
  Codec decode;
};

// The picture as ImageMagick decodes it: every page's pixels, with the geometry.
Bytes pictureOf(const fs::path& path) {
  const auto run = VLTRunTool("convert " + VLTShellQuote(path) + " -depth 8 rgba:- | sha256sum");
  EXPECT_EQ(run.status, 0) << run.output;
  return Bytes(run.output.begin(), run.output.end());
}

Bytes extracted(const fs::path& path, const std::string& tag) {
  const auto run = VLTRunTool("exiftool -b -" + tag + " " + VLTShellQuote(path));
  return Bytes(run.output.begin(), run.output.end());
}

class VLTMetadataEditTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!VLTHasTool("exiftool") || !VLTHasTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
  }
};

TEST_P(VLTMetadataEditTest, SealedFilesSurviveAnEdit) {
  const std::string edit = GetParam();
  const FormatCase cases[] = {
      {"jpeg with EXIF thumbnail", ".jpg", "convert -size 320x240 plasma:fractal -seed 3 -quality 85",
       VLTEncodeJPEGFileAtPath, VLTDecodeJPEGFileAtPath},
      {"png", ".png", "convert -size 160x120 gradient:red-blue", VLTEncodePNGFileAtPath, VLTDecodePNGFileAtPath},
      {"tiff, sized strips", ".tif", "convert -size 160x120 gradient:red-blue -compress none -define tiff:rows-per-strip=16",
       VLTEncodeTiffFileAtPath, VLTDecodeTiffFileAtPath},
      {"tiff, grown", ".tif", "convert -size 96x64 xc: +noise Random -compress zip", VLTEncodeTiffFileAtPath,
       VLTDecodeTiffFileAtPath},
  };
  VLTTestTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + edit);
    const fs::path file = dir / (std::string("photo") + c.extension);
    fs::remove(file);
    ASSERT_EQ(VLTRunTool(c.makeCommand + " " + VLTShellQuote(file)).status, 0);
    Bytes thumbnail;
    if (std::string(c.extension) == ".jpg") {
      const fs::path small = dir / "small.jpg";
      ASSERT_EQ(VLTRunTool("convert " + VLTShellQuote(file) + " -resize 160x120 " + VLTShellQuote(small)).status, 0);
      ASSERT_EQ(VLTRunTool("exiftool -q -overwrite_original -Make=Maker '-ThumbnailImage<=" + small.string() + "' " +
                           VLTShellQuote(file)).status, 0);
      thumbnail = extracted(file, "ThumbnailImage");
      ASSERT_FALSE(thumbnail.empty());
    }
    const Bytes picture = pictureOf(file);

    ASSERT_EQ(c.encode(file.c_str(), kPassword), kVLTResultOK);
    const auto edited = VLTRunTool("exiftool -q -overwrite_original " + edit + " " + VLTShellQuote(file));
    ASSERT_EQ(edited.status, 0) << edited.output;
    const Bytes sealedAndEdited = VLTReadFileBytes(file);

    const VLTResult result = c.decode(file.c_str(), kPassword);
    if (result == kVLTResultDamagedPayload) {
      // Refused as damaged: then nothing may have been written.
      EXPECT_EQ(VLTReadFileBytes(file), sealedAndEdited);
      ADD_FAILURE() << "the edit made the sealed file unreadable";
      continue;
    }
    ASSERT_EQ(result, kVLTResultOK);
    EXPECT_EQ(pictureOf(file), picture) << "the picture came back changed";
    // The thumbnail comes back unless the edit removed it (its stand-in, while sealed).
    if (!thumbnail.empty()) {
      const bool removed = edit.find("-ThumbnailImage=") != std::string::npos;
      EXPECT_EQ(extracted(file, "ThumbnailImage"), removed ? Bytes{} : thumbnail);
    }
    const auto kept = VLTRunTool("exiftool -s3 -Artist -XMP-dc:Subject " + VLTShellQuote(file));
    EXPECT_NE(kept.output.find("Edited"), std::string::npos) << "the edit is kept: " << kept.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, VLTMetadataEditTest,
                         testing::Values("-Artist=Edited", "-XMP-dc:Subject=Edited",
                                         "-Artist=Edited -XMP-dc:Subject=Edited -ThumbnailImage="),
                         [](const auto& info) { return "Edit" + std::to_string(info.index); });

}  // namespace
