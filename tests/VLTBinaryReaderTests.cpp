/*
 * Checks VLTBinaryReader's cursor reads in both byte orders and its refusal of reads, skips and
 * seeks beyond the buffer. It also covers sub-readers confined to a block and the free store and
 * load helpers. A failed read or seek leaves the position where it was.
 */
#include "VLTBinaryReader.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Distinct bytes make the byte order visible. Big-endian u16 gives 0x1234, and little-endian u32
// gives 0x78563412.
const std::vector<std::uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A};

TEST(VLTBinaryReaderTest, ReadsInEitherByteOrder) {
  VLTBinaryReader big(kBytes);
  EXPECT_EQ(big.readU16(), 0x1234);
  EXPECT_EQ(big.position(), 2u);
  VLTBinaryReader little(kBytes, VLTByteOrder::LittleEndian);
  EXPECT_EQ(little.readU32(), 0x78563412u);
  little.setByteOrder(VLTByteOrder::BigEndian);
  EXPECT_EQ(little.readU8(), 0x9A);
  EXPECT_TRUE(little.atEnd());
  // Reads four bytes at absolute offset 1 in big-endian order: 34 56 78 9A.
  EXPECT_EQ(big.u32At(1), 0x3456789Au);
}

TEST(VLTBinaryReaderTest, ReadsAndSeeksPastTheEndFailWithoutMoving) {
  VLTBinaryReader reader(kBytes);
  ASSERT_TRUE(reader.seek(3));
  // At position 3 only two bytes remain, so a four-byte read fails.
  EXPECT_FALSE(reader.readU32());
  EXPECT_EQ(reader.position(), 3u);
  EXPECT_FALSE(reader.readBytes(3));
  EXPECT_FALSE(reader.skip(3));
  EXPECT_FALSE(reader.seek(6));
  EXPECT_EQ(reader.position(), 3u);
  EXPECT_TRUE(reader.seek(5)) << "the end itself is a position";
  EXPECT_FALSE(reader.readU8());
  // A count of SIZE_MAX would wrap position plus count round to a small value. The reader must
  // refuse it rather than accept the wrapped sum.
  EXPECT_FALSE(reader.skip(SIZE_MAX)) << "no wrap-around";
  EXPECT_FALSE(reader.u16At(SIZE_MAX - 1));
  EXPECT_FALSE(reader.subReader(2, SIZE_MAX));
}

TEST(VLTBinaryReaderTest, SubReaderIsBoundedToItsBlock) {
  VLTBinaryReader reader(kBytes);
  // Covers bytes 1 and 2 only (0x34, 0x56). A further read past them fails even though the parent
  // holds more.
  auto block = reader.subReader(1, 2);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->readU16(), 0x3456);
  EXPECT_FALSE(block->readU8());
}

TEST(VLTBinaryReaderTest, StoresAreCheckedAndMirrorLoads) {
  std::vector<std::uint8_t> bytes(6, 0);
  EXPECT_TRUE(VLTStoreU32(bytes, 2, 0xA1B2C3D4, VLTByteOrder::LittleEndian));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_TRUE(VLTStoreU16(bytes, 0, 0xBEEF, VLTByteOrder::BigEndian));
  EXPECT_EQ(VLTLoadU16(bytes, 0, VLTByteOrder::BigEndian), 0xBEEF);
  // At offset 3 a four-byte store needs bytes 3 to 6, one past the six-byte buffer.
  EXPECT_FALSE(VLTStoreU32(bytes, 3, 1, VLTByteOrder::BigEndian));
  EXPECT_FALSE(VLTStoreU16(bytes, SIZE_MAX, 1, VLTByteOrder::BigEndian));
  EXPECT_EQ(bytes[5], 0xA1) << "a refused store writes nothing";
}

}  // namespace
