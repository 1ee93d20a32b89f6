// The Canon raw, Nikon raw and GIF codecs: none of them ever changes a file. The CR2 walk finds
// the data of its four images, and malformed IFD chains, offsets and JPEG streams end the walk
// without reading outside the file.
#include "VLTCanonRawWalk.h"
#include "VLTCoreCanonRawProcessing.h"
#include "VLTCoreGIFProcessing.h"
#include "VLTCoreNikonRawProcessing.h"
#include "VLTTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Any non-empty password passes the codecs' argument checks, and every test below uses this one.
constexpr const char* kPassword = "raw password";

// Writes integers in one byte order and patches them later.
class _Writer {
 public:
  explicit _Writer(VLTByteOrder order) : _order(order) {}
  Bytes bytes;

  std::size_t size() const { return bytes.size(); }
  void u8(std::uint8_t value) { bytes.push_back(value); }
  // Grows the buffer first, then stores into the two new bytes in the writer's byte order.
  void u16(std::uint16_t value) {
    bytes.resize(bytes.size() + 2);
    VLTStoreU16(bytes, bytes.size() - 2, value, _order);
  }
  void u32(std::uint32_t value) {
    bytes.resize(bytes.size() + 4);
    VLTStoreU32(bytes, bytes.size() - 4, value, _order);
  }
  // Overwrites an earlier field with a value known only later, such as an offset. The caller keeps
  // at+4 within the buffer.
  void put32(std::size_t at, std::uint32_t value) { VLTStoreU32(bytes, at, value, _order); }
  void append(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

 private:
  VLTByteOrder _order;
};

// One 12-byte TIFF IFD entry: tag, type, count, and the value or offset field.
struct _Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;
};

// A JPEG stream: SOI, a quantization table, a scan header, `scanLength` bytes of scan data, EOI.
// Its segments are big-endian whatever the file's order.
Bytes _jpegStream(std::size_t scanLength, std::uint8_t fill) {
  // The quantization segment's length 5 counts its own two bytes plus three table bytes. The scan
  // header's length 8 counts two plus six.
  Bytes stream = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x05, 1, 2, 3,
                  0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0};
  stream.insert(stream.end(), scanLength, fill);
  stream.insert(stream.end(), {0xFF, 0xD9});
  return stream;
}
// The 2 bytes of SOI, 7 bytes of FF DB plus its segment, and 10 bytes of FF DA plus its header sum
// to 19.
constexpr std::size_t kScanHeaderEnd = 19;  // offset of the scan data inside _jpegStream

struct _CanonFixture {
  Bytes file;
  std::array<std::size_t, 4> ifd{};
  std::array<std::size_t, 4> imageStart{};
  std::array<std::size_t, 4> imageSize{};
  std::array<std::size_t, 4> nextOffsetAt{};  // where each IFD's next-IFD offset lies
};

// Header, four IFDs in a row, then the four images. IFD0 carries an out-of-line RATIONAL.
_CanonFixture _canon(VLTByteOrder order) {
  _Writer out(order);
  _CanonFixture fixture;
  out.append(order == VLTByteOrder::LittleEndian ? Bytes{'I', 'I'} : Bytes{'M', 'M'});
  out.u16(42);
  // IFD0 begins at 16, after the 8-byte TIFF header, the CR signature with version 2.0 at bytes 8
  // to 11, and the raw IFD offset at 12 to 15.
  out.u32(16);
  out.append({'C', 'R', 2, 0});
  out.u32(0);  // raw IFD offset: patched, never followed
  // These are the standard TIFF tags ImageWidth, StripOffsets, StripByteCounts and XResolution
  // (type 5, RATIONAL). IFD1 uses JPEGInterchangeFormat and its Length, and IFD2 also carries
  // Compression 6.
  const std::vector<std::vector<_Entry>> tables = {
      {{256, 3, 1, 0}, {273, 4, 1, 0}, {279, 4, 1, 0}, {282, 5, 1, 0}},
      {{273, 4, 1, 0}, {279, 4, 1, 0}, {513, 4, 1, 0}, {514, 4, 1, 0}},
      {{259, 3, 1, 6}, {273, 4, 1, 0}, {279, 4, 1, 0}},
      {{273, 4, 1, 0}, {279, 4, 1, 0}}};
  // Remembers where each start and size value lies, so they can be patched once the images are
  // placed.
  std::array<std::size_t, 4> startField{}, sizeField{};
  std::size_t rationalField = 0;
  for (std::size_t index = 0; index < 4; ++index) {
    fixture.ifd[index] = out.size();
    out.u16(static_cast<std::uint16_t>(tables[index].size()));
    for (const _Entry& entry : tables[index]) {
      out.u16(entry.tag);
      out.u16(entry.type);
      out.u32(entry.count);
      // IFD1 locates its image through 513 and 514 instead of 273 and 279.
      const std::uint16_t startTag = index == 1 ? 513 : 273;
      const std::uint16_t sizeTag = index == 1 ? 514 : 279;
      if (entry.tag == startTag) startField[index] = out.size();
      if (entry.tag == sizeTag) sizeField[index] = out.size();
      if (entry.tag == 282) rationalField = out.size();
      // A SHORT value sits in the first two bytes of the four-byte field, padded with zeros.
      // Writing it as a u32 would put it in the wrong half for big-endian files.
      if (entry.type == 3) out.u16(static_cast<std::uint16_t>(entry.value)), out.u16(0);
      else out.u32(entry.value);
    }
    fixture.nextOffsetAt[index] = out.size();
    // Zero for now. IFD3 keeps it, which ends the chain.
    out.u32(0);
  }
  // Links IFD0 to IFD1, IFD1 to IFD2, and IFD2 to IFD3.
  for (std::size_t index = 0; index + 1 < 4; ++index) {
    out.put32(fixture.nextOffsetAt[index], static_cast<std::uint32_t>(fixture.ifd[index + 1]));
  }
  // The raw IFD offset at bytes 12 to 15 names IFD3.
  out.put32(12, static_cast<std::uint32_t>(fixture.ifd[3]));
  // The eight-byte RATIONAL 72/1 does not fit in the value field. It goes right after the tables,
  // and IFD0's entry holds its offset.
  out.put32(rationalField, static_cast<std::uint32_t>(out.size()));
  out.u32(72);
  out.u32(1);
  // A stream of scan length n is 19 + n + 2 bytes, so the sizes are 61, 45, 60 and 121. IFD2's
  // image is random bytes rather than a JPEG stream.
  const std::array<Bytes, 4> images = {_jpegStream(40, 0x11), _jpegStream(24, 0x22),
                                       VLTRandomBytes(60, 3), _jpegStream(100, 0x44)};
  for (std::size_t index = 0; index < 4; ++index) {
    fixture.imageStart[index] = out.size();
    fixture.imageSize[index] = images[index].size();
    out.put32(startField[index], static_cast<std::uint32_t>(out.size()));
    out.put32(sizeField[index], static_cast<std::uint32_t>(images[index].size()));
    out.append(images[index]);
  }
  fixture.file = std::move(out.bytes);
  return fixture;
}

// An unreadable header gives an empty layout, with no IFD0 and no images.
VLTCanonRawLayout _walk(const Bytes& file) {
  const auto header = VLTCanonRawReadHeader(file);
  if (!header) return {};
  return VLTCanonRawWalk(file, *header);
}

// Counts the image slots the walk filled, from 0 to 4.
std::size_t _imagesFound(const VLTCanonRawLayout& layout) {
  std::size_t found = 0;
  for (const auto& image : layout.images) found += image.has_value();
  return found;
}

class VLTRawCodecTest : public testing::Test {
 protected:
  VLTTestTempDir folder;

  // Later calls with the same name overwrite the file, so each case in a loop replaces the last.
  std::filesystem::path write(const Bytes& bytes, const std::string& name = "photo.CR2") {
    VLTWriteFileBytes(folder / name, bytes);
    return folder / name;
  }
};

}  // namespace

// For IFD0 the stream has 61 bytes. dataStart is imageStart + 19, and dataSize is 61 − 19 − 2 =
// 40, which is the scan length it was built with.
TEST_F(VLTRawCodecTest, WalkFindsTheDataOfTheFourImagesInEitherByteOrder) {
  for (const VLTByteOrder order : {VLTByteOrder::LittleEndian, VLTByteOrder::BigEndian}) {
    SCOPED_TRACE(order == VLTByteOrder::LittleEndian ? "II" : "MM");
    const _CanonFixture fixture = _canon(order);
    const VLTCanonRawLayout layout = _walk(fixture.file);
    ASSERT_TRUE(layout.ifd0);
    EXPECT_EQ(layout.ifd0->entries.size(), 4u);
    for (std::size_t index = 0; index < 4; ++index) {
      SCOPED_TRACE(index);
      ASSERT_TRUE(layout.images[index]);
      const VLTCanonRawImage& image = *layout.images[index];
      EXPECT_EQ(image.ifdPosition, fixture.ifd[index]);
      EXPECT_EQ(image.imageStart, fixture.imageStart[index]);
      EXPECT_EQ(image.imageSize, fixture.imageSize[index]);
      // JPEG streams: the scan data without the closing EOI; IFD2: the whole image.
      const bool whole = index == 2;
      const std::size_t dataStart = fixture.imageStart[index] + (whole ? 0 : kScanHeaderEnd);
      const std::size_t dataEnd = fixture.imageStart[index] + fixture.imageSize[index] - (whole ? 0 : 2);
      EXPECT_EQ(image.dataStart, dataStart);
      EXPECT_EQ(image.dataSize, dataEnd - dataStart);
    }
  }
}

// Encoding and then decoding must both report success and leave the file byte for byte as written.
TEST_F(VLTRawCodecTest, CanonCodecLeavesTheFileByteForByte) {
  for (const VLTByteOrder order : {VLTByteOrder::LittleEndian, VLTByteOrder::BigEndian}) {
    const Bytes original = _canon(order).file;
    const auto path = write(original);
    EXPECT_EQ(VLTEncodeCanonRawFileAtPath(path.c_str(), kPassword), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(path), original);
    EXPECT_EQ(VLTDecodeCanonRawFileAtPath(path.c_str(), kPassword), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(path), original);
  }
}

// Each case breaks one header field. Offset 0 is the byte order, 2 is the low byte of magic 42, 8
// is the 'C' of the signature, and 10 is the major version 2. A 15-byte file is shorter than the
// 16-byte header. The rejected file must be left unchanged.
TEST_F(VLTRawCodecTest, CanonEncoderRefusesOtherHeadersUnchanged) {
  const Bytes canon = _canon(VLTByteOrder::LittleEndian).file;
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = canon;
    bytes[at] = value;
    return bytes;
  };
  const std::pair<const char*, Bytes> cases[] = {
      {"byte order", with(0, 'X')},
      {"magic", with(2, 43)},
      {"no CR (a plain TIFF or NEF)", with(8, 0)},
      {"major version 3", with(10, 3)},
      {"shorter than the header", Bytes(canon.begin(), canon.begin() + 15)},
      {"empty", Bytes{}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const auto path = write(bytes);
    EXPECT_EQ(VLTEncodeCanonRawFileAtPath(path.c_str(), kPassword), kVLTResultGenericError);
    EXPECT_EQ(VLTReadFileBytes(path), bytes);
  }
  // The minor version and the raw IFD offset are not looked at.
  const auto path = write(with(11, 9));
  EXPECT_EQ(VLTEncodeCanonRawFileAtPath(path.c_str(), kPassword), kVLTResultOK);
}

TEST_F(VLTRawCodecTest, MalformedTablesEndTheWalkInsideTheFile) {
  const _CanonFixture fixture = _canon(VLTByteOrder::LittleEndian);
  auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes bytes = fixture.file;
    VLTStoreU32(bytes, at, value, VLTByteOrder::LittleEndian);
    return bytes;
  };
  auto patched16 = [&](std::size_t at, std::uint16_t value) {
    Bytes bytes = fixture.file;
    VLTStoreU16(bytes, at, value, VLTByteOrder::LittleEndian);
    return bytes;
  };
  // Skips IFD0's entry count (2 bytes), the ImageWidth entry (12), and the tag, type and count of
  // StripOffsets (8), landing on its value.
  const std::size_t ifd0Strip = fixture.ifd[0] + 2 + 12 + 8;  // value of StripOffsets in IFD0
  // The same walk one entry further lands on the StripByteCounts value.
  const std::size_t ifd0Count = fixture.ifd[0] + 2 + 2 * 12 + 8;
  const std::size_t image0 = fixture.imageStart[0];
  const std::size_t image3 = fixture.imageStart[3];
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t imagesFound;
  };
  // Image offsets inside each stream match _jpegStream. At +4 sits the quantization length and at
  // +9 the FF DA marker. A little-endian 0xDBFF at +9 writes FF DB, so no scan header follows.
  // 0x0100 at +4 writes 00 01, a length of 1. 0xFF7F at image3+4 writes 7F FF, a length of 0x7FFF,
  // beyond the 121-byte image.
  const Case cases[] = {
      {"IFD0 past the end", patched(4, 0xFFFFFFF0u), 0},
      {"IFD0 entry count runs past the end", patched16(fixture.ifd[0], 0xFFFF), 0},
      {"chain ends after IFD1", patched(fixture.nextOffsetAt[1], 0), 2},
      {"IFD1 names itself as next", patched(fixture.nextOffsetAt[1], static_cast<std::uint32_t>(fixture.ifd[1])), 3},
      {"IFD2 offset past the end", patched(fixture.nextOffsetAt[1], 0x7FFFFFFF), 2},
      {"strip offset past the end", patched(ifd0Strip, 0xFFFFFFFFu), 3},
      {"strip size past the end", patched(ifd0Count, 0xFFFFFFFFu), 3},
      {"image of one byte", patched(ifd0Count, 1), 3},
      {"no start-of-scan", patched16(image0 + 9, 0xDBFF), 3},
      {"segment length below two", patched16(image0 + 4, 0x0100), 3},
      {"segment runs past the image", patched16(image3 + 4, 0xFF7F), 3},
  };
  // However the tables are broken, the encoder still reports success and leaves the file
  // untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_imagesFound(_walk(c.bytes)), c.imagesFound);
    const auto path = write(c.bytes);
    EXPECT_EQ(VLTEncodeCanonRawFileAtPath(path.c_str(), kPassword), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(path), c.bytes);
  }
  // Cut anywhere past the header, the walk keeps what lies wholly inside what is left.
  for (std::size_t length = kVLTCanonRawHeaderLength; length <= fixture.file.size(); ++length) {
    const Bytes cut(fixture.file.begin(), fixture.file.begin() + static_cast<std::ptrdiff_t>(length));
    const VLTCanonRawLayout layout = _walk(cut);
    for (const auto& image : layout.images) {
      if (image) {
        // The sum is formed as std::size_t, so a large start plus size cannot wrap in a narrower
        // type.
        EXPECT_LE(std::size_t{image->dataStart} + image->dataSize, length);
      }
    }
  }
}

TEST_F(VLTRawCodecTest, ArgumentsAreCheckedBeforeTheFile) {
  using Codec = VLTResult (*)(const char*, const char*) noexcept;
  const auto path = write(_canon(VLTByteOrder::BigEndian).file);
  std::filesystem::create_directory(folder / "folder");
  // Opening a FIFO for reading blocks until a writer appears. A codec that opened it would hang,
  // hence the "no wait" check.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const Codec codec : {Codec{VLTEncodeCanonRawFileAtPath}, Codec{VLTDecodeCanonRawFileAtPath},
                            Codec{VLTEncodeNikonRawFileAtPath}, Codec{VLTDecodeNikonRawFileAtPath}}) {
    EXPECT_EQ(codec(nullptr, kPassword), kVLTResultInvalidPath);
    EXPECT_EQ(codec("", kPassword), kVLTResultInvalidPath);
    EXPECT_EQ(codec(path.c_str(), nullptr), kVLTResultNoPassword);
    EXPECT_EQ(codec(path.c_str(), ""), kVLTResultNoPassword);
    EXPECT_EQ(codec((folder / "missing").c_str(), kPassword), kVLTResultGenericError);
    EXPECT_EQ(codec((folder / "folder").c_str(), kPassword), kVLTResultGenericError);
    EXPECT_EQ(codec((folder / "fifo").c_str(), kPassword), kVLTResultGenericError) << "no wait";
  }
  // Read-only: the decoders open for writing too, as the encoders do.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  if (::access(path.c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_EQ(VLTDecodeCanonRawFileAtPath(path.c_str(), kPassword), kVLTResultGenericError);
    EXPECT_EQ(VLTDecodeNikonRawFileAtPath(path.c_str(), kPassword), kVLTResultGenericError);
  }
}

// Only the first four bytes matter: "MM" followed by big-endian 42, or "II" followed by
// little-endian 42. Trailing bytes, or none at all, are accepted. Decoding succeeds on every case,
// and neither direction changes the file.
TEST_F(VLTRawCodecTest, NikonEncoderChecksTheTiffHeaderOnly) {
  const std::pair<Bytes, VLTResult> cases[] = {
      {{'M', 'M', 0, 42, 0, 0, 0, 8, 1, 2, 3}, kVLTResultOK},
      {{'I', 'I', 42, 0}, kVLTResultOK},
      {{'I', 'I', 0, 42}, kVLTResultGenericError},  // magic in the wrong order
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, kVLTResultGenericError},  // a JPEG
      {{'M', 'M', 0}, kVLTResultGenericError},
      {{}, kVLTResultGenericError},
  };
  for (const auto& [bytes, expected] : cases) {
    const auto path = write(bytes, "photo.NEF");
    EXPECT_EQ(VLTEncodeNikonRawFileAtPath(path.c_str(), kPassword), expected) << VLTHex(bytes);
    EXPECT_EQ(VLTReadFileBytes(path), bytes);
    EXPECT_EQ(VLTDecodeNikonRawFileAtPath(path.c_str(), kPassword), kVLTResultOK);
    EXPECT_EQ(VLTReadFileBytes(path), bytes);
  }
}

// A missing file still succeeds and is not created. Only an empty or null path or password is
// rejected.
TEST_F(VLTRawCodecTest, GifCodecChecksArgumentsAndNeverOpensTheFile) {
  const auto missing = folder / "missing.gif";
  EXPECT_EQ(VLTEncodeGIFFileAtPath(missing.c_str(), kPassword), kVLTResultOK);
  EXPECT_EQ(VLTDecodeGIFFileAtPath(missing.c_str(), kPassword), kVLTResultOK);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(VLTEncodeGIFFileAtPath("", kPassword), kVLTResultInvalidPath);
  EXPECT_EQ(VLTDecodeGIFFileAtPath(nullptr, kPassword), kVLTResultInvalidPath);
  EXPECT_EQ(VLTEncodeGIFFileAtPath(missing.c_str(), ""), kVLTResultNoPassword);
  EXPECT_EQ(VLTDecodeGIFFileAtPath(missing.c_str(), nullptr), kVLTResultNoPassword);
}
