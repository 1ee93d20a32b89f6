/*
 * Tests how a payload is split into APP7 segments placed just before a JPEG cover's start of scan,
 * and how they are joined again. segmentsOf walks the inserted segments from the scan position of
 * kCover and checks each header. The tests check segment lengths, that the cover's own bytes on
 * both sides stay unchanged, that covers without a reachable scan are refused, and that cut or
 * malformed input never joins to more than the payload.
 */
#include "VLTThumbnailSegments.h"
#include "VLTBinaryReader.h"
#include "VLTTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A cover-shaped JPEG: SOI, an APP0 and a DQT segment, a start of scan with its data, EOI.
const Bytes kCover = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xDB, 0x00, 0x03, 0x01,
                      0xFF, 0xDA, 0x00, 0x03, 0x00, 0x11, 0x22, 0x33, 0xFF, 0xD9};
// In kCover, SOI (2 bytes), the APP0 segment (6) and the DQT segment (5) end at offset 13. The
// start of scan begins there, and that is where the inserted segments go.
constexpr std::size_t kScanAt = 13;

struct Segment {
  std::uint16_t length;
  std::uint32_t index, count;
};

std::vector<Segment> segmentsOf(const Bytes& sealed) {
  std::vector<Segment> segments;
  // Each segment holds the FFE7 marker, then a big-endian length that counts itself but not the
  // marker, then "VLTX", a version of 1, the index and the segment count. The next segment starts
  // 2 + length further on, and the walk stops at the first other marker, which is the scan.
  for (std::size_t at = kScanAt; VLTLoadU16(sealed, at, VLTByteOrder::BigEndian) == 0xFFE7;) {
    const auto length = *VLTLoadU16(sealed, at + 2, VLTByteOrder::BigEndian);
    EXPECT_EQ(Bytes(sealed.begin() + at + 4, sealed.begin() + at + 8), Bytes({'V', 'L', 'T', 'X'}));
    EXPECT_EQ(VLTLoadU32(sealed, at + 8, VLTByteOrder::BigEndian), 1u);
    segments.push_back({length, *VLTLoadU32(sealed, at + 12, VLTByteOrder::BigEndian),
                        *VLTLoadU32(sealed, at + 16, VLTByteOrder::BigEndian)});
    at += 2 + length;
  }
  return segments;
}

TEST(VLTThumbnailSegmentsTest, PayloadSizesGiveOneTwoOrThreeSegments) {
  struct Case { std::size_t payload; std::vector<std::uint16_t> lengths; };
  // The length is the chunk plus 18: 2 for the length field and 4 each for tag, version, index and
  // count. A chunk holds at most 65500 bytes, so 1000 gives 1018 and 131077 gives 65518, 65518 and
  // 95. A payload of exactly 65500 still gets a second segment that carries no payload bytes.
  const Case cases[] = {
      {1000, {1018}},
      {65500, {65518, 18}},
      {2 * 65500 + 77, {65518, 65518, 95}},
  };
  for (const auto& c : cases) {
    const Bytes payload = VLTRandomBytes(c.payload, 3);
    const auto sealed = VLTInsertThumbnailSegments(kCover, payload);
    ASSERT_TRUE(sealed);
    const auto segments = segmentsOf(*sealed);
    ASSERT_EQ(segments.size(), c.lengths.size()) << c.payload;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].length, c.lengths[i]);
      EXPECT_EQ(segments[i].index, i);
      EXPECT_EQ(segments[i].count, c.lengths.size());
    }
    // Header segments before, the scan after, both unchanged.
    EXPECT_TRUE(std::equal(kCover.begin(), kCover.begin() + kScanAt, sealed->begin()));
    // The scan part of the cover must be the last bytes of the sealed file.
    EXPECT_TRUE(std::equal(kCover.begin() + kScanAt, kCover.end(), sealed->end() - (kCover.size() - kScanAt)));
    EXPECT_EQ(VLTJoinThumbnailSegments(*sealed), payload);
  }
}

TEST(VLTThumbnailSegmentsTest, CoverWithoutStartOfScanIsRefused) {
  const Bytes cases[] = {
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xD9},
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01},        // length below 2
      {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 0x01},  // runs past the end
      {0xFF},
  };
  for (const auto& cover : cases) EXPECT_FALSE(VLTInsertThumbnailSegments(cover, Bytes(10, 1)));
}

TEST(VLTThumbnailSegmentsTest, JoiningDamagedSegmentsNeverReadsPastTheEnd) {
  const Bytes payload = VLTRandomBytes(300, 4);
  const Bytes sealed = *VLTInsertThumbnailSegments(kCover, payload);
  // Every truncation joins at most what is there.
  for (std::size_t cut = 0; cut <= sealed.size(); ++cut) {
    const auto joined = VLTJoinThumbnailSegments(std::span(sealed).first(cut));
    EXPECT_LE(joined.size(), payload.size());
  }
  // A segment too short for its header carries nothing; the walk goes on behind it.
  Bytes shortFirst(kCover.begin(), kCover.begin() + kScanAt);
  // Its length of 6 spans only the length field and the tag, so it ends right where the real
  // segments begin.
  const Bytes tiny = {0xFF, 0xE7, 0x00, 0x06, 'V', 'L', 'T', 'X'};
  shortFirst.insert(shortFirst.end(), tiny.begin(), tiny.end());
  shortFirst.insert(shortFirst.end(), sealed.begin() + kScanAt, sealed.end());
  EXPECT_EQ(VLTJoinThumbnailSegments(shortFirst), payload);
  // A cover without inserted segments joins to nothing.
  EXPECT_TRUE(VLTJoinThumbnailSegments(kCover).empty());
}

}  // namespace
