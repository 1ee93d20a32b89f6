// Small RGB TIFF files laid out by hand for the codec tests: strips, strip arrays and
// out-of-line values (BitsPerSample, XResolution, YResolution) placed before or after IFD0.
#pragma once

#include "VLTBinaryReader.h"

#include <cstdint>
#include <vector>

using VLTBytes = std::vector<std::uint8_t>;

enum class VLTTiffPlace : std::uint8_t { BeforeIFD0, AfterIFD0 };

struct VLTTiffFixture {
  VLTByteOrder order = VLTByteOrder::BigEndian;
  std::uint32_t width = 27;
  std::uint32_t rowsPerStrip = 25;
  std::uint32_t stripCount = 1;
  VLTTiffPlace strips = VLTTiffPlace::BeforeIFD0;  // after IFD0 they start exactly at its end
  VLTTiffPlace arrays = VLTTiffPlace::BeforeIFD0;
  VLTTiffPlace values = VLTTiffPlace::BeforeIFD0;
  bool gapsBetweenStrips = false;  // a spare byte after each strip
  std::uint16_t stripArrayType = 4;  // LONG, or 3 for SHORT
};

inline std::size_t VLTTiffStripLength(const VLTTiffFixture& fixture) {
  return std::size_t{fixture.width} * 3 * fixture.rowsPerStrip;
}

// The file with `pixels` (stripCount * VLTTiffStripLength bytes) cut into its strips.
VLTBytes VLTMakeTiff(const VLTTiffFixture& fixture, const VLTBytes& pixels);
