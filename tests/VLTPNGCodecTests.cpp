#include "VLTBinaryReader.h"
#include "VLTCoreMainProcessing.h"
#include "VLTCorePNGProcessing.h"
#include "VLTExternalTool.h"
#include "VLTPNGFixtures.h"
#include "VLTPayloadFixtures.h"
#include "VLTTestSupport.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unordered_set>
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

// The chunks of a PNG file without checking their CRCs (an original may carry a damaged one).
std::vector<VLTPNGTestChunk> _chunksOf(const VLTBytes& bytes) {
  std::vector<VLTPNGTestChunk> chunks;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::size_t length = *VLTLoadU32(bytes, at, VLTByteOrder::BigEndian);
    if (length > bytes.size() - at - 12) break;
    chunks.push_back({std::string(bytes.begin() + at + 4, bytes.begin() + at + 8),
                      VLTBytes(bytes.begin() + at + 8, bytes.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

bool _isImageData(const VLTPNGTestChunk& chunk) { return chunk.type == "IDAT" || chunk.type == "fdAT"; }

// Inflates `data` as a zlib stream (windowBits 15) or as raw deflate (-15), up to `limit` bytes.
// With `whole`, nothing unless the stream ends properly.
std::optional<VLTBytes> _inflate(std::span<const std::uint8_t> data, int windowBits, std::size_t limit, bool whole) {
  z_stream stream{};
  if (inflateInit2(&stream, windowBits) != Z_OK) return std::nullopt;
  VLTBytes out(limit);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_SYNC_FLUSH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (whole && status != Z_STREAM_END) return std::nullopt;
  return out;
}

// The sealed file is a well-formed PNG (every length and CRC checked by zlib's crc32) with the
// chunks before the image data and after it as they were; in between, one stand-in IDAT that
// inflates to nothing but zero bytes, then the payload chunks.
void _expectSealedForm(const VLTBytes& original, const VLTBytes& sealed) {
  const auto after = VLTCheckedPNGChunks(sealed);
  ASSERT_TRUE(after) << "sealed file has a bad length or CRC";
  const auto before = _chunksOf(original);
  const auto firstImage = std::find_if(before.begin(), before.end(), _isImageData);
  const auto lastImage = std::find_if(before.rbegin(), before.rend(), _isImageData).base();
  std::vector<std::string> expected;
  for (auto chunk = before.begin(); chunk != firstImage; ++chunk) expected.push_back(chunk->type);
  expected.push_back("IDAT");
  std::vector<std::string> types;
  for (const auto& chunk : *after) types.push_back(chunk.type);
  const auto payloadChunks = static_cast<std::size_t>(std::count(types.begin(), types.end(), "vlSd"));
  EXPECT_GE(payloadChunks, 1u);
  expected.insert(expected.end(), payloadChunks, "vlSd");
  for (auto chunk = lastImage; chunk != before.end(); ++chunk) expected.push_back(chunk->type);
  EXPECT_EQ(types, expected);
  EXPECT_EQ(after->front().data, before.front().data) << "IHDR";

  const auto& standIn = (*after)[static_cast<std::size_t>(firstImage - before.begin())];
  const auto shown = _inflate(standIn.data, 15, 1 << 24, true);
  ASSERT_TRUE(shown) << "the stand-in is a whole zlib stream";
  EXPECT_FALSE(shown->empty());
  EXPECT_TRUE(std::all_of(shown->begin(), shown->end(), [](std::uint8_t byte) { return byte == 0; }));
}

void _expectPngcheckAccepts(const std::filesystem::path& path) {
  if (!VLTHasTool("pngcheck")) return;
  const auto run = VLTRunTool("pngcheck " + VLTShellQuote(path));
  EXPECT_EQ(run.status, 0) << run.output;
}

// Seals, checks the sealed form, refuses to seal twice or unseal with a wrong password, then
// restores the original byte for byte and refuses to unseal the plain file.
void _expectRoundTrip(const VLTPNGFile& file) {
  ASSERT_EQ(_encode(file), kVLTResultOK);
  const VLTBytes sealed = _bytes(file);
  _expectSealedForm(file.original, sealed);
  _expectPngcheckAccepts(file.path);
  EXPECT_EQ(_encode(file), kVLTResultUnexpectedEncryptedState);
  EXPECT_EQ(_decode(file, "wrong password"), kVLTResultWrongPassword);
  EXPECT_EQ(_bytes(file), sealed);
  ASSERT_EQ(_decode(file), kVLTResultOK);
  EXPECT_EQ(_bytes(file), file.original);
  EXPECT_EQ(_decode(file), kVLTResultUnexpectedEncryptedState);
  EXPECT_EQ(_bytes(file), file.original);
}

// Nothing of the picture can be read from the sealed file without the password: no chunk's
// data inflates to any run of the original's scanlines, not as a zlib stream, and not as raw
// deflate started at any byte of the image and payload chunks (as a decoder that tolerates a
// damaged start would).
void _expectNoPictureReadable(const VLTBytes& original, const VLTBytes& sealed) {
  constexpr std::size_t kWindow = 32;
  VLTBytes stream;
  for (const auto& chunk : _chunksOf(original))
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  const auto scanlines = _inflate(stream, 15, 1 << 26, true);
  ASSERT_TRUE(scanlines);
  std::unordered_set<std::string> windows;
  for (std::size_t at = 0; at + kWindow <= scanlines->size(); ++at) {
    const auto first = scanlines->begin() + static_cast<std::ptrdiff_t>(at);
    if (std::all_of(first, first + kWindow, [&](std::uint8_t byte) { return byte == *first; })) continue;
    windows.emplace(first, first + kWindow);
  }
  ASSERT_GT(windows.size(), 1000u);
  auto revealed = [&](const VLTBytes& output) {
    for (std::size_t at = 0; at + kWindow <= output.size(); ++at)
      if (windows.count(std::string(output.begin() + static_cast<std::ptrdiff_t>(at),
                                    output.begin() + static_cast<std::ptrdiff_t>(at + kWindow))))
        return true;
    return false;
  };
  VLTBytes sealedData;
  for (const auto& chunk : _chunksOf(sealed)) {
    if (chunk.type == "IHDR" || chunk.type == "IEND") continue;
    if (const auto whole = _inflate(chunk.data, 15, 1 << 24, false)) {
      EXPECT_FALSE(revealed(*whole)) << chunk.type << " inflates to the picture";
    }
    sealedData.insert(sealedData.end(), chunk.data.begin(), chunk.data.end());
  }
  std::size_t leaks = 0;
  for (std::size_t at = 0; at < sealedData.size(); ++at)
    if (const auto output = _inflate(std::span(sealedData).subspan(at), -15, 1 << 16, false); output && revealed(*output))
      ++leaks;
  EXPECT_EQ(leaks, 0u) << "raw deflate started inside the sealed chunks gives back the picture";
}

VLTBytes _header(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
                 std::uint8_t interlace = 0) {
  VLTBytes header(13, 0);
  VLTStoreU32(header, 0, width, VLTByteOrder::BigEndian);
  VLTStoreU32(header, 4, height, VLTByteOrder::BigEndian);
  header[8] = depth;
  header[9] = colorType;
  header[12] = interlace;
  return header;
}

VLTBytes _withIDAT(const VLTBytes& data) {
  return VLTAssemblePNG({{"IHDR", _header(8, 8, 8, 2)}, {"IDAT", data}, {"IEND", {}}});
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

// Every kind of image ImageMagick writes, deflated and stored: the stand-in must suit each
// header (bit depth, colour type, interlacing) for pngcheck to accept the sealed file.
TEST_P(VLTPNGImageMagickTest, SealsAndRestoresExactly) {
  if (!VLTHasTool("convert") || !VLTHasTool("pngcheck")) GTEST_SKIP() << "needs ImageMagick and pngcheck";
  VLTTestTempDir dir;
  const std::string format = GetParam().format;
  for (const std::string compression : {" ", " -define png:compression-level=0 "}) {
    const auto file = _convertPNG(dir, "image.png", GetParam().arguments + compression + format + ":");
    ASSERT_TRUE(file) << "convert failed";
    ASSERT_EQ(VLTRunTool("pngcheck " + VLTShellQuote(file->path)).status, 0);
    _expectRoundTrip(*file);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VLTPNGImageMagickTest,
    testing::Values(
        VLTImageMagickCase{"RGB", "-size 96x64 -seed 3 plasma:fractal", "PNG24"},
        VLTImageMagickCase{"RGBA", "-size 96x64 -seed 3 plasma:fractal -alpha set -channel A -evaluate set 60% +channel", "PNG32"},
        VLTImageMagickCase{"Gray", "-size 96x64 -seed 3 plasma:fractal -colorspace Gray", "PNG8"},
        VLTImageMagickCase{"Palette", "-size 96x64 -seed 3 plasma:fractal -colors 50", "PNG8"},
        VLTImageMagickCase{"Bilevel", "-size 97x61 -seed 3 plasma:fractal -monochrome", "PNG8"},
        VLTImageMagickCase{"SixteenBit", "-size 96x64 -seed 3 plasma:fractal -depth 16", "PNG48"},
        VLTImageMagickCase{"Interlaced", "-size 93x61 -seed 3 plasma:fractal -interlace PNG", "PNG24"}),
    [](const auto& info) { return std::string(info.param.name); });

// Encoders split the image stream into many IDAT chunks (8 KiB is libpng's habit, 32 KiB
// ImageMagick's): all of it is sealed, and none of it can be read back without the password.
TEST(VLTPNGCodecTest, SealsEveryIDATChunkAndLeavesNothingReadable) {
  VLTTestTempDir dir;
  const std::vector<std::pair<const char*, VLTBytes>> files = {
      {"photo, 8 KiB chunks", VLTMakeRGBPNG(160, 120, true, 6, 8192)},
      {"photo, 32 KiB chunks, first of 5 bytes", VLTMakeRGBPNG(160, 120, true, 9, 32768, 5)},
      {"stored, 1 KiB chunks", VLTMakeRGBPNG(64, 64, true, 0, 1024)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ASSERT_GT(_chunksOf(bytes).size(), 3u);
    const auto file = _writePNG(dir, "photo.png", bytes);
    ASSERT_EQ(_encode(file), kVLTResultOK);
    _expectNoPictureReadable(bytes, _bytes(file));
    ASSERT_EQ(_decode(file), kVLTResultOK);
    EXPECT_EQ(_bytes(file), bytes);
    _expectRoundTrip(file);
  }
}

// An animated PNG: every frame's fdAT chunks are sealed with the IDAT ones, the fcTL chunks
// between them too; acTL and the first fcTL, before the image data, stay (the sealed form's
// chunk list shows it).
TEST(VLTPNGCodecTest, SealsEveryFrameOfAnAnimatedPNG) {
  const VLTBytes pixels = VLTMakeRGBPNG(16, 8, true, 9, 1 << 20);
  const VLTBytes stream = _chunksOf(pixels)[1].data;
  auto frameControl = [](std::uint32_t sequence) {
    VLTBytes control(26, 0);
    VLTStoreU32(control, 0, sequence, VLTByteOrder::BigEndian);
    VLTStoreU32(control, 4, 16, VLTByteOrder::BigEndian);
    VLTStoreU32(control, 8, 8, VLTByteOrder::BigEndian);
    VLTStoreU16(control, 20, 1, VLTByteOrder::BigEndian);
    VLTStoreU16(control, 22, 10, VLTByteOrder::BigEndian);
    return control;
  };
  auto frameData = [&](std::uint32_t sequence, std::size_t from, std::size_t to) {
    VLTBytes data(4, 0);
    VLTStoreU32(data, 0, sequence, VLTByteOrder::BigEndian);
    data.insert(data.end(), stream.begin() + static_cast<std::ptrdiff_t>(from),
                stream.begin() + static_cast<std::ptrdiff_t>(to));
    return data;
  };
  const std::size_t half = stream.size() / 2;
  const VLTBytes animation = VLTAssemblePNG({
      {"IHDR", _header(16, 8, 8, 2)}, {"acTL", {0, 0, 0, 2, 0, 0, 0, 0}}, {"fcTL", frameControl(0)},
      {"IDAT", stream}, {"fcTL", frameControl(1)}, {"fdAT", frameData(2, 0, half)},
      {"fdAT", frameData(3, half, stream.size())}, {"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}}, {"IEND", {}}});
  VLTTestTempDir dir;
  _expectRoundTrip(_writePNG(dir, "animation.png", animation));
}

// Chunks another program adds to a sealed file (metadata before the image data, or after the
// payload) are kept where they are; the sealed chunks come back around them.
TEST(VLTPNGCodecTest, ChunksAddedAfterSealingAreKept) {
  VLTTestTempDir dir;
  const VLTBytes original = VLTMakeRGBPNG(64, 48, true, 9, 4096);
  const auto file = _writePNG(dir, "photo.png", original);
  ASSERT_EQ(_encode(file), kVLTResultOK);
  auto chunks = *VLTCheckedPNGChunks(_bytes(file));
  const VLTPNGTestChunk before{"tEXt", {'A', 'r', 't', 'i', 's', 't', 0, 'X'}};
  const VLTPNGTestChunk after{"iTXt", {'R', 'a', 't', 'i', 'n', 'g', 0, 0, 0, 0, 0, '5'}};
  chunks.insert(chunks.begin() + 1, before);
  chunks.insert(chunks.end() - 1, after);
  VLTWriteFileBytes(file.path, VLTAssemblePNG(chunks));

  ASSERT_EQ(_decode(file), kVLTResultOK);
  auto expected = _chunksOf(original);
  expected.insert(expected.begin() + 1, before);
  expected.insert(expected.end() - 1, after);
  EXPECT_EQ(_bytes(file), VLTAssemblePNG(expected));
}

// A damaged sealed file says so; a wrong password says that. Neither changes the file.
TEST(VLTPNGCodecTest, DamagedPayloadIsToldFromAWrongPassword) {
  VLTTestTempDir dir;
  const auto file = _writePNG(dir, "photo.png", VLTMakeRGBPNG(64, 48, true, 9, 4096));
  ASSERT_EQ(_encode(file), kVLTResultOK);
  const auto sealedChunks = *VLTCheckedPNGChunks(_bytes(file));
  auto damaged = [&](auto change) {
    auto chunks = sealedChunks;
    const auto payload = std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.type == "vlSd"; });
    change(payload->data);
    return VLTAssemblePNG(chunks);  // with sound chunk CRCs: only the payload knows
  };
  const std::vector<std::pair<const char*, VLTBytes>> cases = {
      {"a ciphertext byte flipped", damaged([](VLTBytes& data) { data[40] ^= 1; })},
      {"cut short", damaged([](VLTBytes& data) { data.resize(data.size() - 16); })},
      {"magic overwritten", damaged([](VLTBytes& data) { data[0] = 'Y'; })},
      {"unknown version", damaged([](VLTBytes& data) { data[4] = 9; })},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const auto copy = _writePNG(dir, "damaged.png", bytes);
    EXPECT_EQ(_decode(copy), kVLTResultDamagedPayload);
    EXPECT_EQ(_decode(copy, "wrong password"), kVLTResultDamagedPayload);
    EXPECT_EQ(_bytes(copy), bytes);
  }
  EXPECT_EQ(_decode(file, "wrong password"), kVLTResultWrongPassword);
}

// Tiny and empty image streams seal as well as large ones, and a large image header takes a
// stand-in of its full size.
TEST(VLTPNGCodecTest, SealsTinyAndEmptyImageData) {
  VLTTestTempDir dir;
  const std::vector<std::pair<const char*, VLTBytes>> files = {
      {"first IDAT of 5 bytes", VLTMakeRGBPNG(32, 32, false, 9, 8192, 5)},
      {"empty first IDAT", _withIDAT({})},
      {"IDAT shorter than the magic", _withIDAT({'X', 'T', 'L'})},
      {"a stand-in of several megabytes",
       VLTAssemblePNG({{"IHDR", _header(1500, 1100, 16, 2)}, {"IDAT", VLTBytes(300, 1)}, {"IEND", {}}})},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    _expectRoundTrip(_writePNG(dir, "photo.png", bytes));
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

// The first form, as older versions wrote it, with a payload that restores to another length
// than its own: the restored data takes the chunk with its own length.
TEST(VLTPNGCodecTest, FirstFormPayloadRestoringToAnotherLengthResizesTheChunk) {
  VLTTestTempDir dir;
  const VLTBytes visible(3000, 7);
  const auto file = _writePNG(dir, "foreign.png", _withIDAT(VLTPayloadLongerThanItsData(visible, kPassword, 500)));
  ASSERT_EQ(_decode(file), kVLTResultOK);
  const auto restored = _bytes(file);
  EXPECT_EQ(restored, _withIDAT(visible));
  EXPECT_TRUE(VLTCheckedPNGChunks(restored));
}

// An image chunk whose CRC is damaged: the sealed file's CRCs are all sound, and restoring gives
// the damaged file back exactly.
TEST(VLTPNGCodecTest, DamagedIDATCrcComesBackExactly) {
  VLTTestTempDir dir;
  const std::size_t idatStart = 8 + 25;  // signature and IHDR chunk before it
  for (const VLTBytes& data : {VLTBytes(4000, 0), VLTRandomBytes(4000, 3)}) {
    VLTBytes damaged = _withIDAT(data);
    damaged[idatStart + 8 + data.size()] ^= 0x5A;
    const auto file = _writePNG(dir, "damaged-crc.png", damaged);
    ASSERT_EQ(_encode(file), kVLTResultOK);
    EXPECT_TRUE(VLTCheckedPNGChunks(_bytes(file)));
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
       kVLTResultUnexpectedEncryptedState, kVLTResultDamagedPayload},
      {"a later IDAT cut short", _cut(VLTMakeRGBPNG(64, 64, true, 9, 2048), 3000), kVLTResultGenericError, kVLTResultGenericError},
      {"frame data before the image data",
       VLTAssemblePNG({{"IHDR", _header(8, 8, 8, 2)}, {"fdAT", VLTBytes(8, 0)}, {"IDAT", VLTBytes(20, 0)}, {"IEND", {}}}),
       kVLTResultGenericError, kVLTResultGenericError},
      {"header no stand-in fits", VLTAssemblePNG({{"IHDR", _header(8, 8, 3, 2)}, {"IDAT", VLTBytes(20, 0)}, {"IEND", {}}}),
       kVLTResultUnsupportedType, kVLTResultUnexpectedEncryptedState},
      {"header of 2^31 x 2^31", VLTAssemblePNG({{"IHDR", _header(0x7FFFFFFF, 0x7FFFFFFF, 8, 6)}, {"IDAT", VLTBytes(20, 0)}, {"IEND", {}}}),
       kVLTResultUnsupportedType, kVLTResultUnexpectedEncryptedState},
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
