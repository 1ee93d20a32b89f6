#include "VLTTiffGrowth.h"

#include "VLTCoreTiffProcessing.h"

#include <algorithm>

namespace {

VLTData _VLTEncodeU16(std::uint16_t value, VLTByteOrder order) {
  VLTData field(2);
  VLTStoreU16(field, 0, value, order);
  return field;
}

// The excess entry followed by IFD0's next-IFD offset, to be written at E - 4.
VLTData _VLTExcessEntryAndNextIFD(std::span<const std::uint8_t> excess, std::uint32_t excessOffset,
                                  std::uint32_t nextIFDOffset, VLTByteOrder order) {
  VLTData bytes(kVLTTiffEntryLength + 4);
  VLTStoreU16(bytes, 0, kVLTTiffTagPayloadExcess, order);
  VLTStoreU16(bytes, 2, kVLTTiffTypeUndefined, order);
  VLTStoreU32(bytes, 4, static_cast<std::uint32_t>(excess.size()), order);
  if (excess.size() <= kVLTTiffValueFieldLength) std::copy(excess.begin(), excess.end(), bytes.begin() + 8);
  else VLTStoreU32(bytes, 8, excessOffset, order);
  VLTStoreU32(bytes, kVLTTiffEntryLength, nextIFDOffset, order);
  return bytes;
}

}  // namespace

std::optional<VLTTiffShift> VLTTiffAddGrowthPatches(std::span<const std::uint8_t> contents,
                                                    const VLTTiffIFD0Layout& layout,
                                                    const VLTTiffStrips& strips,
                                                    std::span<const std::uint8_t> excess,
                                                    VLTFilePatchList& patches,
                                                    std::uint64_t& newSize) {
  const std::size_t end = layout.end();
  const std::uint64_t size = contents.size();
  const bool excessOutOfLine = excess.size() > kVLTTiffValueFieldLength;
  newSize = size + kVLTTiffEntryLength + (excessOutOfLine ? excess.size() : 0);
  if (layout.ifd.entries.size() >= 0xFFFF || newSize > 0xFFFFFFFF) return std::nullopt;

  const VLTTiffShift shift{end, static_cast<std::int64_t>(kVLTTiffEntryLength)};
  const auto order = layout.header.order;
  // The moved bytes go first: the corrections and strip writes below land on top of them.
  patches.add(end + kVLTTiffEntryLength, contents.subspan(end));
  patches.addOwned(layout.ifd.position,
                   _VLTEncodeU16(static_cast<std::uint16_t>(layout.ifd.entries.size() + 1), order));
  patches.addOwned(end - 4, _VLTExcessEntryAndNextIFD(excess, static_cast<std::uint32_t>(size + kVLTTiffEntryLength),
                                                      layout.ifd.nextIFDOffset, order));
  if (!VLTTiffAddShiftedOffsets(layout, strips, shift, patches)) return std::nullopt;
  if (excessOutOfLine) patches.add(size + kVLTTiffEntryLength, excess);
  return shift;
}

std::optional<VLTTiffShift> VLTTiffAddShrinkPatches(std::span<const std::uint8_t> contents,
                                                    const VLTTiffIFD0Layout& layout,
                                                    const VLTTiffStrips& strips,
                                                    VLTFilePatchList& patches,
                                                    std::uint64_t& newSize) {
  const auto& excess = *layout.excess;
  const std::size_t end = layout.end();
  const std::size_t movedEnd = excess.outOfLine() ? excess.position : contents.size();
  newSize = movedEnd - kVLTTiffEntryLength;

  const VLTTiffShift shift{end, -static_cast<std::int64_t>(kVLTTiffEntryLength)};
  const auto order = layout.header.order;
  VLTData nextIFD(4);
  VLTStoreU32(nextIFD, 0, layout.ifd.nextIFDOffset, order);
  patches.add(end - kVLTTiffEntryLength, contents.subspan(end, movedEnd - end));
  patches.addOwned(layout.ifd.position,
                   _VLTEncodeU16(static_cast<std::uint16_t>(layout.ifd.entries.size() - 1), order));
  patches.addOwned(excess.entry.position, std::move(nextIFD));
  if (!VLTTiffAddShiftedOffsets(layout, strips, shift, patches)) return std::nullopt;
  return shift;
}
