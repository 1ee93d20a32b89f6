/*
 * Builds a baseline RGB TIFF by hand. The strips, the two strip arrays and the block of
 * out-of-line values are each placed before or after IFD0 as the fixture asks. Positions are
 * assigned first, then the bytes are filled in, and then twelve IFD entries are written that point
 * at those positions, with small strip arrays packed into the entries themselves.
 */
#include "VLTTiffFixtures.h"

#include <algorithm>
#include <stdexcept>

namespace {

struct _Block {
  VLTTiffPlace place;
  std::size_t size;
  std::size_t position = 0;
};

struct _Entry {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::uint32_t value;  // inline value, or the offset of an out-of-line one
};

}  // namespace

VLTBytes VLTMakeTiff(const VLTTiffFixture& f, const VLTBytes& pixels) {
  const std::size_t stripLength = VLTTiffStripLength(f);
  if (pixels.size() != stripLength * f.stripCount) throw std::invalid_argument("pixel count");
  // The element size comes from the array type: 2 bytes for SHORT and 4 for LONG. An entry holds 4
  // bytes inline, so two SHORT strips fit there but two LONG strips go out of line.
  const std::size_t width = f.stripArrayType == 3 ? 2 : 4;
  const bool arraysOutOfLine = f.stripCount * width > 4;
  const std::size_t stride = stripLength + (f.gapsBetweenStrips ? 1 : 0);

  // Blocks in file order within each place: strips, the two arrays, the values.
  _Block strips{f.strips, stride * f.stripCount};
  _Block offsets{f.arrays, arraysOutOfLine ? f.stripCount * width : 0};
  _Block counts{f.arrays, arraysOutOfLine ? f.stripCount * width : 0};
  // The block holds three SHORT BitsPerSample values followed by two RATIONALs of 8 bytes each.
  _Block values{f.values, 6 + 8 + 8};
  _Block* blocks[] = {&strips, &offsets, &counts, &values};
  constexpr std::size_t kEntries = 12;
  // Placement starts after the 8-byte header. With the defaults, the 2025-byte strip goes at 8,
  // the inline arrays take no space, the values go at 2033 and IFD0 at 2055. IFD0 takes 2 + 12*12
  // + 4 = 150 bytes, so the file is 2205 bytes long.
  std::size_t position = 8;
  for (auto* block : blocks)
    if (block->place == VLTTiffPlace::BeforeIFD0) block->position = position, position += block->size;
  const std::size_t ifd = position;
  position += 2 + kEntries * 12 + 4;
  for (auto* block : blocks)
    if (block->place == VLTTiffPlace::AfterIFD0) block->position = position, position += block->size;

  VLTBytes file(position, 0);
  const auto order = f.order;
  // "MM" or "II", followed by the magic number 42 and the offset of IFD0.
  file[0] = file[1] = order == VLTByteOrder::BigEndian ? 'M' : 'I';
  VLTStoreU16(file, 2, 42, order);
  VLTStoreU32(file, 4, static_cast<std::uint32_t>(ifd), order);

  const auto storeElement = [&](std::size_t at, std::uint32_t value) {
    if (width == 2) VLTStoreU16(file, at, static_cast<std::uint16_t>(value), order);
    else VLTStoreU32(file, at, value, order);
  };
  VLTBytes inlineOffsets(4, 0), inlineCounts(4, 0);
  for (std::size_t k = 0; k < f.stripCount; ++k) {
    const std::size_t stripAt = strips.position + k * stride;
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(k * stripLength), stripLength, file.begin() + static_cast<std::ptrdiff_t>(stripAt));
    if (arraysOutOfLine) {
      storeElement(offsets.position + k * width, static_cast<std::uint32_t>(stripAt));
      storeElement(counts.position + k * width, static_cast<std::uint32_t>(stripLength));
    } else {
      // Inline SHORT arrays hold up to two elements side by side. An inline LONG array holds only
      // the single strip, at offset 0.
      if (width == 2) {
        VLTStoreU16(inlineOffsets, k * 2, static_cast<std::uint16_t>(stripAt), order);
        VLTStoreU16(inlineCounts, k * 2, static_cast<std::uint16_t>(stripLength), order);
      } else {
        VLTStoreU32(inlineOffsets, 0, static_cast<std::uint32_t>(stripAt), order);
        VLTStoreU32(inlineCounts, 0, static_cast<std::uint32_t>(stripLength), order);
      }
    }
  }
  for (int sample = 0; sample < 3; ++sample) VLTStoreU16(file, values.position + 2 * sample, 8, order);
  for (std::size_t rational = 0; rational < 2; ++rational) {
    // XResolution is stored as 72/1 and YResolution as 73/1.
    VLTStoreU32(file, values.position + 6 + 8 * rational, 72 + static_cast<std::uint32_t>(rational), order);
    VLTStoreU32(file, values.position + 10 + 8 * rational, 1, order);
  }

  const auto n = f.stripCount;
  const auto valueAt = [&](std::size_t at) { return static_cast<std::uint32_t>(at); };
  // Entries are in ascending tag order: uncompressed (259 = 1), RGB photometric (262 = 2), three
  // samples per pixel and inch units (296 = 2). ImageLength is the full height across all strips.
  const _Entry entries[kEntries] = {
      {256, 4, 1, f.width},
      {257, 4, 1, f.rowsPerStrip * n},
      {258, 3, 3, valueAt(values.position)},
      {259, 3, 1, 1},
      {262, 3, 1, 2},
      {273, f.stripArrayType, n, valueAt(offsets.position)},
      {277, 3, 1, 3},
      {278, 4, 1, f.rowsPerStrip},
      {279, f.stripArrayType, n, valueAt(counts.position)},
      {282, 5, 1, valueAt(values.position + 6)},
      {283, 5, 1, valueAt(values.position + 14)},
      {296, 3, 1, 2},
  };
  VLTStoreU16(file, ifd, kEntries, order);
  for (std::size_t index = 0; index < kEntries; ++index) {
    const auto& entry = entries[index];
    const std::size_t at = ifd + 2 + index * 12;
    VLTStoreU16(file, at, entry.tag, order);
    VLTStoreU16(file, at + 2, entry.type, order);
    VLTStoreU32(file, at + 4, entry.count, order);
    const bool stripArray = entry.tag == 273 || entry.tag == 279;
    if (stripArray && !arraysOutOfLine) {
      const auto& field = entry.tag == 273 ? inlineOffsets : inlineCounts;
      std::copy(field.begin(), field.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    } else if (entry.type == 3 && entry.count == 1) {
      VLTStoreU16(file, at + 8, static_cast<std::uint16_t>(entry.value), order);
    } else {
      VLTStoreU32(file, at + 8, entry.value, order);
    }
  }
  // A next-IFD offset of 0 makes IFD0 the only directory.
  VLTStoreU32(file, ifd + 2 + kEntries * 12, 0, order);
  return file;
}
