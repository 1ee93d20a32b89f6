// Image source and destination: type identification, image counts, properties, lazy decoding,
// exact pixel round trips of the lossless types, and the types that cannot be written.
#include "VLTImageDestination.h"
#include "VLTImageSource.h"
#include "VLTTestSupport.h"
#include "VLTUniformType.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

// Readable failure messages (the struct has padding gtest would print as bytes).
void PrintTo(const VLTImageGeometry& geometry, std::ostream* out) {
  *out << geometry.width << "x" << geometry.height << ", " << geometry.bitsPerComponent << "/"
       << geometry.bitsPerPixel << " bits, " << geometry.bytesPerRow << " bytes per row, model "
       << static_cast<int>(geometry.colorModel);
}

namespace {

// Each test gets its own fixture object, so folder is a fresh temporary directory for every test
// and files written by one test never meet another's.
class VLTImageIOTest : public testing::Test {
 protected:
  VLTTestTempDir folder;
};

// Builds an image of random bytes for the given size and model. rowPadding is added to the row
// stride only, so the buffer holds bytesPerRow * height bytes, padding included.
VLTImage _randomImage(std::uint32_t width, std::uint32_t height, VLTColorModel model,
                      std::uint32_t seed, std::size_t rowPadding = 0) {
  VLTImage image;
  image.geometry = VLTImageGeometryMake(width, height, model);
  // Width and bitsPerPixel are left as they are, so _packedPixels can strip the extra bytes again.
  image.geometry.bytesPerRow += rowPadding;
  // Sized from the widened stride: with rowPadding 5, each of the height rows carries 5 extra
  // random bytes at its end.
  image.pixels = VLTRandomBytes(image.geometry.bytesPerRow * height, seed);
  return image;
}

// The pixels without the padding at the end of each row.
std::vector<std::uint8_t> _packedPixels(const VLTImage& image) {
  const auto& geometry = image.geometry;
  // The pixel bytes in one row. At 24 bits per pixel a 13-pixel row keeps 39 bytes, whatever
  // bytesPerRow adds after them.
  const std::size_t rowBytes = std::size_t{geometry.width} * geometry.bitsPerPixel / 8;
  std::vector<std::uint8_t> packed;
  for (std::uint32_t row = 0; row < geometry.height; ++row) {
    // Each row starts a full stride in, so the padding between rows is skipped.
    const auto start = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * geometry.bytesPerRow);
    packed.insert(packed.end(), start, start + static_cast<std::ptrdiff_t>(rowBytes));
  }
  return packed;
}

// Writes every image to one destination of the given type, each with the same properties, and then
// finalizes it. The images are taken by value and moved in. A failed ASSERT here only returns from
// this helper, so the calling test goes on and fails its later checks.
void _writeImages(const std::filesystem::path& path, const std::string& type,
                  std::vector<VLTImage> images, const VLTImageProperties& properties = {}) {
  auto destination = VLTImageDestination::createWithPath(path, type, images.size());
  ASSERT_TRUE(destination) << type;
  for (auto& image : images) ASSERT_TRUE(destination->addImage(std::move(image), properties));
  ASSERT_TRUE(destination->finalize()) << path;
}

// A GIF of `frames` 2x1 frames (a black and a white pixel), written by hand: Qt writes no GIF.
std::vector<std::uint8_t> _gifBytes(int frames) {
  // There are 19 bytes before the first frame, 15 per frame and one trailer byte, so three frames
  // make 65 bytes.
  std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                     0, 0, 0, 255, 255, 255};
  for (int frame = 0; frame < frames; ++frame) {
    // Image descriptor, LZW code size 2, one data block: clear, 0, 1, end.
    const std::uint8_t block[] = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0};
    bytes.insert(bytes.end(), std::begin(block), std::end(block));
  }
  // The GIF trailer byte that ends the file.
  bytes.push_back(0x3B);
  return bytes;
}

}  // namespace

// Every file is written or copied first. Each case then checks the identified file type, the
// source's own type and image count, and that the file size property matches the file on disk.
TEST_F(VLTImageIOTest, TellsTypesFromContentFirst) {
  _writeImages(folder / "photo.jpg", kVLTTypeJPEG, {_randomImage(8, 8, VLTColorModel::rgb, 1)});
  _writeImages(folder / "photo.png", kVLTTypePNG, {_randomImage(8, 8, VLTColorModel::rgb, 2)});
  _writeImages(folder / "photo.tif", kVLTTypeTIFF, {_randomImage(8, 8, VLTColorModel::rgb, 3)});
  _writeImages(folder / "photo.bmp", kVLTTypeBMP, {_randomImage(8, 8, VLTColorModel::rgb, 4)});
  _writeImages(folder / "photo.ppm", kVLTTypePPM, {_randomImage(8, 8, VLTColorModel::rgb, 5)});
  _writeImages(folder / "photo.pgm", kVLTTypePGM, {_randomImage(8, 8, VLTColorModel::gray, 6)});
  VLTWriteFileBytes(folder / "photo.gif", _gifBytes(1));
  // A TIFF with the Canon raw mark at offset 8 (our strip starts there), under a neutral name.
  auto canon = VLTReadFileBytes(folder / "photo.tif");
  // Only these two bytes differ from photo.tif, so the Canon raw result can come from nothing but
  // them.
  canon[8] = 'C';
  canon[9] = 'R';
  VLTWriteFileBytes(folder / "canon.tif", canon);
  // These are the same TIFF bytes as photo.tif, yet the .NEF name makes them a Nikon raw file.
  // plain.cr2 below shows that a TIFF without the mark stays TIFF.
  std::filesystem::copy_file(folder / "photo.tif", folder / "nikon.NEF");
  // PNG content under a .jpg name must still be told as PNG.
  std::filesystem::copy_file(folder / "photo.png", folder / "png-named.jpg");
  // A plain TIFF named like a Canon raw file: the mark decides, not the name.
  std::filesystem::copy_file(folder / "photo.tif", folder / "plain.cr2");
  const std::uint8_t text[] = {'h', 'e', 'l', 'l', 'o', '\n'};
  VLTWriteFileBytes(folder / "notes.txt", text);
  // Text under a .jpg name: the content wins here too, and its source has no type and no images.
  VLTWriteFileBytes(folder / "text.jpg", text);

  struct Case {
    const char* name;
    std::string fileType;
    std::string sourceType;
    std::size_t count;
  };
  const Case cases[] = {
      {"photo.jpg", kVLTTypeJPEG, kVLTTypeJPEG, 1},
      {"photo.png", kVLTTypePNG, kVLTTypePNG, 1},
      {"photo.tif", kVLTTypeTIFF, kVLTTypeTIFF, 1},
      {"photo.bmp", kVLTTypeBMP, kVLTTypeBMP, 1},
      {"photo.ppm", kVLTTypePPM, kVLTTypePPM, 1},
      {"photo.pgm", kVLTTypePGM, kVLTTypePGM, 1},
      {"photo.gif", kVLTTypeGIF, kVLTTypeGIF, 1},
      {"canon.tif", kVLTTypeCanonRaw, kVLTTypeCanonRaw, 1},
      {"nikon.NEF", kVLTTypeNikonRaw, kVLTTypeNikonRaw, 1},
      {"png-named.jpg", kVLTTypePNG, kVLTTypePNG, 1},
      {"plain.cr2", kVLTTypeTIFF, kVLTTypeTIFF, 1},
      {"notes.txt", kVLTTypePlainText, "", 0},
      {"text.jpg", kVLTTypePlainText, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VLTTypeIdentifierOfFile(folder / c.name), c.fileType);
    const auto source = VLTImageSource::createWithPath(folder / c.name);
    // A source is made even for the text files; it reports an empty type and zero images.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), c.sourceType);
    EXPECT_EQ(source->imageCount(), c.count);
    // The file size property is given for every file here, whether or not it holds an image.
    EXPECT_EQ(VLTPropertyInteger(source->properties(), kVLTPropertyFileSize),
              static_cast<std::int64_t>(std::filesystem::file_size(folder / c.name)));
  }
}

// Paths that are not regular files, a path that does not exist and an empty path all give no
// source. fifo.png and folder.png keep the .png name, so a check by name alone would accept them.
TEST_F(VLTImageIOTest, NoSourceForWhatCannotBeRead) {
  std::filesystem::create_directory(folder / "folder.png");
  // A FIFO with no writer: opening it for reading blocks until a writer appears, so the test hangs
  // if type identification waits on it.
  ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
  EXPECT_FALSE(VLTImageSource::createWithPath(folder / "missing.png"));
  EXPECT_FALSE(VLTImageSource::createWithPath(folder / "fifo.png"));
  EXPECT_EQ(VLTTypeIdentifierOfFile(folder / "fifo.png"), "") << "no wait for a writer";
  EXPECT_FALSE(VLTImageSource::createWithPath(folder / "folder.png"));
  EXPECT_FALSE(VLTImageSource::createWithPath(""));
  EXPECT_EQ(VLTTypeIdentifierOfFile(folder / "missing.png"), "");
}

// VLTTypeConformsTo follows each type's parents. The raw types reach TIFF, camera raw, image and
// data, but the relation only goes one way. PNG conforms to itself, and an empty or unknown
// identifier conforms to nothing.
TEST_F(VLTImageIOTest, ConformanceFollowsMimeParents) {
  struct Case {
    std::string type;
    std::string conformsTo;
    bool expected;
  };
  // The dyn.mime. identifier is built from a MIME type, and it conforms to TIFF just as the named
  // raw types do.
  const Case cases[] = {
      {kVLTTypeCanonRaw, kVLTTypeTIFF, true},      {kVLTTypeNikonRaw, kVLTTypeTIFF, true},
      {kVLTTypeCanonRaw, kVLTTypeCameraRaw, true}, {kVLTTypeTIFF, kVLTTypeCanonRaw, false},
      {kVLTTypeJPEG, kVLTTypeImage, true},         {kVLTTypePGM, kVLTTypeImage, true},
      {kVLTTypeCanonRaw, kVLTTypeImage, true},     {kVLTTypePlainText, kVLTTypeImage, false},
      {kVLTTypePNG, kVLTTypeTIFF, false},          {kVLTTypeJPEG, kVLTTypePNG, false},
      {kVLTTypeBMP, kVLTTypeData, true},           {kVLTTypePNG, kVLTTypePNG, true},
      {"", kVLTTypeImage, false},                  {"com.example.unknown", kVLTTypeData, false},
      {"dyn.mime.image/x-sony-arw", kVLTTypeTIFF, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VLTTypeConformsTo(c.type, c.conformsTo), c.expected) << c.type << " -> " << c.conformsTo;
  }
  EXPECT_FALSE(VLTTypeCopyDescription(kVLTTypePNG).empty());
  // An unknown type has an empty description, while PNG has a non-empty one.
  EXPECT_EQ(VLTTypeCopyDescription("com.example.unknown"), "");
}

// The three pages differ in size and color model, so a decoder that reused one page's geometry or
// pixels for another would fail the comparisons.
TEST_F(VLTImageIOTest, CountsAndDecodesEachPageOfAMultiPageTiff) {
  std::vector<VLTImage> pages = {_randomImage(5, 3, VLTColorModel::rgb, 10),
                                 _randomImage(4, 7, VLTColorModel::gray, 11),
                                 _randomImage(6, 2, VLTColorModel::rgb, 12)};
  _writeImages(folder / "pages.tif", kVLTTypeTIFF, pages);

  const auto source = VLTImageSource::createWithPath(folder / "pages.tif");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->imageCount(), 3u);
  // Pages asked for out of order: each one is found on its own.
  for (std::size_t index : {2u, 0u, 1u}) {
    SCOPED_TRACE(index);
    // The header properties give the width and height of the asked page alone.
    const auto properties = source->copyPropertiesAtIndex(index);
    ASSERT_TRUE(properties);
    EXPECT_EQ(VLTPropertyInteger(*properties, kVLTPropertyPixelWidth), pages[index].geometry.width);
    EXPECT_EQ(VLTPropertyInteger(*properties, kVLTPropertyPixelHeight), pages[index].geometry.height);
    const auto decoded = source->createImageAtIndex(index);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image.geometry, pages[index].geometry);
    EXPECT_EQ(decoded->image.pixels, pages[index].pixels);
  }
  // Index 3 equals the count, so both calls return nothing rather than a page.
  EXPECT_FALSE(source->copyPropertiesAtIndex(3));
  EXPECT_FALSE(source->createImageAtIndex(3));
}

// Three identical hand-made frames. The third frame's width comes from its properties, and
// decoding it gives a 2x1 RGB image: a black pixel and then a white one, three bytes each.
TEST_F(VLTImageIOTest, GifFramesAreCountedAndDecodedInTurn) {
  VLTWriteFileBytes(folder / "frames.gif", _gifBytes(3));
  const auto source = VLTImageSource::createWithPath(folder / "frames.gif");
  ASSERT_TRUE(source);
  ASSERT_EQ(source->imageCount(), 3u);
  const auto properties = source->copyPropertiesAtIndex(2);
  ASSERT_TRUE(properties);
  EXPECT_EQ(VLTPropertyInteger(*properties, kVLTPropertyPixelWidth), 2);
  const auto decoded = source->createImageAtIndex(2);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->image.geometry, VLTImageGeometryMake(2, 1, VLTColorModel::rgb));
  EXPECT_EQ(decoded->image.pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
}

// Writes DPI of 300 by 150 and orientation 6 into a JPEG and a TIFF. The header properties hold
// the size and orientation but no DPI. The decoded properties add DPI, depth, alpha and the color
// model string.
TEST_F(VLTImageIOTest, HeaderPropertiesComeWithoutDecodingAndDecodedOnesAddTheRest) {
  const VLTImageProperties written = {{kVLTPropertyDPIWidth, 300.0},
                                      {kVLTPropertyDPIHeight, 150.0},
                                      {kVLTPropertyOrientation, std::int64_t{6}}};
  struct Case {
    const char* name;
    std::string type;
    VLTColorModel model;
    std::int64_t orientation;  // Qt writes none into JPEG files
  };
  // The JPEG reports orientation 1 because none was written, while the TIFF keeps the 6 written
  // into it. Only the TIFF is RGBA, so HasAlpha is checked once true and once false.
  const Case cases[] = {{"photo.jpg", kVLTTypeJPEG, VLTColorModel::rgb, 1},
                        {"photo.tif", kVLTTypeTIFF, VLTColorModel::rgba, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _writeImages(folder / c.name, c.type, {_randomImage(9, 4, c.model, 20)}, written);
    const auto source = VLTImageSource::createWithPath(folder / c.name);
    ASSERT_TRUE(source);
    const auto header = source->copyPropertiesAtIndex(0);
    ASSERT_TRUE(header);
    EXPECT_EQ(VLTPropertyInteger(*header, kVLTPropertyPixelWidth), 9);
    EXPECT_EQ(VLTPropertyInteger(*header, kVLTPropertyPixelHeight), 4);
    EXPECT_EQ(VLTPropertyInteger(*header, kVLTPropertyOrientation), c.orientation);
    // DPI is absent before decoding and present after it.
    EXPECT_FALSE(header->contains(kVLTPropertyDPIWidth));

    const auto decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    const auto& properties = decoded->properties;
    EXPECT_EQ(VLTPropertyReal(properties, kVLTPropertyDPIWidth), 300.0);
    EXPECT_EQ(VLTPropertyReal(properties, kVLTPropertyDPIHeight), 150.0);
    EXPECT_EQ(VLTPropertyInteger(properties, kVLTPropertyOrientation), c.orientation);
    EXPECT_EQ(VLTPropertyInteger(properties, kVLTPropertyDepth), 8);
    // The bool compares as an integer: 1 for the RGBA TIFF, 0 for the RGB JPEG.
    EXPECT_EQ(VLTPropertyInteger(properties, kVLTPropertyHasAlpha), c.model == VLTColorModel::rgba);
    // The model string is RGB for both files, with alpha and without.
    EXPECT_EQ(std::get<std::string>(properties.at(kVLTPropertyColorModel)), "RGB");
    // Stored as taken, not turned by the orientation.
    EXPECT_EQ(decoded->image.geometry, VLTImageGeometryMake(9, 4, c.model));
  }
}

TEST_F(VLTImageIOTest, DecodesOnlyWhenAsked) {
  // The source reads the file when an image is asked for, not when it is made: a file
  // replaced in between decodes as its new content.
  _writeImages(folder / "photo.png", kVLTTypePNG, {_randomImage(3, 3, VLTColorModel::rgb, 30)});
  const auto source = VLTImageSource::createWithPath(folder / "photo.png");
  ASSERT_TRUE(source);
  const VLTImage later = _randomImage(3, 3, VLTColorModel::rgb, 31);
  // Overwrites photo.png after the source exists, with the same size and type, so only the pixels
  // tell which content was decoded.
  _writeImages(folder / "photo.png", kVLTTypePNG, {later});

  const auto decoded = source->createImageAtIndex(0);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->image.pixels, later.pixels);
}

// Each lossless type is written and read back. It must give the geometry without padding and the
// pixel bytes with the row padding stripped.
TEST_F(VLTImageIOTest, LosslessTypesGiveBackTheExactPixelBytes) {
  struct Case {
    const char* name;
    std::string type;
    VLTColorModel model;
    std::size_t rowPadding;
  };
  const Case cases[] = {
      {"rgb.bmp", kVLTTypeBMP, VLTColorModel::rgb, 0},
      {"gray.bmp", kVLTTypeBMP, VLTColorModel::gray, 0},
      {"rgb.ppm", kVLTTypePPM, VLTColorModel::rgb, 0},
      {"gray.pgm", kVLTTypePGM, VLTColorModel::gray, 0},
      {"rgb.png", kVLTTypePNG, VLTColorModel::rgb, 0},
      {"gray.png", kVLTTypePNG, VLTColorModel::gray, 0},
      {"rgba.png", kVLTTypePNG, VLTColorModel::rgba, 0},
      {"rgb.tif", kVLTTypeTIFF, VLTColorModel::rgb, 0},
      {"gray.tif", kVLTTypeTIFF, VLTColorModel::gray, 0},
      // Rows handed in with padding are written without it.
      {"padded.bmp", kVLTTypeBMP, VLTColorModel::rgb, 5},
      {"padded.tif", kVLTTypeTIFF, VLTColorModel::gray, 3},
  };
  // A new seed for each case, starting at 100, so the cases' files hold different pixels.
  std::uint32_t seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An odd width, so rows do not end on Qt's 4-byte boundary.
    const VLTImage image = _randomImage(13, 7, c.model, seed++, c.rowPadding);
    _writeImages(folder / c.name, c.type, {image});

    const auto source = VLTImageSource::createWithPath(folder / c.name);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), c.type);
    const auto decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image.geometry, VLTImageGeometryMake(13, 7, c.model));
    // Compared against the packed rows: for padded.bmp, the 5 bytes at the end of each of the 7
    // rows written in are absent from what comes back.
    EXPECT_EQ(decoded->image.pixels, _packedPixels(image));
  }
}

// Each unwritable type, the empty one included, is refused by canWriteType and gets no
// destination, while the listed writable types are accepted.
TEST_F(VLTImageIOTest, NoDestinationForTypesThatCannotBeWritten) {
  const std::vector<std::string> unwritable = {kVLTTypeCanonRaw, kVLTTypeNikonRaw, kVLTTypeCameraRaw,
                                               kVLTTypeGIF, kVLTTypePlainText, "com.example.unknown", ""};
  for (const std::string& type : unwritable) {
    EXPECT_FALSE(VLTImageDestination::canWriteType(type)) << type;
    EXPECT_FALSE(VLTImageDestination::createWithPath(folder / "out", type, 1)) << type;
  }
  for (const char* type : {kVLTTypeJPEG, kVLTTypePNG, kVLTTypeTIFF, kVLTTypeBMP, kVLTTypePGM}) {
    EXPECT_TRUE(VLTImageDestination::canWriteType(type)) << type;
  }
  // An empty path gives no destination, even for PNG.
  EXPECT_FALSE(VLTImageDestination::createWithPath("", kVLTTypePNG, 1));
  // None of the refused creations left a file behind in the test folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Takes one destination past its limits and then two more: a wrong pixel count, no image, too many
// images, a second finalize and a missing folder. The existing file at path keeps its bytes until
// a finalize succeeds.
TEST_F(VLTImageIOTest, DestinationWritesOnceAndOnlyOnSuccess) {
  const auto path = folder / "out.png";
  const std::vector<std::uint8_t> existing = {'o', 'l', 'd'};
  VLTWriteFileBytes(path, existing);

  auto destination = VLTImageDestination::createWithPath(path, kVLTTypePNG, 1);
  ASSERT_TRUE(destination);
  VLTImage shortPixels = _randomImage(4, 4, VLTColorModel::rgb, 40);
  // One byte short of bytesPerRow * height, so addImage refuses it.
  shortPixels.pixels.pop_back();
  EXPECT_FALSE(destination->addImage(shortPixels));
  // Nothing was added, so finalize fails and the file still holds the old bytes.
  EXPECT_FALSE(destination->finalize()) << "no image added";
  EXPECT_EQ(VLTReadFileBytes(path), existing);
  // finalize was called, even though it failed, and after that the destination takes no more
  // images.
  EXPECT_FALSE(destination->addImage(_randomImage(4, 4, VLTColorModel::rgb, 41))) << "after finalize";

  // Two images for a single-image type: refused at finalize, the old file kept.
  destination = VLTImageDestination::createWithPath(path, kVLTTypePNG, 2);
  ASSERT_TRUE(destination);
  EXPECT_TRUE(destination->addImage(_randomImage(4, 4, VLTColorModel::rgb, 42)));
  EXPECT_TRUE(destination->addImage(_randomImage(4, 4, VLTColorModel::rgb, 43)));
  EXPECT_FALSE(destination->finalize());
  EXPECT_EQ(VLTReadFileBytes(path), existing);

  destination = VLTImageDestination::createWithPath(path, kVLTTypePNG, 1);
  ASSERT_TRUE(destination);
  const VLTImage image = _randomImage(4, 4, VLTColorModel::rgb, 44);
  EXPECT_TRUE(destination->addImage(image));
  // The count of 1 was reached by the first add.
  EXPECT_FALSE(destination->addImage(image)) << "beyond the image count";
  EXPECT_TRUE(destination->finalize());
  EXPECT_FALSE(destination->finalize()) << "finalized twice";
  // Read back through a new source. The pixels match because PNG is lossless and the rows carried
  // no padding.
  const auto written = VLTImageSource::createWithPath(path)->createImageAtIndex(0);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->image.pixels, image.pixels);
  // Nothing but the file itself: the temporary it was written to is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);

  // Creation and addImage succeed although the folder is missing; the path is only found unusable
  // at finalize.
  auto unreachable = VLTImageDestination::createWithPath(folder / "no-such-folder" / "x.png", kVLTTypePNG, 1);
  ASSERT_TRUE(unreachable);
  EXPECT_TRUE(unreachable->addImage(image));
  EXPECT_FALSE(unreachable->finalize());
}

// For each type, the whole file is cut to 0, 4 and 12 bytes, to half its size and to all but its
// last byte. A source must still be made, and any image it decodes must have a geometry that fits
// its pixel buffer.
TEST_F(VLTImageIOTest, TruncatedAndDamagedFilesGiveNothingOrAnImageButNeverCrash) {
  const VLTImage image = _randomImage(16, 9, VLTColorModel::rgb, 50);
  for (const char* type : {kVLTTypeJPEG, kVLTTypePNG, kVLTTypeTIFF, kVLTTypeBMP, kVLTTypePPM}) {
    SCOPED_TRACE(type);
    // The name has no extension, so the type can come only from the bytes.
    _writeImages(folder / "whole", type, {image});
    const auto whole = VLTReadFileBytes(folder / "whole");
    for (std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{12}, whole.size() / 2,
                               whole.size() - 1}) {
      VLTWriteFileBytes(folder / "cut", std::span(whole).first(length));
      const auto source = VLTImageSource::createWithPath(folder / "cut");
      ASSERT_TRUE(source) << length;
      for (std::size_t index = 0; index < source->imageCount(); ++index) {
        (void)source->copyPropertiesAtIndex(index);
        if (const auto decoded = source->createImageAtIndex(index)) {
          EXPECT_TRUE(VLTImageGeometryIsValid(decoded->image.geometry, decoded->image.pixels.size()));
        }
      }
    }
  }
}
