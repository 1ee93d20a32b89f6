/*
 * Reads IFD0's strip offset and byte-count arrays, checks that the strips can be written over
 * without touching what locates them, and copies their bytes out. VLTTiffReadStrips resolves each
 * array's position and reads both arrays widened to 32 bits, summing the counts. It rejects strips
 * that fall outside the file, or that overlap the header, IFD0, the out-of-line arrays, an
 * out-of-line excess or each other. VLTTiffAppendStripBytes joins the strips in array order and
 * relies on that check for its bounds.
 */
#include "VLTTiffStrips.h"

#include "VLTByteRanges.h"

#include <algorithm>

namespace {

bool _VLTIsStripArrayType(std::uint16_t type) noexcept {
  return type == kVLTTiffTypeShort || type == kVLTTiffTypeLong;
}

// SHORT elements are read at a 2-byte stride and widened; LONG at a 4-byte stride.
std::optional<std::uint32_t> _VLTReadElement(const VLTBinaryReader& reader,
                                             const VLTTiffStripArray& array, std::size_t index) {
  if (array.type == kVLTTiffTypeShort) {
    const auto value = reader.u16At(array.position + 2 * index);
    if (!value) return std::nullopt;
    return std::uint32_t{*value};
  }
  return reader.u32At(array.position + 4 * index);
}

std::optional<std::vector<std::uint32_t>> _VLTReadArray(const VLTBinaryReader& reader,
                                                        const VLTTiffStripArray& array,
                                                        std::uint32_t count) {
  const std::size_t width = VLTTiffTypeSize(array.type);
  // One bounds check covers the whole array, so each element read below cannot fail. The size is
  // computed in size_t so that count times width cannot wrap in 32 bits. For example, 3 SHORT
  // values at 100 need bytes 100 to 106.
  if (!VLTRangeFits(array.position, std::size_t{count} * width, reader.size())) return std::nullopt;
  std::vector<std::uint32_t> values(count);
  for (std::size_t index = 0; index < count; ++index) values[index] = *_VLTReadElement(reader, array, index);
  return values;
}

// Ranges a strip must not touch: what locates the strips and the excess of a grown payload.
std::vector<VLTByteRange> _VLTProtectedRanges(const VLTTiffIFD0Layout& layout,
                                           const VLTTiffEntry& offsetsEntry,
                                           const VLTTiffEntry& countsEntry,
                                           const VLTTiffStrips& strips) {
  // The header and all of IFD0, from its count to its end, are always protected.
  std::vector<VLTByteRange> ranges = {
      {0, kVLTTiffHeaderLength},
      {layout.ifd.position, layout.end() - layout.ifd.position},
  };
  // An array held in its value field is inside IFD0 already.
  if (offsetsEntry.isOutOfLine()) ranges.push_back({strips.offsetsArray.position, offsetsEntry.valueSize()});
  if (countsEntry.isOutOfLine()) ranges.push_back({strips.countsArray.position, countsEntry.valueSize()});
  // An inline excess lies inside IFD0 and is covered by that range already.
  if (layout.excess && layout.excess->outOfLine())
    ranges.push_back({layout.excess->position, layout.excess->length});
  return ranges;
}

bool _VLTStripsAreSafe(std::span<const std::uint8_t> bytes, const VLTTiffIFD0Layout& layout,
                       const VLTTiffStrips& strips) {
  auto ranges = _VLTProtectedRanges(layout, *layout.stripOffsets, *layout.stripByteCounts, strips);
  for (std::size_t index = 0; index < strips.offsets.size(); ++index) {
    // Each strip must lie inside the file before it joins the overlap test.
    if (!VLTRangeFits(strips.offsets[index], strips.counts[index], bytes.size())) return false;
    ranges.push_back({strips.offsets[index], strips.counts[index]});
  }
  // Strips are tested against the protected ranges and against each other in one pass.
  return !VLTByteRangesOverlap(std::move(ranges));
}

}  // namespace

bool VLTTiffStrips::contiguous() const noexcept {
  for (std::size_t index = 1; index < offsets.size(); ++index)
    if (std::uint64_t{offsets[index - 1]} + counts[index - 1] != offsets[index]) return false;
  return true;
}

VLTResult VLTTiffReadStrips(std::span<const std::uint8_t> bytes, const VLTTiffIFD0Layout& layout,
                            VLTTiffStrips& strips) {
  // Reset first, so an early return never leaves a previous file's strips.
  strips = {};
  // A file without either tag has no strips, which is not an error.
  if (!layout.stripOffsets || !layout.stripByteCounts) return kVLTResultOK;
  const auto& offsetsEntry = *layout.stripOffsets;
  const auto& countsEntry = *layout.stripByteCounts;
  // Arrays of different lengths cannot pair offsets with counts.
  if (offsetsEntry.count == 0 && countsEntry.count == 0) return kVLTResultOK;
  // Both arrays list the same strips; other widths than SHORT and LONG are not strip arrays.
  if (offsetsEntry.count != countsEntry.count || !_VLTIsStripArrayType(offsetsEntry.type) ||
      !_VLTIsStripArrayType(countsEntry.type))
    return kVLTResultGenericError;

  const VLTBinaryReader reader(bytes, layout.header.order);
  const auto offsetsPosition = VLTTiffValuePosition(reader, offsetsEntry);
  const auto countsPosition = VLTTiffValuePosition(reader, countsEntry);
  if (!offsetsPosition || !countsPosition) return kVLTResultGenericError;
  strips.offsetsArray = {*offsetsPosition, offsetsEntry.type};
  strips.countsArray = {*countsPosition, countsEntry.type};
  auto offsets = _VLTReadArray(reader, strips.offsetsArray, offsetsEntry.count);
  auto counts = _VLTReadArray(reader, strips.countsArray, countsEntry.count);
  if (!offsets || !counts) return kVLTResultGenericError;
  strips.offsets = std::move(*offsets);
  strips.counts = std::move(*counts);
  for (const auto count : strips.counts) strips.totalBytes += count;
  // A single strip at offset 0 is a placeholder, not image data.
  if (strips.offsets.size() == 1 && strips.offsets[0] == 0) strips.totalBytes = 0;
  if (strips.empty()) return kVLTResultOK;
  return _VLTStripsAreSafe(bytes, layout, strips) ? kVLTResultOK : kVLTResultGenericError;
}

void VLTTiffAppendStripBytes(std::span<const std::uint8_t> bytes, const VLTTiffStrips& strips,
                             VLTData& out) {
  // Reserving the sum avoids regrowing the output once per strip.
  out.reserve(out.size() + strips.totalBytes);
  for (std::size_t index = 0; index < strips.offsets.size(); ++index) {
    const auto strip = bytes.subspan(strips.offsets[index], strips.counts[index]);
    out.insert(out.end(), strip.begin(), strip.end());
  }
}
