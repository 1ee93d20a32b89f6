/*
 * Tests sealing a JPEG thumbnail in place. VLTEncryptThumbnail replaces the file with a gray cover
 * of the same size that carries the encrypted original in VLTX segments, and VLTDecryptThumbnail
 * restores the exact bytes. Thumbnails are written into the fixture's temporary directory, where
 * scratchLeft checks that the scratch files named working and gray.jpg are gone after each call. A
 * refused input must leave its file byte for byte as it was.
 */
#include "VLTCoreThumbnail.h"
#include "VLTTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPassword = "thumb secret";

// A real JPEG thumbnail; `noisy` makes one whose sealed copy needs several APP7 segments.
Bytes makeThumbnail(int width, int height, bool noisy = false) {
  QImage image(width, height, QImage::Format_RGB888);
  // Noisy pixels take three seeded random bytes each, so the JPEG barely compresses; the plain
  // gradient compresses well.
  const Bytes noise = VLTRandomBytes(static_cast<std::size_t>(width * height * 3), 11);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>((y * width + x) * 3);
      image.setPixel(x, y, noisy ? qRgb(noise[at], noise[at + 1], noise[at + 2])
                                 : qRgb(x % 256, y % 256, (x + y) % 256));
    }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 95);
  return Bytes(bytes.begin(), bytes.end());
}

// Counts FFE7 markers followed, four bytes on, by "VLTX". A hit needs more than 8 bytes from the
// marker to the end, and the search resumes one byte past each candidate.
int countSegments(const Bytes& bytes) {
  const Bytes magic = {0xFF, 0xE7};
  int count = 0;
  for (auto at = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end()); at != bytes.end();
       at = std::search(at + 1, bytes.end(), magic.begin(), magic.end()))
    if (bytes.end() - at > 8 && std::equal(at + 4, at + 8, "VLTX")) ++count;
  return count;
}

class VLTThumbnailTest : public testing::Test {
 protected:
  fs::path write(const std::string& name, const Bytes& bytes) {
    VLTWriteFileBytes(_dir / name, bytes);
    return _dir / name;
  }
  // The scratch files are looked for in the same directory as the thumbnails.
  bool scratchLeft() const { return fs::exists(_dir / "working") || fs::exists(_dir / "gray.jpg"); }

  VLTTestTempDir _dir;
};

TEST_F(VLTThumbnailTest, SealedThumbnailIsAGrayCoverOfTheSameSizeAndRestoresExactly) {
  const Bytes plain = makeThumbnail(160, 120);
  const auto path = write("IMG_0042.jpg", plain);
  ASSERT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("our dog")), kVLTResultOK);
  EXPECT_FALSE(scratchLeft());

  const Bytes sealed = VLTReadFileBytes(path);
  EXPECT_EQ(countSegments(sealed), 1);
  QImageReader reader(QString::fromStdString(path.string()));
  EXPECT_EQ(reader.format(), "jpeg");
  const QImage cover = reader.read();
  ASSERT_EQ(cover.size(), QSize(160, 120));
  // Three points spread over the cover must each read near gray 153.
  for (const QPoint corner : {QPoint(0, 0), QPoint(159, 119), QPoint(3, 110)})
    EXPECT_NEAR(qGray(cover.pixel(corner)), 153, 4) << corner.x() << "," << corner.y();

  ASSERT_EQ(VLTDecryptThumbnail(path, kPassword), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), plain);
  EXPECT_FALSE(scratchLeft());
}

TEST_F(VLTThumbnailTest, LargeThumbnailTravelsInSeveralSegments) {
  const Bytes plain = makeThumbnail(400, 400, true);
  // More than two full segments' worth (2 × 65500), so the sealed file needs at least three
  // segments.
  ASSERT_GT(plain.size(), 2 * 65500u);
  const auto path = write("face.jpg", plain);
  ASSERT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("h")), kVLTResultOK);
  EXPECT_GE(countSegments(VLTReadFileBytes(path)), 3);
  EXPECT_EQ(QImageReader(QString::fromStdString(path.string())).size(), QSize(400, 400));
  ASSERT_EQ(VLTDecryptThumbnail(path, kPassword), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), plain);
}

TEST_F(VLTThumbnailTest, WrongPasswordLeavesTheCoverAndAnswersZero) {
  const Bytes plain = makeThumbnail(64, 48);
  const auto path = write("t.jpg", plain);
  ASSERT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("h")), kVLTResultOK);
  const Bytes sealed = VLTReadFileBytes(path);
  // A wrong password answers OK rather than an error and leaves the sealed bytes alone; the right
  // password still restores the file afterwards.
  EXPECT_EQ(VLTDecryptThumbnail(path, "not it"), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), sealed);
  EXPECT_FALSE(scratchLeft());
  EXPECT_EQ(VLTDecryptThumbnail(path, kPassword), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), plain);
}

TEST_F(VLTThumbnailTest, StaleScratchFilesAreReplacedAndRemoved) {
  // Stale scratch files from an earlier run must not block sealing or unsealing, and both calls
  // must leave none behind.
  write("working", Bytes(10, 1));
  write("gray.jpg", Bytes(10, 2));
  const Bytes plain = makeThumbnail(64, 48);
  const auto path = write("t.jpg", plain);
  ASSERT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("h")), kVLTResultOK);
  EXPECT_FALSE(scratchLeft());
  write("working", Bytes(10, 1));
  ASSERT_EQ(VLTDecryptThumbnail(path, kPassword), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), plain);
  EXPECT_FALSE(scratchLeft());
}

TEST_F(VLTThumbnailTest, UnusableThumbnailsAreRefusedUntouched) {
  const std::string text = "not a picture";
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"text.jpg", Bytes(text.begin(), text.end())},
      {"empty.jpg", Bytes{}},
      {"cut.jpg", [] { Bytes b = makeThumbnail(64, 48); b.resize(20); return b; }()},
      {"gray.jpg", makeThumbnail(64, 48)},  // bears a scratch file's name
      {"sealed.jpg", [this] {  // sealed twice, its picture would come back as a cover
         const auto path = write("sealed.jpg", makeThumbnail(64, 48));
         // Sealing once succeeds; the loop then expects a second seal of these bytes to be
         // refused.
         EXPECT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("h")), kVLTResultOK);
         return VLTReadFileBytes(path);
       }()},
  };
  for (const auto& [name, bytes] : cases) {
    const auto path = write(name, bytes);
    EXPECT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("h")), kVLTResultGenericError) << name;
    EXPECT_EQ(VLTReadFileBytes(path), bytes) << name;
    // Removing the file is needed before scratchLeft, because the "gray.jpg" case would otherwise
    // be seen as a leftover scratch file.
    fs::remove(path);
    EXPECT_FALSE(scratchLeft()) << name;
  }
  EXPECT_EQ(VLTEncryptThumbnail(_dir / "missing.jpg", kPassword, QStringLiteral("h")), kVLTResultGenericError);
  EXPECT_EQ(VLTDecryptThumbnail(_dir / "missing.jpg", kPassword), kVLTResultGenericError);
  // An empty password is refused like a missing file.
  EXPECT_EQ(VLTEncryptThumbnail(write("t.jpg", makeThumbnail(8, 8)), "", QStringLiteral("h")), kVLTResultGenericError);
}

TEST_F(VLTThumbnailTest, PlainOrDamagedThumbnailsDecryptToThemselves) {
  const Bytes plain = makeThumbnail(64, 48);
  const auto path = write("t.jpg", plain);
  EXPECT_EQ(VLTDecryptThumbnail(path, kPassword), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), plain);

  ASSERT_EQ(VLTEncryptThumbnail(path, kPassword, QStringLiteral("h")), kVLTResultOK);
  Bytes cut = VLTReadFileBytes(path);
  cut.resize(cut.size() / 2);  // segments cut off by the end of the file
  VLTWriteFileBytes(path, cut);
  // A sealed file cut in half answers OK to decryption and stays exactly as cut.
  EXPECT_EQ(VLTDecryptThumbnail(path, kPassword), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(path), cut);
}

}  // namespace
