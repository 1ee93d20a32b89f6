#include "VLTBinaryReader.h"
#include "VLTCoreMainProcessing.h"
#include "VLTCorePNGProcessing.h"
#include "VLTExternalTool.h"
#include "VLTPNGFixtures.h"
#include "VLTPayloadFixtures.h"
#include "VLTTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

namespace {

constexpr const char* kPassword = "correct horse";

struct VLTPNGFile {
  std::filesystem::path path;
  VLTBytes original;
};

VLTPNGFile _writePNG(const VLTTestTempDir& dir, const std::string& name, const VLTBytes& bytes) {
  VLTWriteFileBytes(dir / name, bytes);
  return {dir / name, bytes};
}

std::optional<VLTPNGFile> _convertPNG(const VLTTestTempDir& dir, const std::string& name,
                                      const std::string& arguments) {
  const auto path = dir / name;
  // The output format is a prefix of the path, as in PNG24:/tmp/a.png.
  const auto run = VLTRunTool("convert " + arguments + VLTShellQuote(path));
  if (run.status != 0) return std::nullopt;
  return VLTPNGFile{path, VLTReadFileBytes(path)};
}

VLTBytes _bytes(const VLTPNGFile& file) { return VLTReadFileBytes(file.path); }
VLTResult _encode(const VLTPNGFile& file, const char* password = kPassword) {
  return VLTEncodePNGFileAtPath(file.path.c_str(), password);
}
VLTResult _decode(const VLTPNGFile& file, const char* password = kPassword) {
  return VLTDecodePNGFileAtPath(file.path.c_str(), password);
}

std::size_t _firstIDAT(const std::vector<VLTPNGTestChunk>& chunks) {
  for (std::size_t index = 0; index < chunks.size(); ++index)
    if (chunks[index].type == "IDAT") return index;
  return chunks.size();
}

enum class VLTPayloadShape : std::uint8_t { Sized, Grown };

// The sealed file is a well-formed PNG (every length and CRC checked by zlib's crc32) in which
// only the first IDAT chunk changed: its data into a payload, its length only when grown.
VLTPayloadShape _expectOnlyFirstIDATSealed(const VLTBytes& original, const VLTBytes& sealed) {
  const auto before = VLTCheckedPNGChunks(original);
  const auto after = VLTCheckedPNGChunks(sealed);
  EXPECT_TRUE(before);
  EXPECT_TRUE(after) << "sealed file has a bad length or CRC";
  if (!before || !after || before->size() != after->size()) {
    ADD_FAILURE() << "chunks differ";
    return VLTPayloadShape::Sized;
  }
  const std::size_t first = _firstIDAT(*before);
  for (std::size_t index = 0; index < before->size(); ++index) {
    EXPECT_EQ((*before)[index].type, (*after)[index].type);
    if (index != first) {
      EXPECT_EQ((*before)[index].data, (*after)[index].data) << "chunk " << index;
    }
  }
  const auto& payload = (*after)[first].data;
  EXPECT_TRUE(VLTPayloadHasMagic(payload));
  const std::size_t grownBy = payload.size() - (*before)[first].data.size();
  EXPECT_EQ(sealed.size(), original.size() + grownBy);
  const bool grown = VLTLoadU32(payload, 8, VLTByteOrder::LittleEndian) == kVLTPayloadGrownFill;
  if (grownBy != 0) {
    EXPECT_TRUE(grown) << "only a grown payload changes the chunk's length";
  }
  return grown ? VLTPayloadShape::Grown : VLTPayloadShape::Sized;
}

// libpng's checker: it cannot decode a sealed image stream (0x10), by design, but must find no
// CRC error (0x02), no wrong chunk length (0x04) and no truncation (0x08).
void _expectLibpngFindsNoCrcOrLengthError(const std::filesystem::path& path) {
  if (!VLTHasTool("pngfix")) return;
  const auto run = VLTRunTool("pngfix " + VLTShellQuote(path));
  EXPECT_EQ(run.status & 0x0E, 0) << run.output;
  EXPECT_LT(run.status, 0x20) << run.output;
}

// Seals, checks the sealed form, refuses to seal twice or unseal with a wrong password, then
// restores the original byte for byte and refuses to unseal the plain file.
void _expectRoundTrip(const VLTPNGFile& file, VLTPayloadShape shape) {
  ASSERT_EQ(_encode(file), kVLTResultOK);
  const VLTBytes sealed = _bytes(file);
  EXPECT_EQ(_expectOnlyFirstIDATSealed(file.original, sealed), shape);
  _expectLibpngFindsNoCrcOrLengthError(file.path);
  if (shape == VLTPayloadShape::Sized) {
    EXPECT_EQ(sealed.size(), file.original.size());
  }
  EXPECT_EQ(_encode(file), kVLTResultUnexpectedEncryptedState);
  EXPECT_EQ(_decode(file, "wrong password"), kVLTResultWrongPassword);
  EXPECT_EQ(_bytes(file), sealed);
  ASSERT_EQ(_decode(file), kVLTResultOK);
  EXPECT_EQ(_bytes(file), file.original);
  EXPECT_EQ(_decode(file), kVLTResultUnexpectedEncryptedState);
  EXPECT_EQ(_bytes(file), file.original);
}

VLTBytes _withIDAT(const VLTBytes& data) {
  return VLTAssemblePNG({{"IHDR", VLTBytes(13, 1)}, {"IDAT", data}, {"IEND", {}}});
}

TEST(VLTPNGCrcTest, MatchesTheKnownAnswersAndZlib) {
  const std::string check = "123456789";
  const auto* text = reinterpret_cast<const std::uint8_t*>(check.data());
  EXPECT_EQ(crc(text, check.size()), 0xCBF43926u);
  const std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
  EXPECT_EQ(crc(iend, 4), 0xAE426082u);
  const auto random = VLTRandomBytes(10000, 5);
  EXPECT_EQ(crc(random.data(), random.size()), crc32(0, random.data(), static_cast<uInt>(random.size())));
  const std::uint32_t running = update_crc(0xFFFFFFFFu, random.data(), 3001);
  EXPECT_EQ(update_crc(running, random.data() + 3001, 6999) ^ 0xFFFFFFFFu, crc(random.data(), random.size()));
}

struct VLTImageMagickCase {
  const char* name;
  std::string arguments;
  const char* format;
};

class VLTPNGImageMagickTest : public testing::TestWithParam<VLTImageMagickCase> {};

// Stored (uncompressed) image streams leave room for a sized payload in the first IDAT chunk;
// the deflated streams standard encoders write need the grown one.
TEST_P(VLTPNGImageMagickTest, SealsAndRestoresExactly) {
  if (!VLTHasTool("convert") || !VLTHasTool("pngcheck")) GTEST_SKIP() << "needs ImageMagick and pngcheck";
  VLTTestTempDir dir;
  const std::string format = GetParam().format;
  for (const auto shape : {VLTPayloadShape::Sized, VLTPayloadShape::Grown}) {
    const std::string compression = shape == VLTPayloadShape::Sized ? " -define png:compression-level=0 " : " ";
    const auto file = _convertPNG(dir, "image.png", GetParam().arguments + compression + format + ":");
    ASSERT_TRUE(file) << "convert failed";
    ASSERT_EQ(VLTRunTool("pngcheck " + VLTShellQuote(file->path)).status, 0);
    _expectRoundTrip(*file, shape);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VLTPNGImageMagickTest,
    testing::Values(
        VLTImageMagickCase{"RGB", "-size 96x64 -seed 3 plasma:fractal", "PNG24"},
        VLTImageMagickCase{"RGBA", "-size 96x64 -seed 3 plasma:fractal -alpha set -channel A -evaluate set 60% +channel", "PNG32"},
        VLTImageMagickCase{"Gray", "-size 96x64 -seed 3 plasma:fractal -colorspace Gray", "PNG8"},
        VLTImageMagickCase{"Palette", "-size 96x64 -seed 3 plasma:fractal -colors 50", "PNG8"},
        VLTImageMagickCase{"SixteenBit", "-size 96x64 -seed 3 plasma:fractal -depth 16", "PNG48"},
        VLTImageMagickCase{"Interlaced", "-size 96x64 -seed 3 plasma:fractal -interlace PNG", "PNG24"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VLTPNGCodecTest, SealsOnlyTheFirstOfSeveralIDATChunks) {
  VLTTestTempDir dir;
  const auto file = _writePNG(dir, "split.png", VLTMakeRGBPNG(64, 64, false, 0, 1024));
  ASSERT_GT(VLTCheckedPNGChunks(file.original)->size(), 5u);
  _expectRoundTrip(file, VLTPayloadShape::Sized);
}

// Photos keep their deflated image stream in IDAT chunks of 8 or 32 KiB that deflate cannot
// shrink, and tiny first chunks leave no room at all: these take the grown payload.
TEST(VLTPNGCodecTest, FirstIDATWithoutRoomTakesTheGrownPayload) {
  VLTTestTempDir dir;
  const std::vector<std::pair<const char*, VLTBytes>> files = {
      {"photo, 8 KiB chunks", VLTMakeRGBPNG(256, 192, true, 6, 8192)},
      {"photo, 32 KiB chunks", VLTMakeRGBPNG(256, 192, true, 9, 32768)},
      {"first IDAT of 5 bytes", VLTMakeRGBPNG(32, 32, false, 9, 8192, 5)},
      {"empty first IDAT", _withIDAT({})},
      {"IDAT shorter than the magic", _withIDAT({'X', 'T', 'L'})},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    _expectRoundTrip(_writePNG(dir, "photo.png", bytes), VLTPayloadShape::Grown);
  }
}

TEST(VLTPNGCodecTest, FailedGrowingWriteLeavesTheFileUnchanged) {
  VLTTestTempDir dir;
  const auto file = _writePNG(dir, "photo.png", VLTMakeRGBPNG(128, 96, true, 6, 8192));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = file.original.size();  // the file may not grow, as on a full disk
  setrlimit(RLIMIT_FSIZE, &limited);
  const VLTResult result = _encode(file);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, kVLTResultGenericError);
  EXPECT_EQ(_bytes(file), file.original);
}

// Not written by this encoder, but possible: the restored data takes the chunk with its own
// length, and the file stays a well-formed PNG.
TEST(VLTPNGCodecTest, PayloadRestoringToAnotherLengthResizesTheChunk) {
  VLTTestTempDir dir;
  const VLTBytes visible(3000, 7);
  const auto file = _writePNG(dir, "foreign.png", _withIDAT(VLTPayloadLongerThanItsData(visible, kPassword, 500)));
  ASSERT_EQ(_decode(file), kVLTResultOK);
  const auto restored = _bytes(file);
  EXPECT_EQ(restored, _withIDAT(visible));
  EXPECT_TRUE(VLTCheckedPNGChunks(restored));
}

// A first IDAT whose CRC is damaged: the sealed chunk's CRC is off by the same bits, so that
// restoring gives the damaged file back exactly, with a sized payload as with a grown one.
TEST(VLTPNGCodecTest, DamagedIDATCrcComesBackExactly) {
  VLTTestTempDir dir;
  const std::size_t idatStart = 8 + 25;  // signature and IHDR chunk before it
  for (const VLTBytes& data : {VLTBytes(4000, 0), VLTRandomBytes(4000, 3)}) {
    VLTBytes damaged = _withIDAT(data);
    damaged[idatStart + 8 + data.size()] ^= 0x5A;
    const auto file = _writePNG(dir, "damaged-crc.png", damaged);
    ASSERT_EQ(_encode(file), kVLTResultOK);
    const VLTBytes sealed = _bytes(file);
    const std::size_t length = *VLTLoadU32(sealed, idatStart, VLTByteOrder::BigEndian);
    const std::uint32_t soundCrc = crc32(crc32(0, sealed.data() + idatStart + 4, 4), sealed.data() + idatStart + 8,
                                         static_cast<uInt>(length));
    EXPECT_EQ(*VLTLoadU32(sealed, idatStart + 8 + length, VLTByteOrder::BigEndian) ^ soundCrc, 0x5A000000u);
    ASSERT_EQ(_decode(file), kVLTResultOK);
    EXPECT_EQ(_bytes(file), damaged);
  }
}

TEST(VLTPNGCodecTest, ArgumentsAreCheckedBeforeTheFile) {
  VLTTestTempDir dir;
  const auto file = _writePNG(dir, "a.png", VLTMakeRGBPNG(8, 8, false, 0, 1024));
  const auto missing = (dir / "missing.png").string();
  for (auto* codec : {&VLTEncodePNGFileAtPath, &VLTDecodePNGFileAtPath}) {
    EXPECT_EQ(codec(nullptr, kPassword), kVLTResultInvalidPath);
    EXPECT_EQ(codec("", kPassword), kVLTResultInvalidPath);
    EXPECT_EQ(codec(missing.c_str(), nullptr), kVLTResultNoPassword);
    EXPECT_EQ(codec(file.path.c_str(), ""), kVLTResultNoPassword);
    EXPECT_EQ(codec(missing.c_str(), kPassword), kVLTResultGenericError);
  }
  EXPECT_EQ(_bytes(file), file.original);
}

VLTBytes _cut(VLTBytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

VLTBytes _patched(VLTBytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
  std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

struct VLTMalformedPNG {
  const char* name;
  VLTBytes bytes;
  VLTResult encoded;
  VLTResult decoded;
};

// Files the codecs cannot work on: whatever they answer, nothing is written.
TEST(VLTPNGCodecTest, MalformedFilesAreAnsweredAndLeftUnchanged) {
  const VLTBytes plain = _withIDAT(VLTBytes(4000, 0));
  const std::size_t idatLength = 8 + 25;  // signature and IHDR chunk before it
  std::vector<VLTMalformedPNG> cases = {
      {"empty", {}, kVLTResultUnsupportedType, kVLTResultOK},
      {"signature only", _cut(plain, 8), kVLTResultUnsupportedType, kVLTResultOK},
      {"ends inside a length", _cut(plain, 10), kVLTResultUnsupportedType, kVLTResultOK},
      {"ends inside a type", _cut(plain, idatLength + 6), kVLTResultUnsupportedType, kVLTResultOK},
      {"ends after the IDAT type", _cut(plain, idatLength + 8), kVLTResultUnsupportedType, kVLTResultOK},
      {"IDAT data cut short", _cut(plain, idatLength + 100), kVLTResultGenericError, kVLTResultGenericError},
      {"IDAT without its CRC", _cut(plain, idatLength + 8 + 4000), kVLTResultGenericError, kVLTResultGenericError},
      {"IDAT length past the end", _patched(plain, idatLength, {0, 0, 0x20, 0}), kVLTResultGenericError, kVLTResultGenericError},
      {"IDAT length above 2^31", _patched(plain, idatLength, {0x80, 0, 0x0F, 0xA0}), kVLTResultGenericError, kVLTResultGenericError},
      {"chunk before IDAT claims 4 GiB", _patched(plain, 8, {0xFF, 0xFF, 0xFF, 0xF0}), kVLTResultUnsupportedType, kVLTResultOK},
      {"no IDAT chunk", VLTAssemblePNG({{"IHDR", VLTBytes(13, 1)}, {"IEND", {}}}), kVLTResultUnsupportedType, kVLTResultOK},
      {"IDAT with the magic and no payload", _withIDAT({'X', 'T', 'L', 'V', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9}),
       kVLTResultUnexpectedEncryptedState, kVLTResultWrongPassword},
  };
  for (std::size_t byte = 0; byte < 8; ++byte)
    cases.push_back({"signature differs", _patched(plain, byte, {static_cast<std::uint8_t>(plain[byte] ^ 0x20)}),
                     kVLTResultUnsupportedType, kVLTResultOK});

  VLTTestTempDir dir;
  for (const auto& malformed : cases) {
    SCOPED_TRACE(malformed.name);
    if (malformed.encoded != kVLTResultOK) {
      const auto file = _writePNG(dir, "bad.png", malformed.bytes);
      EXPECT_EQ(_encode(file), malformed.encoded);
      EXPECT_EQ(_bytes(file), file.original);
    }
    const auto file = _writePNG(dir, "bad.png", malformed.bytes);
    EXPECT_EQ(_decode(file), malformed.decoded);
    EXPECT_EQ(_bytes(file), file.original);
  }
}

}  // namespace
