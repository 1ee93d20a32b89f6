/*
 * Builds the patches that undo a grown file's extra IFD0 entry. The bytes from IFD0's end up to
 * the excess data, or up to the file's end, move back 12 bytes. The entry count drops by one, and
 * the excess entry's slot takes the next-IFD offset. Every offset that points past IFD0 then
 * shifts by −12.
 */
#include "VLTTiffGrowth.h"

#include "VLTCoreTiffProcessing.h"

#include <algorithm>

namespace {

VLTData _VLTEncodeU16(std::uint16_t value, VLTByteOrder order) {
  VLTData field(2);
  VLTStoreU16(field, 0, value, order);
  return field;
}

}  // namespace

std::optional<VLTTiffShift> VLTTiffAddShrinkPatches(std::span<const std::uint8_t> contents,
                                                    const VLTTiffIFD0Layout& layout,
                                                    const VLTTiffStrips& strips,
                                                    VLTFilePatchList& patches,
                                                    std::uint64_t& newSize) {
  const auto& excess = *layout.excess;
  const std::size_t end = layout.end();
  // Excess stored out of line ends the file and is dropped by stopping the move at its start: a
  // file of 1000 bytes with its excess at 900 gets a newSize of 888.
  const std::size_t movedEnd = excess.outOfLine() ? excess.position : contents.size();
  newSize = movedEnd - kVLTTiffEntryLength;

  const VLTTiffShift shift{end, -static_cast<std::int64_t>(kVLTTiffEntryLength)};
  const auto order = layout.header.order;
  VLTData nextIFD(4);
  VLTStoreU32(nextIFD, 0, layout.ifd.nextIFDOffset, order);
  patches.add(end - kVLTTiffEntryLength, contents.subspan(end, movedEnd - end));
  patches.addOwned(layout.ifd.position,
                   _VLTEncodeU16(static_cast<std::uint16_t>(layout.ifd.entries.size() - 1), order));
  // Because the excess entry is the last one, its slot is exactly where the next-IFD offset
  // belongs once the IFD is one entry shorter.
  patches.addOwned(excess.entry.position, std::move(nextIFD));
  if (!VLTTiffAddShiftedOffsets(layout, strips, shift, patches)) return std::nullopt;
  return shift;
}
