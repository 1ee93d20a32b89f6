// Access points and the processing unit: the codec path (a sealed copy, flushed; the source
// untouched), the reload of restored images, the bitmap path for types without a codec, the raw
// types left unchanged, inject, and what a failed run leaves behind: never a destination.
#include "VLTCoreAccessPoint.h"
#include "VLTCoreBitmapPath.h"
#include "VLTCoreCodecPath.h"
#include "VLTCoreDefaultURL.h"
#include "VLTCoreJPEGProcessing.h"
#include "VLTCoreMainProcessing.h"
#include "VLTCorePNGProcessing.h"
#include "VLTCoreProcessingUnit.h"
#include "VLTCoreTiffProcessing.h"
#include "VLTFileServices.h"
#include "VLTFinderInfo.h"
#include "VLTImageDestination.h"
#include "VLTImageSource.h"
#include "VLTPNGFixtures.h"
#include "VLTTestJPEG.h"
#include "VLTTestSupport.h"
#include "VLTTiffFixtures.h"
#include "VLTUniformType.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
// The one password for every sealing and unsealing run unless a case passes another. The codec
// test also hands it straight to the encoder to build its expected file, so the two must agree.
constexpr const char* kPassword = "unit password";

// One run as the workflows make it: source, its properties, destination, unit.
struct _UnitRun {
  // Members are destroyed in reverse order of declaration, so the unit, declared last, is released
  // before the access points it was created from.
  VLTAccessPointOwner source;
  VLTAccessPointOwner destination;
  VLTProcessingUnitOwner unit;

  // The steps must run in this order because each needs the one before it. The destination is
  // created with the source's copied properties, or with none when that copy yields nothing, and
  // the unit is created from both. Any step may yield null; the owners then hold null and run()
  // passes it on, which DoOperation answers with a generic error.
  _UnitRun(const fs::path& from, const fs::path& to, VLTOperation operation, const char* password) {
    source.reset(VLTAccessPointCreateAtURL(from, kVLTAccessPointSource, nullptr, false));
    const auto properties = VLTAccessPointCopyProperties(source.get());
    destination.reset(VLTAccessPointCreateAtURL(to, kVLTAccessPointDestination,
                                                properties ? &*properties : nullptr, false));
    unit.reset(VLTProcessingUnitCreateWithAccessPointsAndType(source.get(), destination.get(),
                                                              operation, password));
  }
  VLTResult run() { return VLTProcessingUnitDoOperation(unit.get()); }
  // Asks for index 0, 1, 2 and so on until the unit returns null, so the count is the first index
  // that yields nothing; a unit that processed nothing gives an empty list. The inject test
  // compares these pointers by identity.
  std::vector<const VLTImage*> processed() {
    std::vector<const VLTImage*> images;
    while (const VLTImage* image = VLTProcessingUnitCopyProcessedImageAtIndex(
               unit.get(), static_cast<std::int32_t>(images.size()))) {
      images.push_back(image);
    }
    return images;
  }
};

// The temporary _UnitRun and everything it owns is released at the end of the full expression,
// after run() has returned, so callers see only the result.
VLTResult _runOnce(const fs::path& from, const fs::path& to, VLTOperation operation,
                   const char* password = kPassword) {
  return _UnitRun(from, to, operation, password).run();
}

// Smooth pixels: they deflate well enough for a sized payload.
VLTImage _smoothImage(std::uint32_t width, std::uint32_t height, VLTColorModel model) {
  // Each pixel byte is i / 97 cut to eight bits, so bytes 0 to 96 are 0 and bytes 97 to 193 are 1;
  // the value climbs in runs of 97 and wraps after 256 runs. Those long runs are what let the
  // payload deflate.
  VLTImage image{VLTImageGeometryMake(width, height, model), {}};
  image.pixels.resize(image.geometry.bytesPerRow * height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i / 97);
  return image;
}

// Seeded random pixels, used where a payload must not deflate or where pages must differ from one
// another.
VLTImage _noiseImage(std::uint32_t width, std::uint32_t height, VLTColorModel model, std::uint32_t seed) {
  VLTImage image{VLTImageGeometryMake(width, height, model), {}};
  image.pixels = VLTRandomBytes(image.geometry.bytesPerRow * height, seed);
  return image;
}

// ASSERT_TRUE in a void helper returns from this helper only. A failure is recorded and stops
// further writes, but the calling test goes on.
void _writeImages(const fs::path& path, const std::string& type, const std::vector<VLTImage>& images) {
  auto destination = VLTImageDestination::createWithPath(path, type, images.size());
  ASSERT_TRUE(destination) << type;
  for (const VLTImage& image : images) ASSERT_TRUE(destination->addImage(image));
  ASSERT_TRUE(destination->finalize()) << path;
}

// Returns an empty list when the file cannot be opened and skips any index that fails to decode,
// so the callers' size checks catch both a missing file and an undecodable one.
std::vector<VLTImage> _decodeAll(const fs::path& path) {
  std::vector<VLTImage> images;
  const auto source = VLTImageSource::createWithPath(path);
  if (!source) return images;
  for (std::size_t index = 0; index < source->imageCount(); ++index) {
    if (auto decoded = source->createImageAtIndex(index)) images.push_back(std::move(decoded->image));
  }
  return images;
}

// A GIF of black pixels, written by hand (Qt writes no GIF). The LZW stream clears its table
// after every two pixels, so every code stays 3 bits wide.
Bytes _blackGif(std::uint16_t width, std::uint16_t height) {
  // Width and height are written low byte first, in both places they appear.
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0x80, 0, 0,
               0, 0, 0, 255, 255, 255,
               0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
               static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0, 2};
  // The loop steps two pixels at a time, adding one triple per step. For 32 by 32 that gives 512
  // triples, 1536 codes, then one closing code.
  std::vector<int> codes;
  for (std::size_t pixel = 0; pixel < std::size_t{width} * height; pixel += 2) codes.insert(codes.end(), {4, 0, 0});
  codes.push_back(5);
  Bytes data;
  // Codes are packed low bit first: each is shifted above the bits still waiting, and whole bytes
  // leave from the bottom. Trace: 4 sets bits 0 to 2 and the count becomes 3; the two zeros bring
  // it to 9; one byte of value 4 is emitted, and 1 bit stays with the count at 1.
  std::uint32_t bits = 0;
  int count = 0;
  for (const int code : codes) {
    bits |= static_cast<std::uint32_t>(code) << count;
    for (count += 3; count >= 8; count -= 8, bits >>= 8) data.push_back(static_cast<std::uint8_t>(bits));
  }
  // Bits left over after the last full byte go out as one partial byte. For 32 by 32, 1537 codes ×
  // 3 = 4611 bits, which is 576 bytes plus 3 bits, so 577 bytes.
  if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
  // The data is split into sub-blocks of at most 255 bytes, each preceded by its length. The 577
  // bytes become blocks of 255, 255 and 67.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t block = std::min<std::size_t>(255, data.size() - at);
    gif.push_back(static_cast<std::uint8_t>(block));
    gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + block));
  }
  // A zero-length sub-block closes the image data, and the final byte closes the file.
  gif.insert(gif.end(), {0, 0x3B});
  return gif;
}

// The getter returns a falsy value on success, as the negation shows. The result is true only when
// the read succeeds and the custom-icon flag is set; a failed read counts as no icon.
bool _hasCustomIcon(const fs::path& path) {
  VLTFinderInfo info{};
  return !VLTGetFinderInfo(path, info) && (VLTFinderInfoGetFlags(info) & kVLTFinderFlagHasCustomIcon);
}

// False where the file system keeps no user attributes.
bool _setCustomIcon(const fs::path& path) {
  VLTFinderInfo info{};
  // A second flag is set beside the custom icon so the codec test can check that it survives when
  // the icon flag is cleared on the sealed copy.
  VLTFinderInfoSetFlags(info, kVLTFinderFlagHasCustomIcon | 0x0001);
  return !VLTSetFinderInfo(path, info);
}

// One format with a codec: file name, the clear bytes, the encoder whose output the unit must
// match byte for byte, and whether decrypting reloads images.
struct _CodecCase {
  const char* name;
  Bytes file;
  VLTResult (*encode)(const char*, const char*) noexcept;
  bool reloads;  // decrypting leaves the restored images in processed images
};

// A noisy JPEG, an RGB PNG, and a TIFF whose strip holds seeded random bytes. Only the TIFF case
// expects no reloaded images.
std::vector<_CodecCase> _codecCases() {
  VLTTestJPEGOptions jpeg;
  jpeg.noise = true;
  VLTTiffFixture tiff;
  return {
      {"photo.jpg", VLTTestMakeJPEG(jpeg), VLTEncodeJPEGFileAtPath, true},
      {"photo.png", VLTMakeRGBPNG(32, 24, true, 9, 8192), VLTEncodePNGFileAtPath, true},
      {"photo.tif", VLTMakeTiff(tiff, VLTRandomBytes(VLTTiffStripLength(tiff), 5)), VLTEncodeTiffFileAtPath, false},
  };
}

// Each test gets its own temporary folder, and every path is built under it.
class VLTProcessingUnitTest : public testing::Test {
 protected:
  VLTTestTempDir folder;
};

}  // namespace

TEST_F(VLTProcessingUnitTest, CodecPathSealsACopyAndRestoresIt) {
  for (const _CodecCase& c : _codecCases()) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder / c.name;
    // The sealed and restored copies keep the source's file name and differ only by folder.
    const fs::path sealed = folder / "temp" / c.name;
    const fs::path restored = folder / "restored" / c.name;
    fs::create_directories(sealed.parent_path());
    fs::create_directories(restored.parent_path());
    VLTWriteFileBytes(source, c.file);
    // The icon checks run only when the file system accepted the attribute; elsewhere they are
    // skipped.
    const bool icons = _setCustomIcon(source);
    const Bytes stale = {'o', 'l', 'd'};
    // Stale bytes at the destination must be replaced. The later comparison with the expected file
    // fails if any of them survive.
    VLTWriteFileBytes(sealed, stale);

    ASSERT_EQ(_runOnce(source, sealed, kVLTOperationEncrypt), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(source), c.file) << "the source is never written";
    // The destination is exactly what the codec makes of a copy.
    const fs::path expected = folder / ("expected-" + std::string(c.name));
    VLTWriteFileBytes(expected, c.file);
    ASSERT_EQ(c.encode(expected.c_str(), kPassword), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(sealed), VLTReadFileBytes(expected));
    EXPECT_NE(VLTReadFileBytes(sealed), c.file);
    // The source keeps its icon, the sealed copy loses it, and the other flag set earlier is still
    // there.
    if (icons) {
      EXPECT_TRUE(_hasCustomIcon(source));
      EXPECT_FALSE(_hasCustomIcon(sealed));
      VLTFinderInfo info{};
      ASSERT_FALSE(VLTGetFinderInfo(sealed, info));
      EXPECT_EQ(VLTFinderInfoGetFlags(info), 0x0001) << "other flags stay";
    }

    // Unsealing must give back the original file bytes exactly.
    _UnitRun decrypt(sealed, restored, kVLTOperationDecrypt, kPassword);
    ASSERT_EQ(decrypt.run(), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(restored), c.file);
    const auto processed = decrypt.processed();
    // For the TIFF case, decrypting leaves no processed images, and the loop moves on to the next
    // format.
    if (!c.reloads) {
      EXPECT_TRUE(processed.empty());
      continue;
    }
    // The one reloaded image must match the platform decoder's reading of the untouched source, in
    // both geometry and pixels.
    const auto expectedImages = _decodeAll(source);
    ASSERT_EQ(expectedImages.size(), 1u);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0]->geometry, expectedImages[0].geometry);
    EXPECT_EQ(processed[0]->pixels, expectedImages[0].pixels);
  }
}

TEST_F(VLTProcessingUnitTest, ReloadedImagesComeFromTheRestoredFileWhateverItsNameBecomes) {
  VLTTestJPEGOptions options;
  options.noise = true;
  const Bytes clear = VLTTestMakeJPEG(options);
  VLTWriteFileBytes(folder / "a.jpg", clear);
  ASSERT_EQ(_runOnce(folder / "a.jpg", folder / "sealed.jpg", kVLTOperationEncrypt), kVLTResultOK);
  _UnitRun decrypt(folder / "sealed.jpg", folder / "restored.jpg", kVLTOperationDecrypt, kPassword);
  ASSERT_EQ(decrypt.run(), kVLTResultOK);
  // The workflow swaps the restored copy into the library before anyone looks at the images.
  ASSERT_FALSE(VLTExchangeFiles(folder / "restored.jpg", folder / "sealed.jpg"));
  const auto processed = decrypt.processed();
  const auto expected = _decodeAll(folder / "a.jpg");
  ASSERT_EQ(processed.size(), 1u);
  ASSERT_EQ(expected.size(), 1u);
  EXPECT_EQ(processed[0]->pixels, expected[0].pixels);
}

TEST_F(VLTProcessingUnitTest, FailedCodecRunsLeaveNoDestinationAndTheSourceAsItWas) {
  VLTTestJPEGOptions options;
  const Bytes clear = VLTTestMakeJPEG(options);
  VLTWriteFileBytes(folder / "clear.jpg", clear);
  // One successful seal produces the sealed file that the refusal cases then use.
  ASSERT_EQ(_runOnce(folder / "clear.jpg", folder / "sealed.jpg", kVLTOperationEncrypt), kVLTResultOK);
  const Bytes sealed = VLTReadFileBytes(folder / "sealed.jpg");
  const Bytes stale = {'o', 'l', 'd'};
  struct Case {
    const char* name;
    const char* source;
    VLTOperation operation;
    const char* password;
    VLTResult expected;
  };
  // Three refusals, each with the result code it must produce.
  const Case cases[] = {
      {"sealing twice", "sealed.jpg", kVLTOperationEncrypt, kPassword, kVLTResultUnexpectedEncryptedState},
      {"unsealing a clear file", "clear.jpg", kVLTOperationDecrypt, kPassword, kVLTResultUnexpectedEncryptedState},
      {"wrong password", "sealed.jpg", kVLTOperationDecrypt, "not it", kVLTResultWrongPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path destination = folder / "out.jpg";
    // A stale file sits at the destination before each case. fs::exists being false afterwards
    // shows a refused run leaves no destination at all, neither old nor new.
    VLTWriteFileBytes(destination, stale);
    _UnitRun run(folder / c.source, destination, c.operation, c.password);
    EXPECT_EQ(run.run(), c.expected);
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_TRUE(run.processed().empty());
  }
  // After all three refusals, both inputs are byte for byte as before.
  EXPECT_EQ(VLTReadFileBytes(folder / "clear.jpg"), clear);
  EXPECT_EQ(VLTReadFileBytes(folder / "sealed.jpg"), sealed);
  // A destination that names the source itself is refused before anything is deleted.
  EXPECT_EQ(_runOnce(folder / "clear.jpg", folder / "clear.jpg", kVLTOperationEncrypt),
            kVLTResultDestinationFailed);
  // A hard link is a second name for the same file, so it also names the source and is refused in
  // the same way. The clear bytes stay intact, and the preparing step itself reports file_exists
  // for it.
  fs::create_hard_link(folder / "clear.jpg", folder / "link.jpg");
  EXPECT_EQ(_runOnce(folder / "clear.jpg", folder / "link.jpg", kVLTOperationEncrypt),
            kVLTResultDestinationFailed);
  EXPECT_EQ(VLTReadFileBytes(folder / "clear.jpg"), clear);
  EXPECT_EQ(_VLTPrepareDestinationAsSourceCopy(folder / "clear.jpg", folder / "link.jpg"),
            std::errc::file_exists);
  // A destination folder that does not exist: the copy cannot be made.
  EXPECT_EQ(_runOnce(folder / "clear.jpg", folder / "missing" / "out.jpg", kVLTOperationEncrypt),
            kVLTResultDestinationFailed);
}

TEST_F(VLTProcessingUnitTest, BitmapPathSealsPixelsInAnImageOfTheSameGeometry) {
  struct Case {
    const char* name;
    const char* type;
    VLTImage image;
  };
  // An RGB BMP, a gray PGM, and an RGB PPM with a different, odd size.
  const Case cases[] = {
      {"photo.bmp", kVLTTypeBMP, _smoothImage(40, 30, VLTColorModel::rgb)},
      {"photo.pgm", kVLTTypePGM, _smoothImage(40, 30, VLTColorModel::gray)},
      {"photo.ppm", kVLTTypePPM, _smoothImage(33, 17, VLTColorModel::rgb)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder / c.name;
    const fs::path sealed = folder / ("sealed-" + std::string(c.name));
    const fs::path restored = folder / ("restored-" + std::string(c.name));
    _writeImages(source, c.type, {c.image});
    // The source's bytes are kept so the test can check that sealing never writes to it.
    const Bytes original = VLTReadFileBytes(source);

    _UnitRun encrypt(source, sealed, kVLTOperationEncrypt, kPassword);
    ASSERT_EQ(encrypt.run(), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(source), original);
    // The sealed file keeps the source's type and decodes to one image of the original geometry,
    // and VLTPayloadHasMagic accepts its pixels.
    EXPECT_EQ(VLTTypeIdentifierOfFile(sealed), c.type);
    const auto sealedImages = _decodeAll(sealed);
    ASSERT_EQ(sealedImages.size(), 1u);
    EXPECT_EQ(sealedImages[0].geometry, c.image.geometry);
    EXPECT_TRUE(VLTPayloadHasMagic(sealedImages[0].pixels));
    // The unit's processed image holds exactly the pixels that were written, so the file and the
    // unit agree.
    ASSERT_EQ(encrypt.processed().size(), 1u);
    EXPECT_EQ(encrypt.processed()[0]->pixels, sealedImages[0].pixels);

    // Unsealing must restore both the geometry and every pixel byte of the original image.
    ASSERT_EQ(_runOnce(sealed, restored, kVLTOperationDecrypt), kVLTResultOK);
    const auto restoredImages = _decodeAll(restored);
    ASSERT_EQ(restoredImages.size(), 1u);
    EXPECT_EQ(restoredImages[0].geometry, c.image.geometry);
    EXPECT_EQ(restoredImages[0].pixels, c.image.pixels);

    // Failures write nothing: sealed twice, clear given to decrypt, wrong password.
    const fs::path none = folder / ("none-" + std::string(c.name));
    // All three refusals target the same path, so the single existence check afterwards covers
    // every one of them.
    EXPECT_EQ(_runOnce(sealed, none, kVLTOperationEncrypt), kVLTResultUnexpectedEncryptedState);
    EXPECT_EQ(_runOnce(source, none, kVLTOperationDecrypt), kVLTResultUnexpectedEncryptedState);
    EXPECT_EQ(_runOnce(sealed, none, kVLTOperationDecrypt, "not it"), kVLTResultWrongPassword);
    EXPECT_FALSE(fs::exists(none));
  }
}

// Formats that cannot carry sealed pixels exactly (a lossy writer, an alpha channel dropped):
// a photo sealed into one could never be given back, so the unit refuses it and writes
// nothing. What it does seal must come back exactly.
TEST_F(VLTProcessingUnitTest, BitmapPathRefusesWhatItCouldNotGiveBack) {
  // Alpha is 128 + x, so it differs from column to column and every pixel is partly transparent. A
  // writer that drops alpha would lose data.
  QImage picture(40, 30, QImage::Format_RGBA8888);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(x * 6, y * 8, 90, 128 + x));
  // Either outcome is allowed for each file. A refusal must write nothing; an accepted seal must
  // restore pixels equal to the source's decoded pixels.
  for (const char* name : {"photo.webp", "alpha.bmp"}) {
    SCOPED_TRACE(name);
    const fs::path source = folder / name;
    // With no format given, Qt picks the writer from the file's suffix.
    ASSERT_TRUE(picture.save(QString::fromStdString(source.string())));
    const fs::path sealed = folder / (std::string("sealed-") + name);
    const VLTResult result = _runOnce(source, sealed, kVLTOperationEncrypt);
    if (result != kVLTResultOK) {
      EXPECT_FALSE(fs::exists(sealed));
      continue;
    }
    const fs::path restored = folder / (std::string("restored-") + name);
    ASSERT_EQ(_runOnce(sealed, restored, kVLTOperationDecrypt), kVLTResultOK);
    EXPECT_EQ(_decodeAll(restored)[0].pixels, _decodeAll(source)[0].pixels);
  }
}

TEST_F(VLTProcessingUnitTest, BitmapPathStopsWithoutWritingWhatItCannotWrite) {
  // Noise does not deflate: no sized payload fits in the pixel bytes.
  _writeImages(folder / "noise.bmp", kVLTTypeBMP, {_noiseImage(40, 30, VLTColorModel::rgb, 7)});
  // Refused with a generic error, and no output file appears.
  EXPECT_EQ(_runOnce(folder / "noise.bmp", folder / "out.bmp", kVLTOperationEncrypt), kVLTResultGenericError);
  EXPECT_FALSE(fs::exists(folder / "out.bmp"));

  // GIF: its pixels seal well, but the platform has no GIF writer, so nothing can be written.
  const Bytes gif = _blackGif(32, 32);
  VLTWriteFileBytes(folder / "a.gif", gif);
  // The decoder must read the handmade GIF as one image of 32 × 32 black pixels, three bytes each;
  // otherwise the refusal below would prove nothing.
  ASSERT_EQ(_decodeAll(folder / "a.gif").size(), 1u);
  ASSERT_EQ(_decodeAll(folder / "a.gif")[0].pixels, Bytes(32 * 32 * 3, 0));
  // The refusal leaves no output, and the input GIF is unchanged.
  EXPECT_EQ(_runOnce(folder / "a.gif", folder / "out.gif", kVLTOperationEncrypt), kVLTResultGenericError);
  EXPECT_FALSE(fs::exists(folder / "out.gif"));
  EXPECT_EQ(VLTReadFileBytes(folder / "a.gif"), gif);
  // The writing step refuses a destination without a writer, and one given nothing to write.
  const VLTImage image = _smoothImage(4, 4, VLTColorModel::gray);
  // A null destination is refused even when it is given an image.
  EXPECT_EQ(VLTWriteProcessedImages(nullptr, {std::make_shared<const VLTImage>(image)}, nullptr),
            kVLTResultGenericError);
  // A real PNG writer given an empty list is refused, and the file never appears.
  auto writer = VLTImageDestination::createWithPath(folder / "empty.png", kVLTTypePNG, 1);
  EXPECT_EQ(VLTWriteProcessedImages(writer.get(), {}, nullptr), kVLTResultGenericError);
  EXPECT_FALSE(fs::exists(folder / "empty.png"));
}

TEST_F(VLTProcessingUnitTest, RawFilesComeThroughUnchanged) {
  // A TIFF whose header carries the Canon mark and version, and a TIFF named as a Nikon file.
  _writeImages(folder / "base.tif", kVLTTypeTIFF, {_smoothImage(16, 8, VLTColorModel::rgb)});
  Bytes canon = VLTReadFileBytes(folder / "base.tif");
  canon[8] = 'C';
  canon[9] = 'R';
  canon[10] = 2;
  canon[11] = 0;
  VLTWriteFileBytes(folder / "photo.CR2", canon);
  // The NEF is the unchanged TIFF under another suffix. Since it is still detected as a Nikon raw,
  // detection of that type goes by the name.
  fs::copy_file(folder / "base.tif", folder / "photo.NEF");
  const Bytes nikon = VLTReadFileBytes(folder / "photo.NEF");
  ASSERT_EQ(VLTTypeIdentifierOfFile(folder / "photo.CR2"), kVLTTypeCanonRaw);
  ASSERT_EQ(VLTTypeIdentifierOfFile(folder / "photo.NEF"), kVLTTypeNikonRaw);

  // Both operations copy the CR2's bytes unchanged. out.CR2 is removed first so each round must
  // write it fresh rather than match a leftover.
  for (const VLTOperation operation : {kVLTOperationEncrypt, kVLTOperationDecrypt}) {
    fs::remove(folder / "out.CR2");
    EXPECT_EQ(_runOnce(folder / "photo.CR2", folder / "out.CR2", operation), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(folder / "out.CR2"), canon);
    EXPECT_EQ(VLTReadFileBytes(folder / "photo.CR2"), canon);
  }
  // Encrypting the NEF copies its bytes unchanged as well.
  EXPECT_EQ(_runOnce(folder / "photo.NEF", folder / "out.NEF", kVLTOperationEncrypt), kVLTResultOK);
  EXPECT_EQ(VLTReadFileBytes(folder / "out.NEF"), nikon);
  // Decrypted through the bitmap path: its pixels were never sealed.
  fs::remove(folder / "out.NEF");
  EXPECT_EQ(_runOnce(folder / "photo.NEF", folder / "out.NEF", kVLTOperationDecrypt),
            kVLTResultUnexpectedEncryptedState);
  EXPECT_FALSE(fs::exists(folder / "out.NEF"));
  EXPECT_EQ(VLTReadFileBytes(folder / "photo.NEF"), nikon);
}

TEST_F(VLTProcessingUnitTest, AnEmptyPasswordIsRefusedAndWritesNothing) {
  // The JPEG takes the codec path and the BMP takes the bitmap path, so both paths are checked.
  VLTWriteFileBytes(folder / "a.jpg", VLTTestMakeJPEG({}));
  _writeImages(folder / "a.bmp", kVLTTypeBMP, {_smoothImage(20, 20, VLTColorModel::rgb)});
  for (const char* name : {"a.jpg", "a.bmp"}) {
    for (const VLTOperation operation : {kVLTOperationEncrypt, kVLTOperationDecrypt}) {
      // The unit is still created with an empty password. The refusal comes only at run time, with
      // kVLTResultNoPassword and no output.
      _UnitRun run(folder / name, folder / "out", operation, "");
      ASSERT_TRUE(run.unit);
      EXPECT_EQ(run.run(), kVLTResultNoPassword);
      EXPECT_FALSE(fs::exists(folder / "out"));
    }
  }
}

TEST_F(VLTProcessingUnitTest, InjectWritesOnlyTheImagesGiven) {
  std::vector<VLTImage> pages;
  // Four 6 by 5 RGB pages with seeds 0 to 3.
  for (std::uint32_t page = 0; page < 4; ++page) pages.push_back(_noiseImage(6, 5, VLTColorModel::rgb, page));
  _writeImages(folder / "pages.tif", kVLTTypeTIFF, pages);
  // A 9 by 7 gray image, unlike every page, so matching geometry and pixels shows the written
  // image is the injected one.
  const auto injected = std::make_shared<const VLTImage>(_noiseImage(9, 7, VLTColorModel::gray, 42));

  // A null password is accepted for inject.
  _UnitRun run(folder / "pages.tif", folder / "out.tif", kVLTOperationInject, nullptr);
  ASSERT_TRUE(run.unit);
  // Index 3 addresses the fourth page, while the negative index and the null image are dropped.
  // The output holds only the injected image, not the other pages. processed() returns the very
  // same pointer, not a copy.
  VLTProcessingUnitInjectImageAtIndex(run.unit.get(), injected, 3);
  VLTProcessingUnitInjectImageAtIndex(run.unit.get(), injected, -1);  // ignored
  VLTProcessingUnitInjectImageAtIndex(run.unit.get(), nullptr, 1);    // ignored
  ASSERT_EQ(run.run(), kVLTResultOK);
  ASSERT_EQ(run.processed().size(), 1u);
  EXPECT_EQ(run.processed()[0], injected.get());
  const auto written = _decodeAll(folder / "out.tif");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].geometry, injected->geometry);
  EXPECT_EQ(written[0].pixels, injected->pixels);

  // Index 0 appends whatever the list holds; a huge index costs nothing and, beyond the source's
  // images, is never written.
  const auto first = std::make_shared<const VLTImage>(_noiseImage(6, 5, VLTColorModel::rgb, 1));
  const auto second = std::make_shared<const VLTImage>(_noiseImage(6, 5, VLTColorModel::rgb, 2));
  _UnitRun appended(folder / "pages.tif", folder / "three.tif", kVLTOperationInject, nullptr);
  // Two images at index 0 are appended in call order. INT32_MAX lies beyond the four pages and is
  // dropped, while index 3 is kept, so three images come out: first, second, then injected.
  VLTProcessingUnitInjectImageAtIndex(appended.unit.get(), first, 0);
  VLTProcessingUnitInjectImageAtIndex(appended.unit.get(), second, 0);
  VLTProcessingUnitInjectImageAtIndex(appended.unit.get(), injected, INT32_MAX);
  VLTProcessingUnitInjectImageAtIndex(appended.unit.get(), injected, 3);
  ASSERT_EQ(appended.run(), kVLTResultOK);
  EXPECT_EQ(appended.processed(), (std::vector<const VLTImage*>{first.get(), second.get(), injected.get()}));
  EXPECT_EQ(_decodeAll(folder / "three.tif").size(), 3u);

  // An index beyond the source's images is never written; with nothing to write, no success.
  _writeImages(folder / "one.png", kVLTTypePNG, {_noiseImage(3, 3, VLTColorModel::rgb, 1)});
  // one.png holds a single image, so index 2 is beyond it. Nothing is left to write, the run
  // returns a generic error, and no file appears.
  _UnitRun beyond(folder / "one.png", folder / "out.png", kVLTOperationInject, nullptr);
  VLTProcessingUnitInjectImageAtIndex(beyond.unit.get(), injected, 2);
  EXPECT_EQ(beyond.run(), kVLTResultGenericError);
  EXPECT_FALSE(fs::exists(folder / "out.png"));
}

TEST_F(VLTProcessingUnitTest, CreationRefusesWhatCannotWork) {
  VLTWriteFileBytes(folder / "a.jpg", VLTTestMakeJPEG({}));
  // The JPEG type, an image count of 1, and no native properties.
  const VLTAccessPointProperties properties{std::string(kVLTTypeJPEG), 1, std::nullopt};
  // An empty path, role 17, a destination without properties, and a missing source are each
  // refused with null.
  EXPECT_FALSE(VLTAccessPointCreateAtURL("", kVLTAccessPointSource, nullptr, false));
  EXPECT_FALSE(VLTAccessPointCreateAtURL(folder / "a.jpg", 17, nullptr, false));
  EXPECT_FALSE(VLTAccessPointCreateAtURL(folder / "out.jpg", kVLTAccessPointDestination, nullptr, false));
  EXPECT_FALSE(VLTAccessPointCreateAtURL(folder / "missing.jpg", kVLTAccessPointSource, nullptr, false));

  // Native properties are given as none, yet the copy carries them, with a file size equal to the
  // size on disk.
  VLTAccessPointOwner source(VLTAccessPointCreateAtURL(folder / "a.jpg", kVLTAccessPointSource, &properties, false));
  ASSERT_TRUE(source);
  const auto copied = VLTAccessPointCopyProperties(source.get());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->typeIdentifier, kVLTTypeJPEG);
  EXPECT_EQ(copied->imageCount, 1);
  ASSERT_TRUE(copied->nativeProperties);
  EXPECT_EQ(VLTPropertyInteger(*copied->nativeProperties, kVLTPropertyFileSize),
            static_cast<std::int64_t>(fs::file_size(folder / "a.jpg")));
  EXPECT_TRUE(VLTAccessPointGetNativePoint(source.get()).source);

  // A destination without a type has no writer and no properties; a raw type has no writer.
  const VLTAccessPointProperties none;
  // Properties with no type produce a destination with no writer and no copyable properties.
  VLTAccessPointOwner bare(VLTAccessPointCreateAtURL(folder / "out", kVLTAccessPointDestination, &none, false));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(VLTAccessPointGetNativePoint(bare.get()).destination);
  EXPECT_FALSE(VLTAccessPointCopyProperties(bare.get()));
  const VLTAccessPointProperties raw{std::string(kVLTTypeCanonRaw), 1, std::nullopt};
  VLTAccessPointOwner rawDestination(VLTAccessPointCreateAtURL(folder / "out.CR2", kVLTAccessPointDestination, &raw, false));
  ASSERT_TRUE(rawDestination);
  EXPECT_FALSE(VLTAccessPointGetNativePoint(rawDestination.get()).destination);
  VLTAccessPointOwner destination(VLTAccessPointCreateAtURL(folder / "out.jpg", kVLTAccessPointDestination, &properties, false));
  ASSERT_TRUE(VLTAccessPointGetNativePoint(destination.get()).destination);

  // Refused: a null on either side, the same access point on both sides, operation 30, and decrypt
  // without a password. Inject without a password is accepted.
  EXPECT_FALSE(VLTProcessingUnitCreateWithAccessPointsAndType(nullptr, destination.get(), kVLTOperationEncrypt, kPassword));
  EXPECT_FALSE(VLTProcessingUnitCreateWithAccessPointsAndType(source.get(), nullptr, kVLTOperationEncrypt, kPassword));
  EXPECT_FALSE(VLTProcessingUnitCreateWithAccessPointsAndType(destination.get(), destination.get(), kVLTOperationEncrypt, kPassword));
  EXPECT_FALSE(VLTProcessingUnitCreateWithAccessPointsAndType(source.get(), source.get(), kVLTOperationEncrypt, kPassword));
  EXPECT_FALSE(VLTProcessingUnitCreateWithAccessPointsAndType(source.get(), destination.get(), 30, kPassword));
  EXPECT_FALSE(VLTProcessingUnitCreateWithAccessPointsAndType(source.get(), destination.get(), kVLTOperationDecrypt, nullptr));
  VLTProcessingUnitOwner inject(VLTProcessingUnitCreateWithAccessPointsAndType(source.get(), destination.get(), kVLTOperationInject, nullptr));
  EXPECT_TRUE(inject);

  // No object: nothing happens, and a missing unit is no success.
  EXPECT_EQ(VLTProcessingUnitDoOperation(nullptr), kVLTResultGenericError);
  // Lookups on a null unit or at index -1 return null. The inject and release calls on null are
  // only required to return.
  EXPECT_FALSE(VLTProcessingUnitCopyProcessedImageAtIndex(nullptr, 0));
  EXPECT_FALSE(VLTProcessingUnitCopyProcessedImageAtIndex(inject.get(), -1));
  EXPECT_FALSE(VLTAccessPointCopyProperties(nullptr));
  EXPECT_FALSE(VLTAccessPointGetNativePoint(nullptr).source);
  VLTProcessingUnitInjectImageAtIndex(nullptr, std::make_shared<const VLTImage>(), 0);
  VLTProcessingUnitRelease(nullptr);
  VLTAccessPointRelease(nullptr);
}

TEST(VLTDefaultURL, NamesTheOutputBesideTheInput) {
  // Each case gives an input path, an operation, and the expected output, where nullopt means no
  // name can be made. The suffix goes before the last extension, so x.y.tif becomes "x.y Enc.tif".
  // ".hidden" counts as a stem with no extension. Operation 30, a trailing slash that leaves no
  // file name, and an empty path each yield nullopt.
  const std::tuple<fs::path, VLTOperation, std::optional<fs::path>> cases[] = {
      {"/photos/IMG_0001.JPG", kVLTOperationEncrypt, fs::path("/photos/IMG_0001 Enc.JPG")},
      {"/photos/a.png", kVLTOperationDecrypt, fs::path("/photos/a Dec.png")},
      {"/photos/x.y.tif", kVLTOperationEncrypt, fs::path("/photos/x.y Enc.tif")},
      {"/photos/b.gif", kVLTOperationInject, fs::path("/photos/b Inj.gif")},
      {"/photos/notes", kVLTOperationEncrypt, fs::path("/photos/notes Enc")},
      {"/photos/.hidden", kVLTOperationDecrypt, fs::path("/photos/.hidden Dec")},
      {"relative.jpg", kVLTOperationEncrypt, fs::path("relative Enc.jpg")},
      {"/photos/a.png", 30, std::nullopt},
      {"/photos/", kVLTOperationEncrypt, std::nullopt},
      {"", kVLTOperationEncrypt, std::nullopt},
  };
  for (const auto& [url, operation, expected] : cases) {
    // The path and operation are streamed into the failure message to show which case failed.
    EXPECT_EQ(VLTCreateDefaultURLForOperation(url, operation), expected) << url << " " << operation;
  }
}
