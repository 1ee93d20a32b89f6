/*
 * Tests the TIFF codec that seals a file's strips or tiles in place. Each case builds a TIFF (from
 * a fixture, with ImageMagick or tiffcp, or by hand), seals it, and uses libtiff's tiffinfo to
 * check that the directories read the same, no block moves, the blocks plus a private excess entry
 * decode to the original block bytes, and no window of the picture stays readable. A second seal
 * and a wrong password must then be refused without change, and unsealing must restore every byte.
 * Further cases cover malformed headers and directories, argument order, a write that cannot grow,
 * and tag names.
 */
#include "VLTCoreMainProcessing.h"
#include "VLTCoreTiffProcessing.h"
#include "VLTExternalTool.h"
#include "VLTPayloadFixtures.h"
#include "VLTTestSupport.h"
#include "VLTTiffFixtures.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>

namespace {

constexpr const char* kPassword = "correct horse";

// Pairs a path with the bytes written there, so that every check can compare the file on disk
// against its original.
struct VLTTiffFile {
  std::filesystem::path path;
  VLTBytes original;

  VLTBytes bytes() const { return VLTReadFileBytes(path); }
  VLTResult encode(const char* password = kPassword) const {
    return VLTEncodeTiffFileAtPath(path.c_str(), password);
  }
  VLTResult decode(const char* password = kPassword) const {
    return VLTDecodeTiffFileAtPath(path.c_str(), password);
  }
};

VLTTiffFile _writeTiff(const VLTTestTempDir& dir, const VLTBytes& bytes, const std::string& name = "image.tif") {
  VLTWriteFileBytes(dir / name, bytes);
  return {dir / name, bytes};
}

// Every directory as libtiff reads it: its description (dimensions, samples, resolution...),
// where its strips or tiles lie, and the bytes of the private excess entry when there is one.
struct VLTLibtiffView {
  std::string description;
  std::vector<std::pair<std::size_t, std::size_t>> blocks;  // offset, byte count, every directory
  VLTBytes excess;
};

VLTLibtiffView _libtiffView(const std::filesystem::path& path) {
  // tiffinfo -s lists each strip or tile as "index: [offset, count]", which is captured into
  // blocks in file order.
  const auto run = VLTRunTool("tiffinfo -s " + VLTShellQuote(path));
  EXPECT_EQ(run.status, 0) << run.output;
  static const std::regex block(R"(^\s+\d+: \[\s*(\d+),\s*(\d+)\]$)");
  static const std::regex byte(R"(0x([0-9a-f]+))");
  VLTLibtiffView view;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, block)) {
      view.blocks.emplace_back(std::stoul(match[1]), std::stoul(match[2]));
    } else if (line.find("Tag 62394:") != std::string::npos) {
      for (std::sregex_iterator it(line.begin(), line.end(), byte), end; it != end; ++it)
        view.excess.push_back(static_cast<std::uint8_t>(std::stoul((*it)[1], nullptr, 16)));
    } else if (line.find("6239") == std::string::npos && line.find("Strips:") == std::string::npos &&
               line.find("Tiles:") == std::string::npos && line.find("Directory at offset") == std::string::npos) {
      view.description += line + "\n";
    }
  }
  return view;
}

// The payload as libtiff finds it: the blocks at the offsets it reads, then the excess.
VLTBytes _payloadFoundByLibtiff(const VLTLibtiffView& view, const VLTBytes& file) {
  VLTBytes payload;
  // Blocks are joined in the order tiffinfo lists them, then the excess follows. A block running
  // past the end of the file fails the check and yields an empty payload.
  for (const auto& [offset, count] : view.blocks) {
    EXPECT_LE(offset + count, file.size());
    if (offset + count > file.size()) return {};
    payload.insert(payload.end(), file.begin() + offset, file.begin() + offset + count);
  }
  payload.insert(payload.end(), view.excess.begin(), view.excess.end());
  return payload;
}

VLTBytes _blockBytes(const VLTLibtiffView& view, const VLTBytes& file) {
  VLTLibtiffView blocksOnly = view;
  blocksOnly.excess.clear();
  return _payloadFoundByLibtiff(blocksOnly, file);
}

// No block of the sealed file holds a run of the picture: reading the places libtiff names
// gives none of the original blocks' 16-byte windows back (runs of one byte value aside).
void _expectNoPictureReadable(const VLTLibtiffView& clearView, const VLTBytes& original, const VLTBytes& sealed) {
  // Every 16-byte window of the original blocks is collected, except windows of one repeated byte,
  // which could match by chance. Each window position inside the sealed blocks is then looked up,
  // and any hit counts as readable picture.
  constexpr std::size_t kWindow = 16;
  std::set<VLTBytes> windows;
  for (const auto& [offset, count] : clearView.blocks)
    for (std::size_t at = offset; at + kWindow <= offset + count; ++at) {
      const auto first = original.begin() + static_cast<std::ptrdiff_t>(at);
      if (std::any_of(first, first + kWindow, [&](std::uint8_t b) { return b != *first; }))
        windows.emplace(first, first + kWindow);
    }
  std::size_t found = 0;
  // The same block ranges are scanned in the sealed bytes, stopping at the sealed file's end.
  for (const auto& [offset, count] : clearView.blocks)
    for (std::size_t at = offset; at + kWindow <= offset + count && at + kWindow <= sealed.size(); ++at)
      found += windows.count(VLTBytes(sealed.begin() + static_cast<std::ptrdiff_t>(at),
                                      sealed.begin() + static_cast<std::ptrdiff_t>(at + kWindow)));
  EXPECT_EQ(found, 0u) << "picture data left readable in the sealed image blocks";
}

enum class VLTContent : std::uint8_t {
  Compressible,  // the payload fits in the strips
  Random,        // grown: more than 4 excess bytes, kept at the end of the file
  SmallExcess,   // grown by 1 to 4 bytes, kept in the added entry's value field
};

// Random bytes followed by zeros, with just enough random ones for the payload to outgrow the
// strips. Its 24-byte header and whole 16-byte blocks of ciphertext then make the excess 1 to 4
// bytes when the strips' length is 7 down to 4 modulo 16.
VLTBytes _smallExcessPixels(std::size_t length) {
  // Binary search over how many leading bytes are random, the rest being zero. Zero random bytes
  // compress and do not grow, and all random bytes grow. The loop keeps grows(high) true and
  // grows(low) false until they are adjacent, and then answers the fewest random bytes that grow.
  // The sealed sizes come in steps of 16 after a 24-byte header (40, 56, ...), so a length of 55
  // grows to 56 (excess 1) and 52 grows to 56 (excess 4).
  const auto random = VLTRandomBytes(length, 9);
  const auto pixels = [&](std::size_t randomCount) {
    VLTBytes bytes(length, 0);
    std::copy_n(random.begin(), randomCount, bytes.begin());
    return bytes;
  };
  const auto grows = [&](std::size_t randomCount) {
    return VLTCreateSealedPayload(pixels(randomCount), kPassword, length)->size() > length;
  };
  std::size_t low = 0, high = length;  // grows(high) holds, grows(low) does not
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (grows(middle) ? high : low) = middle;
  }
  return pixels(high);
}

VLTBytes _pixels(VLTContent content, std::size_t length) {
  switch (content) {
    case VLTContent::Compressible: {
      VLTBytes bytes(length);
      // Runs of 97 equal bytes, which compress well enough for the payload to fit the strips.
      for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i / 97);
      return bytes;
    }
    case VLTContent::Random: return VLTRandomBytes(length, 21);
    case VLTContent::SmallExcess: return _smallExcessPixels(length);
  }
  // Only reached for a value outside the three enumerators.
  return {};
}

// Seals, checks what libtiff reads of the sealed file, refuses a wrong password without a
// change, and restores the plain file byte for byte.
void _expectSealedAndRestored(const VLTTiffFile& file, VLTContent content) {
  const auto plainView = _libtiffView(file.path);
  // The block bytes of the plain file are what the sealed payload must decode back to.
  const VLTBytes plainBlocks = _blockBytes(plainView, file.original);
  ASSERT_EQ(file.encode(), kVLTResultOK);
  const VLTBytes sealed = file.bytes();

  const auto view = _libtiffView(file.path);
  EXPECT_EQ(view.description, plainView.description) << "the directories read differently when sealed";
  EXPECT_EQ(view.blocks, plainView.blocks) << "no block moves";
  const VLTBytes payload = _payloadFoundByLibtiff(view, sealed);
  // The payload libtiff would find must carry the seal's magic and decode with the password to
  // exactly those block bytes.
  ASSERT_TRUE(VLTPayloadHasMagic(payload));
  EXPECT_EQ(VLTCreateVisibleFromCompressedAndEncryptedCF(payload, kPassword), plainBlocks)
      << "the blocks and the excess libtiff finds do not hold the payload";
  _expectNoPictureReadable(plainView, file.original, sealed);
  // Compressible content fits the strips, so the file keeps its size with no excess. Random
  // content puts more than 4 excess bytes at the end, and the file grows by more than the excess,
  // since a relocated IFD0 is added too. SmallExcess puts 1 to 4 bytes in the entry's value field
  // and still grows.
  switch (content) {
    case VLTContent::Compressible:
      EXPECT_TRUE(view.excess.empty());
      EXPECT_EQ(sealed.size(), file.original.size());
      break;
    case VLTContent::Random:
      EXPECT_GT(view.excess.size(), 4u);
      EXPECT_GT(sealed.size(), file.original.size() + view.excess.size());
      break;
    case VLTContent::SmallExcess:
      EXPECT_GE(view.excess.size(), 1u);
      EXPECT_LE(view.excess.size(), 4u);
      EXPECT_GT(sealed.size(), file.original.size());
      break;
  }
  // Nothing before the original end changed but the blocks and the header's IFD0 offset.
  VLTBytes outsideBlocks(sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(file.original.size()));
  for (const auto& [offset, count] : plainView.blocks)
    std::copy_n(file.original.begin() + static_cast<std::ptrdiff_t>(offset), count,
                outsideBlocks.begin() + static_cast<std::ptrdiff_t>(offset));
  std::copy_n(file.original.begin() + 4, 4, outsideBlocks.begin() + 4);
  EXPECT_EQ(outsideBlocks, file.original);

  // Each refusal is followed by a byte comparison, so a refused call must not write.
  EXPECT_EQ(file.encode(), kVLTResultUnexpectedEncryptedState) << "sealed twice";
  EXPECT_EQ(file.bytes(), sealed);
  EXPECT_EQ(file.decode("wrong password"), kVLTResultWrongPassword);
  EXPECT_EQ(file.bytes(), sealed);
  ASSERT_EQ(file.decode(), kVLTResultOK);
  EXPECT_EQ(file.bytes(), file.original);
}

struct VLTTiffLayoutCase {
  const char* name;
  VLTTiffFixture fixture;
  VLTContent content;
};

class VLTTiffLayoutTest : public testing::TestWithParam<VLTTiffLayoutCase> {};

TEST_P(VLTTiffLayoutTest, SealsAndRestoresExactly) {
  // The check reads the files through tiffinfo, so the test is skipped when it is absent.
  if (!VLTHasTool("tiffinfo")) GTEST_SKIP() << "needs libtiff-tools";
  const auto& param = GetParam();
  VLTTestTempDir dir;
  // The pixels fill every strip exactly: one strip's length times the strip count.
  const auto pixels = _pixels(param.content, VLTTiffStripLength(param.fixture) * param.fixture.stripCount);
  const auto file = _writeTiff(dir, VLTMakeTiff(param.fixture, pixels));
  _expectSealedAndRestored(file, param.content);
}

VLTTiffFixture _widened(VLTTiffFixture fixture, std::uint32_t width) {
  fixture.width = width;
  return fixture;
}

// Builds a fixture from the base one, placing strips, the strip arrays and the other out-of-line
// values before or after IFD0. arrayType 4 stores the strip arrays as LONG and 3 as SHORT, and
// gaps leaves space between strips.
VLTTiffFixture _fixture(VLTByteOrder order, std::uint32_t strips, VLTTiffPlace stripPlace,
                        VLTTiffPlace arrayPlace, VLTTiffPlace valuePlace, std::uint16_t arrayType = 4,
                        bool gaps = false) {
  VLTTiffFixture fixture;
  fixture.order = order;
  fixture.stripCount = strips;
  fixture.strips = stripPlace;
  fixture.arrays = arrayPlace;
  fixture.values = valuePlace;
  fixture.stripArrayType = arrayType;
  fixture.gapsBetweenStrips = gaps;
  return fixture;
}

constexpr auto MM = VLTByteOrder::BigEndian;
constexpr auto II = VLTByteOrder::LittleEndian;
constexpr auto Before = VLTTiffPlace::BeforeIFD0;
constexpr auto After = VLTTiffPlace::AfterIFD0;  // strips placed after IFD0 start exactly at E

// Each name ends in the byte order (MM or II) and says whether the payload fits the strips (Sized,
// Compressible) or grows; the widened cases are the SmallExcess ones.
INSTANTIATE_TEST_SUITE_P(
    Layouts, VLTTiffLayoutTest,
    testing::Values(
        VLTTiffLayoutCase{"OneStripBeforeSizedMM", _fixture(MM, 1, Before, Before, Before), VLTContent::Compressible},
        VLTTiffLayoutCase{"OneStripBeforeGrownII", _fixture(II, 1, Before, Before, After), VLTContent::Random},
        VLTTiffLayoutCase{"OneStripAtEGrownMM", _fixture(MM, 1, After, Before, After), VLTContent::Random},
        VLTTiffLayoutCase{"OneStripAtESmallExcessII", _widened(_fixture(II, 1, After, Before, Before), 28), VLTContent::SmallExcess},
        VLTTiffLayoutCase{"StripsAndArraysAfterGrownMM", _fixture(MM, 4, After, After, After, 4, true), VLTContent::Random},
        VLTTiffLayoutCase{"StripsAfterArraysBeforeGrownII", _fixture(II, 4, After, Before, Before), VLTContent::Random},
        VLTTiffLayoutCase{"StripsBeforeArraysAfterGrownMM", _fixture(MM, 4, Before, After, Before, 4, true), VLTContent::Random},
        VLTTiffLayoutCase{"ShortArraysAfterGrownII", _fixture(II, 5, Before, After, After, 3), VLTContent::Random},
        VLTTiffLayoutCase{"TwoShortStripsInlineGrownMM", _fixture(MM, 2, After, Before, After, 3, true), VLTContent::Random},
        VLTTiffLayoutCase{"StripsAfterSizedII", _fixture(II, 4, After, After, After, 4, true), VLTContent::Compressible},
        VLTTiffLayoutCase{"ThreeStripsSmallExcessMM", _widened(_fixture(MM, 3, After, After, Before, 4, true), 36), VLTContent::SmallExcess}),
    [](const auto& info) { return std::string(info.param.name); });

struct VLTImageMagickTiffCase {
  const char* name;
  const char* arguments;
  VLTContent content;
};

class VLTTiffImageMagickTest : public testing::TestWithParam<VLTImageMagickTiffCase> {};

TEST_P(VLTTiffImageMagickTest, SealsAndRestoresExactly) {
  // Both tools are needed: convert writes the file and tiffinfo reads it for the checks.
  if (!VLTHasTool("convert") || !VLTHasTool("tiffinfo")) GTEST_SKIP() << "needs ImageMagick and libtiff-tools";
  VLTTestTempDir dir;
  const auto path = dir / "image.tif";
  // The TIFF: prefix makes convert write TIFF whatever the path's extension.
  ASSERT_EQ(VLTRunTool(std::string("convert ") + GetParam().arguments + " TIFF:" + VLTShellQuote(path)).status, 0);
  _expectSealedAndRestored({path, VLTReadFileBytes(path)}, GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VLTTiffImageMagickTest,
    testing::Values(
        VLTImageMagickTiffCase{"UncompressedMM", "-size 96x64 gradient:navy-orange -compress none -endian MSB", VLTContent::Compressible},
        VLTImageMagickTiffCase{"UncompressedStripsII", "-size 96x64 gradient:navy-orange -compress none -define tiff:rows-per-strip=8 -endian LSB", VLTContent::Compressible},
        VLTImageMagickTiffCase{"LZWMM", "-size 96x64 -seed 5 plasma:fractal -compress lzw -endian MSB", VLTContent::Compressible},
        VLTImageMagickTiffCase{"DeflateStripsII", "-size 96x64 -seed 5 plasma:fractal -compress zip -define tiff:rows-per-strip=4 -endian LSB", VLTContent::Random}),
    [](const auto& info) { return std::string(info.param.name); });

// Several pages, tiles, pages made by libtiff's own tiffcp: every page's strips or tiles are
// sealed; libtiff still reads every directory as before.
TEST(VLTTiffCodecTest, SealsEveryPageAndEveryTile) {
  if (!VLTHasTool("convert") || !VLTHasTool("tiffcp") || !VLTHasTool("tiffinfo"))
    GTEST_SKIP() << "needs ImageMagick and libtiff-tools";
  VLTTestTempDir dir;
  const auto pages = dir / "pages.tif";
  // Three uncompressed pages of different plasma seeds in one file, the source for every case
  // below.
  ASSERT_EQ(VLTRunTool("convert -size 64x48 -seed 2 plasma:fractal -size 64x48 -seed 3 plasma:fractal "
                       "-size 64x48 -seed 4 plasma:fractal -compress none TIFF:" + VLTShellQuote(pages)).status, 0);
  const struct {
    const char* name;
    const char* tiffcp;  // options, or nothing for the pages as ImageMagick wrote them
    VLTContent content;
  } cases[] = {
      {"three pages", nullptr, VLTContent::Compressible},
      {"three pages, deflated strips", "-c zip -r 8", VLTContent::Random},
      {"tiles", "-t -w 16 -l 16", VLTContent::Compressible},
      {"deflated tiles, big-endian", "-B -t -w 32 -l 32 -c zip", VLTContent::Random},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case seals and restores pages.tif itself; later cases copy from it and rely on the
    // restore having been byte for byte.
    auto path = pages;
    if (c.tiffcp) {
      path = dir / "copy.tif";
      std::filesystem::remove(path);
      ASSERT_EQ(VLTRunTool(std::string("tiffcp ") + c.tiffcp + " " + VLTShellQuote(pages) + " " + VLTShellQuote(path)).status, 0);
    }
    const VLTTiffFile file{path, VLTReadFileBytes(path)};
    // "TIFF directory 2" is the third page in tiffinfo's zero-based numbering.
    ASSERT_NE(_libtiffView(path).description.find("TIFF directory 2"), std::string::npos) << "three pages";
    _expectSealedAndRestored(file, c.content);
  }
}

// A gray image of `width` x `height` whose IFD0 lists one SubIFD (a second, reduced image), each
// with one strip of its own, laid out by hand: libtiff's tools do not write SubIFDs.
VLTBytes _tiffWithSubIFD(const VLTBytes& mainPixels, const VLTBytes& subPixels) {
  struct Entry { std::uint16_t tag, type; std::uint32_t count, value; };
  VLTBytes file = {'M', 'M', 0, 42, 0, 0, 0, 0};
  // Writes an IFD at the current end: the count, 12-byte entries and a 4-byte next offset left
  // zero by resize, so each IFD ends its chain. A SHORT value sits in the first two bytes of its
  // big-endian value field.
  auto appendIFD = [&](const std::vector<Entry>& entries) {
    const std::size_t at = file.size();
    file.resize(at + 2 + 12 * entries.size() + 4);
    VLTStoreU16(file, at, static_cast<std::uint16_t>(entries.size()), MM);
    for (std::size_t index = 0; index < entries.size(); ++index) {
      const std::size_t entry = at + 2 + 12 * index;
      VLTStoreU16(file, entry, entries[index].tag, MM);
      VLTStoreU16(file, entry + 2, entries[index].type, MM);
      VLTStoreU32(file, entry + 4, entries[index].count, MM);
      if (entries[index].type == 3) VLTStoreU16(file, entry + 8, static_cast<std::uint16_t>(entries[index].value), MM);
      else VLTStoreU32(file, entry + 8, entries[index].value, MM);
    }
    return at;
  };
  // One 8-bit gray uncompressed image in one strip, using the standard tags ImageWidth,
  // ImageLength, BitsPerSample, Compression, PhotometricInterpretation, StripOffsets,
  // SamplesPerPixel, RowsPerStrip and StripByteCounts, in ascending order.
  auto imageEntries = [](std::uint32_t width, std::uint32_t height, std::uint32_t strip, std::uint32_t length) {
    return std::vector<Entry>{{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1},
                              {262, 3, 1, 1}, {273, 4, 1, strip}, {277, 3, 1, 1}, {278, 4, 1, height},
                              {279, 4, 1, length}};
  };
  const auto mainStrip = static_cast<std::uint32_t>(file.size());
  file.insert(file.end(), mainPixels.begin(), mainPixels.end());
  const auto subStrip = static_cast<std::uint32_t>(file.size());
  file.insert(file.end(), subPixels.begin(), subPixels.end());
  // Pads to an even offset, because TIFF IFDs begin on a word boundary.
  if (file.size() % 2) file.push_back(0);
  const auto subIFD = appendIFD(imageEntries(8, static_cast<std::uint32_t>(subPixels.size() / 8), subStrip,
                                             static_cast<std::uint32_t>(subPixels.size())));
  // Height comes from the byte count and a fixed width: 32 × 24 main pixels give 24 rows, and 8 ×
  // 6 sub pixels give 6.
  auto entries = imageEntries(32, static_cast<std::uint32_t>(mainPixels.size() / 32), mainStrip,
                              static_cast<std::uint32_t>(mainPixels.size()));
  // SubIFDs (330) comes after 279, keeping the entries sorted, and points at the IFD written
  // first. The header's IFD0 offset is patched last.
  entries.push_back({330, 4, 1, static_cast<std::uint32_t>(subIFD)});
  VLTStoreU32(file, 4, static_cast<std::uint32_t>(appendIFD(entries)), MM);
  return file;
}

// A SubIFD's image is a picture too: its strip is sealed with IFD0's, and both come back.
TEST(VLTTiffCodecTest, SealsTheImagesOfSubIFDs) {
  const VLTBytes mainPixels = _pixels(VLTContent::Random, 32 * 24);
  const VLTBytes subPixels = _pixels(VLTContent::Random, 8 * 6);
  VLTTestTempDir dir;
  for (const auto& content : {VLTContent::Random, VLTContent::Compressible}) {
    // The main strip is either random (grows) or all 9s (fits), so the SubIFD strip is tested
    // under both outcomes.
    const VLTBytes plain = _tiffWithSubIFD(content == VLTContent::Random ? mainPixels : VLTBytes(32 * 24, 9), subPixels);
    const auto file = _writeTiff(dir, plain);
    ASSERT_EQ(file.encode(), kVLTResultOK);
    const VLTBytes sealed = file.bytes();
    const auto subStrip = std::search(plain.begin(), plain.end(), subPixels.begin(), subPixels.end());
    ASSERT_NE(subStrip, plain.end());
    const auto at = subStrip - plain.begin();
    EXPECT_FALSE(std::equal(subPixels.begin(), subPixels.end(), sealed.begin() + at)) << "the SubIFD's strip is clear";
    // Not even the sub strip's first 16 bytes may appear anywhere in the sealed file.
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), subPixels.begin(), subPixels.begin() + 16), sealed.end());
    EXPECT_EQ(file.decode("wrong password"), kVLTResultWrongPassword);
    ASSERT_EQ(file.decode(), kVLTResultOK);
    EXPECT_EQ(file.bytes(), plain);
  }
}

// BigTIFF is not sealed: refused as a type this codec does not handle, and left as it is.
TEST(VLTTiffCodecTest, BigTiffIsRefusedUnchanged) {
  if (!VLTHasTool("convert") || !VLTHasTool("tiffcp")) GTEST_SKIP() << "needs ImageMagick and libtiff-tools";
  VLTTestTempDir dir;
  const auto plain = dir / "plain.tif";
  const auto big = dir / "big.tif";
  ASSERT_EQ(VLTRunTool("convert -size 32x24 gradient:red-blue -compress none TIFF:" + VLTShellQuote(plain)).status, 0);
  // tiffcp -8 writes the copy as BigTIFF.
  ASSERT_EQ(VLTRunTool("tiffcp -8 " + VLTShellQuote(plain) + " " + VLTShellQuote(big)).status, 0);
  const VLTTiffFile file{big, VLTReadFileBytes(big)};
  EXPECT_EQ(file.encode(), kVLTResultUnsupportedType);
  EXPECT_EQ(file.decode(), kVLTResultUnsupportedType);
  EXPECT_EQ(file.bytes(), file.original);
}

TEST(VLTTiffCodecTest, ArgumentsAreCheckedBeforeTheFile) {
  VLTTestTempDir dir;
  const auto file = _writeTiff(dir, VLTMakeTiff({}, _pixels(VLTContent::Random, VLTTiffStripLength({}))));
  const auto missing = (dir / "missing.tif").string();
  // Checks come in order: a null or empty path gives InvalidPath before the password is looked at,
  // and a null or empty password gives NoPassword before the file is opened. So only a missing
  // file with a password reaches GenericError.
  for (auto* codec : {&VLTEncodeTiffFileAtPath, &VLTDecodeTiffFileAtPath}) {
    EXPECT_EQ(codec(nullptr, kPassword), kVLTResultInvalidPath);
    EXPECT_EQ(codec("", kPassword), kVLTResultInvalidPath);
    EXPECT_EQ(codec(missing.c_str(), nullptr), kVLTResultNoPassword);
    EXPECT_EQ(codec(file.path.c_str(), ""), kVLTResultNoPassword);
    EXPECT_EQ(codec(missing.c_str(), kPassword), kVLTResultGenericError);
  }
  EXPECT_EQ(file.bytes(), file.original);
}

TEST(VLTTiffCodecTest, FailedGrowingWriteLeavesTheFileUnchanged) {
  VLTTestTempDir dir;
  // Four random strips cannot fit, so sealing must append to the file.
  const auto file = _writeTiff(dir, VLTMakeTiff(_fixture(MM, 4, After, After, After), _pixels(VLTContent::Random, 4 * 2025)));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // SIGXFSZ would otherwise end the process when a write passes the limit; ignoring it makes the
  // write fail with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Limits the size of any file this process writes to the original's size, so any growth fails.
  limited.rlim_cur = file.original.size();  // the file may not grow, as on a full disk
  setrlimit(RLIMIT_FSIZE, &limited);
  const VLTResult result = file.encode();
  // Both limit and handler are restored before the checks, so a failed expectation cannot leave
  // later tests restricted.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, kVLTResultGenericError);
  EXPECT_EQ(file.bytes(), file.original);
}

TEST(VLTTiffCodecTest, NamesTheListedTags) {
  EXPECT_STREQ(VLTTiffNameForTag(256), "ImageWidth");
  EXPECT_STREQ(VLTTiffNameForTag(279), "StripBytesCount");
  EXPECT_STREQ(VLTTiffNameForTag(514), "JPEGInterchangeFormatLngth");
  EXPECT_STREQ(VLTTiffNameForTag(34665), "Exif IFD");
  // Tags outside the list, including 0, are named with an empty string.
  EXPECT_STREQ(VLTTiffNameForTag(0xF3B9), "");
  EXPECT_STREQ(VLTTiffNameForTag(0), "");
}

// Positions in the file the base fixture makes (one 2025-byte strip at 8, values at 2033,
// IFD0 at 2055 with 12 entries, E at 2205).
constexpr std::size_t kIFD0 = 2055;
// Entries start 2 bytes into IFD0 and are 12 bytes each: entry 5 is StripOffsets (checked as tag
// 273 below), 8 is StripByteCounts and 9 is XResolution. With 12 entries the next-IFD offset lies
// at 2055 + 2 + 144 = 2201, and E = 2201 + 4 = 2205.
constexpr std::size_t _entry(std::size_t index) { return kIFD0 + 2 + 12 * index; }
constexpr std::size_t kStripOffsetsEntry = _entry(5);
constexpr std::size_t kStripCountsEntry = _entry(8);
constexpr std::size_t kXResolutionEntry = _entry(9);

// Takes its bytes by value and answers a patched copy, so each case starts from an unchanged base;
// all writes are big-endian.
VLTBytes _patchedU32(VLTBytes bytes, std::size_t at, std::uint32_t value) {
  VLTStoreU32(bytes, at, value, MM);
  return bytes;
}
VLTBytes _patchedU16(VLTBytes bytes, std::size_t at, std::uint16_t value) {
  VLTStoreU16(bytes, at, value, MM);
  return bytes;
}
VLTBytes _cut(VLTBytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

struct VLTMalformedTiff {
  const char* name;
  VLTBytes bytes;
  VLTResult encoded;
  VLTResult decoded;
};

// A grown sealed file made by the codec itself.
VLTBytes _grownSealedBase(const VLTBytes& plain) {
  // Its own temporary directory keeps it apart from the directory the cases are written into.
  VLTTestTempDir dir;
  const auto file = _writeTiff(dir, plain);
  EXPECT_EQ(file.encode(), kVLTResultOK);
  return file.bytes();
}

// The position of the entry with `tag` in the IFD at `ifd` of a big-endian file.
std::size_t _entryWithTag(const VLTBytes& file, std::size_t ifd, std::uint16_t tag) {
  // Linear scan over the IFD's entries. A missing tag records a failure and answers 0.
  const std::size_t count = *VLTLoadU16(file, ifd, MM);
  for (std::size_t index = 0; index < count; ++index)
    if (VLTLoadU16(file, ifd + 2 + 12 * index, MM) == tag) return ifd + 2 + 12 * index;
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

TEST(VLTTiffCodecTest, MalformedFilesAreAnsweredAndLeftUnchanged) {
  const VLTBytes plain = VLTMakeTiff({}, _pixels(VLTContent::Random, 2025));
  ASSERT_EQ(VLTLoadU16(plain, kStripOffsetsEntry, MM), 273);
  const VLTBytes sealed = _grownSealedBase(plain);
  // The grown file's header points at an IFD0 copy appended at or past the plain file's end. The
  // entries with tags F3BB and F3BC in that copy lead back to the original IFD0 and its length.
  const std::size_t relocatedIFD0 = *VLTLoadU32(sealed, 4, MM);
  ASSERT_GE(relocatedIFD0, plain.size());
  const std::size_t originalIFD0Entry = _entryWithTag(sealed, relocatedIFD0, 0xF3BB);
  const std::size_t originalLengthEntry = _entryWithTag(sealed, relocatedIFD0, 0xF3BC);
  const VLTBytes fourStrips = VLTMakeTiff(_fixture(MM, 4, Before, After, Before), _pixels(VLTContent::Random, 4 * 2025));
  // 8 + 8100 + 22 = 8130: the header, four 2025-byte strips and the 22 value bytes come before
  // IFD0. Entry 5 then points at the four-entry offsets array placed after IFD0.
  const std::size_t fourStripsIFD0 = 8 + 4 * 2025 + 22;  // after the strips and the values
  const auto fourStripsEntry = [&](std::size_t index) { return fourStripsIFD0 + 2 + 12 * index; };
  const std::size_t fourStripsOffsetsArray = *VLTLoadU32(fourStrips, fourStripsEntry(5) + 8, MM);

  // Strips holding a payload that unseals to fewer bytes than the strips hold.
  VLTBytes foreignPayload = plain;
  // The payload is written over the strip at offset 8, so the file looks sealed but restores too
  // few bytes.
  const auto foreign = VLTPayloadLongerThanItsData(VLTBytes(2000, 7), kPassword, 25);
  std::copy(foreign.begin(), foreign.end(), foreignPayload.begin() + 8);

  // Each case gives the expected answers of sealing and of unsealing. Cases that seal fine (OK)
  // skip the sealing step so that unsealing sees the plain bytes; plain random strips then answer
  // WrongPassword on decode.
  const std::vector<VLTMalformedTiff> cases = {
      {"empty", {}, kVLTResultGenericError, kVLTResultGenericError},
      {"BigTIFF", _patchedU16(plain, 2, 43), kVLTResultUnsupportedType, kVLTResultUnsupportedType},
      {"byte order XY", _patchedU16(plain, 0, 0x5859), kVLTResultGenericError, kVLTResultGenericError},
      {"header cut short", _cut(plain, 6), kVLTResultGenericError, kVLTResultGenericError},
      {"IFD0 past the end", _patchedU32(plain, 4, 0x7FFFFFF0), kVLTResultGenericError, kVLTResultGenericError},
      {"IFD0 inside the header", _patchedU32(plain, 4, 2), kVLTResultGenericError, kVLTResultGenericError},
      {"entry count past the end", _patchedU16(plain, kIFD0, 0xFFFF), kVLTResultGenericError, kVLTResultGenericError},
      {"IFD0 cut short", _cut(plain, kIFD0 + 100), kVLTResultGenericError, kVLTResultGenericError},
      {"strip past the end", _patchedU32(plain, kStripOffsetsEntry + 8, 0xFFFFFF00), kVLTResultGenericError, kVLTResultGenericError},
      {"byte count past the end", _patchedU32(plain, kStripCountsEntry + 8, 0x10000000), kVLTResultGenericError, kVLTResultGenericError},
      {"strip over IFD0", _patchedU32(plain, kStripOffsetsEntry + 8, kIFD0 - 100), kVLTResultGenericError, kVLTResultGenericError},
      {"strip over the header", _patchedU32(plain, kStripOffsetsEntry + 8, 4), kVLTResultGenericError, kVLTResultGenericError},
      {"strip arrays of BYTE", _patchedU16(plain, kStripOffsetsEntry + 2, 1), kVLTResultGenericError, kVLTResultGenericError},
      {"value past the end", _patchedU32(plain, kXResolutionEntry + 8, 0xFFFFFFF0), kVLTResultGenericError, kVLTResultGenericError},
      {"strip counts disagree", _patchedU32(fourStrips, fourStripsEntry(8) + 4, 3), kVLTResultGenericError, kVLTResultGenericError},
      {"offsets array past the end", _patchedU32(fourStrips, fourStripsEntry(5) + 8, 0xFFFFFF00), kVLTResultGenericError, kVLTResultGenericError},
      {"strips overlap each other", _patchedU32(fourStrips, fourStripsOffsetsArray + 4, 8 + 100), kVLTResultGenericError, kVLTResultGenericError},
      {"strip over the offsets array", _patchedU32(fourStrips, fourStripsOffsetsArray + 12, static_cast<std::uint32_t>(fourStripsOffsetsArray)), kVLTResultGenericError, kVLTResultGenericError},
      {"next IFD is IFD0 itself", _patchedU32(plain, kIFD0 + 2 + 12 * 12, static_cast<std::uint32_t>(kIFD0)), kVLTResultOK, kVLTResultWrongPassword},
      {"next IFD past the end", _patchedU32(plain, kIFD0 + 2 + 12 * 12, 0x7FFFFFF0), kVLTResultGenericError, kVLTResultGenericError},
      {"placeholder strip of 256 MiB, next IFD past the end",
       _patchedU32(_patchedU32(_patchedU32(plain, kStripOffsetsEntry + 8, 0), kStripCountsEntry + 8, 0x10000000),
                   kIFD0 + 2 + 12 * 12, 0x7FFFFFF0),
       kVLTResultGenericError, kVLTResultGenericError},
      {"sealed, cut short", _cut(sealed, sealed.size() - 1), kVLTResultGenericError, kVLTResultGenericError},
      {"sealed, magic overwritten", _patchedU32(sealed, 8, 0), kVLTResultUnexpectedEncryptedState, kVLTResultDamagedPayload},
      {"sealed, a ciphertext byte flipped", _patchedU32(sealed, 8 + 40, 0x01020304), kVLTResultUnexpectedEncryptedState, kVLTResultDamagedPayload},
      {"sealed, an added entry of another type", _patchedU16(sealed, originalIFD0Entry + 2, 3), kVLTResultUnexpectedEncryptedState, kVLTResultDamagedPayload},
      {"no StripOffsets", _patchedU16(plain, kStripOffsetsEntry, 274), kVLTResultUnsupportedType, kVLTResultOK},
      {"no strip bytes", _patchedU32(plain, kStripCountsEntry + 8, 0), kVLTResultUnsupportedType, kVLTResultOK},
      {"strip at offset 0", _patchedU32(plain, kStripOffsetsEntry + 8, 0), kVLTResultUnsupportedType, kVLTResultOK},
      {"plain strips decoded", plain, kVLTResultOK, kVLTResultWrongPassword},
      {"payload restoring to fewer bytes than the strips", foreignPayload, kVLTResultUnexpectedEncryptedState, kVLTResultGenericError},
  };
  VLTTestTempDir dir;
  for (const auto& malformed : cases) {
    SCOPED_TRACE(malformed.name);
    // Only a refused seal is run, and the file must then be unchanged; a fresh copy is written
    // before the decode so the two calls do not affect each other.
    if (malformed.encoded != kVLTResultOK) {
      const auto file = _writeTiff(dir, malformed.bytes);
      EXPECT_EQ(file.encode(), malformed.encoded);
      EXPECT_EQ(file.bytes(), file.original);
    }
    const auto file = _writeTiff(dir, malformed.bytes);
    EXPECT_EQ(file.decode(), malformed.decoded);
    EXPECT_EQ(file.bytes(), file.original);
  }

  // A grown file another program rewrote since: its IFD0 changed, or the entries that lead back
  // to the original layout no longer do. Pointing the header back would undo half the change,
  // so the picture comes back in the file's new layout, without the added entries.
  const std::pair<const char*, VLTBytes> rewritten[] = {
      {"original IFD0 past the original end",
       _patchedU32(sealed, originalIFD0Entry + 8, static_cast<std::uint32_t>(plain.size()))},
      {"original length past the relocated IFD0",
       _patchedU32(sealed, originalLengthEntry + 8, static_cast<std::uint32_t>(relocatedIFD0 + 2))},
      {"IFD0 rewritten by another program",
       _patchedU16(sealed, _entryWithTag(sealed, relocatedIFD0, 262) + 8, 1)},
  };
  for (const auto& [name, bytes] : rewritten) {
    SCOPED_TRACE(name);
    const auto file = _writeTiff(dir, bytes);
    ASSERT_EQ(file.decode(), kVLTResultOK);
    const VLTBytes restored = file.bytes();
    // The restored file keeps the grown size and the header still points at the relocated IFD0.
    // Its entry count matches the original IFD0's, so the added entries were taken out while the
    // strip came back clear.
    EXPECT_EQ(restored.size(), bytes.size());
    EXPECT_TRUE(std::equal(plain.begin() + 8, plain.begin() + 8 + 2025, restored.begin() + 8)) << "the strip";
    EXPECT_EQ(VLTLoadU16(restored, relocatedIFD0, MM), VLTLoadU16(plain, kIFD0, MM)) << "the added entries are gone";
    EXPECT_EQ(VLTLoadU32(restored, 4, MM), relocatedIFD0);
  }
}

// IFD chains that lead back to IFD0 (to itself, or through a SubIFD): once grown, the chain
// from the appended copy of IFD0 also meets the original, which must change nothing.
TEST(VLTTiffCodecTest, ChainsLeadingBackToIFD0StillRestore) {
  const VLTBytes plain = VLTMakeTiff({}, _pixels(VLTContent::Random, 2025));
  const VLTBytes subPixels = _pixels(VLTContent::Random, 8 * 6);
  VLTBytes subIFDLoop = _tiffWithSubIFD(_pixels(VLTContent::Random, 32 * 24), subPixels);
  const std::size_t mainIFD = *VLTLoadU32(subIFDLoop, 4, MM);
  const std::size_t subIFD = *VLTLoadU32(subIFDLoop, _entryWithTag(subIFDLoop, mainIFD, 330) + 8, MM);
  // The SubIFD has 9 entries, so its next-IFD offset lies at 2 + 12 × 9. Pointing it at IFD0
  // closes a loop through the SubIFD.
  VLTStoreU32(subIFDLoop, subIFD + 2 + 12 * 9, static_cast<std::uint32_t>(mainIFD), MM);  // the SubIFD's next
  VLTTestTempDir dir;
  // One chain where IFD0's next points to itself, and one that loops back through a SubIFD. Both
  // must grow when sealed and restore byte for byte.
  for (const VLTBytes& original : {_patchedU32(plain, kIFD0 + 2 + 12 * 12, static_cast<std::uint32_t>(kIFD0)), subIFDLoop}) {
    const auto file = _writeTiff(dir, original);
    ASSERT_EQ(file.encode(), kVLTResultOK);
    EXPECT_GT(file.bytes().size(), original.size()) << "grown";
    ASSERT_EQ(file.decode(), kVLTResultOK);
    EXPECT_EQ(file.bytes(), original);
  }
}

}  // namespace
