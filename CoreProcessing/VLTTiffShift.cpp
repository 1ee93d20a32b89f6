/*
 * Turns a VLTTiffShift into patches. VLTTiffAddShiftedOffsets rewrites IFD0's out-of-line
 * value-field offsets and the strip offsets array, re-encoding each in its field's width. It
 * returns false when a moved offset overflows that field. VLTTiffAddStripWrites places payload
 * data at the strips' shifted positions.
 */
#include "VLTTiffShift.h"

namespace {

VLTData _VLTEncodeU32(std::uint32_t value, VLTByteOrder order) {
  VLTData field(4);
  VLTStoreU32(field, 0, value, order);
  return field;
}

std::optional<VLTData> _VLTShiftedStripOffsets(const VLTTiffStrips& strips,
                                               const VLTTiffShift& shift, VLTByteOrder order) {
  // Strip arrays are only SHORT or LONG, so any width other than 2 is LONG's 4.
  const std::size_t width = VLTTiffTypeSize(strips.offsetsArray.type);
  const std::uint64_t largest = width == 2 ? 0xFFFF : 0xFFFFFFFF;
  VLTData array(strips.offsets.size() * width);
  for (std::size_t index = 0; index < strips.offsets.size(); ++index) {
    const std::uint64_t moved = shift.map(strips.offsets[index]);
    if (moved > largest) return std::nullopt;
    if (width == 2) VLTStoreU16(array, index * 2, static_cast<std::uint16_t>(moved), order);
    else VLTStoreU32(array, index * 4, static_cast<std::uint32_t>(moved), order);
  }
  return array;
}

}  // namespace

bool VLTTiffAddShiftedOffsets(const VLTTiffIFD0Layout& layout, const VLTTiffStrips& strips,
                              const VLTTiffShift& shift, VLTFilePatchList& patches) {
  const auto order = layout.header.order;
  for (const auto& record : layout.outOfLine) {
    // Only offsets the shift actually moved are patched; those below `from` are left as they are.
    const std::uint64_t moved = shift.map(record.offset);
    if (moved > 0xFFFFFFFF) return false;
    if (moved != record.offset)
      patches.addOwned(record.valueFieldPosition, _VLTEncodeU32(static_cast<std::uint32_t>(moved), order));
  }
  auto offsets = _VLTShiftedStripOffsets(strips, shift, order);
  if (!offsets) return false;
  // The array itself may lie past `from`, so it is written at its shifted place, rewritten whole.
  patches.addOwned(shift.map(strips.offsetsArray.position), std::move(*offsets));
  return true;
}

void VLTTiffAddStripWrites(const VLTTiffStrips& strips, std::span<const std::uint8_t> data,
                           const VLTTiffShift& shift, VLTFilePatchList& patches) {
  // Contiguous strips take the data in one write at the first strip's shifted offset.
  if (strips.contiguous()) {
    patches.add(shift.map(strips.offsets.front()), data);
    return;
  }
  std::size_t done = 0;
  for (std::size_t index = 0; index < strips.offsets.size(); ++index) {
    const std::size_t count = strips.counts[index];
    // Empty strips consume no data. For example, counts 100, 0, 50 take data [0,100), nothing,
    // then [100,150).
    if (count == 0) continue;
    patches.add(shift.map(strips.offsets[index]), data.subspan(done, count));
    done += count;
  }
}
