/*
 * Reads IFD0 once and records what shrinking and shifting need: each out-of-line value's field
 * position, offset and size; the first StripOffsets and StripByteCounts entries; and the excess
 * entry. Every such offset is checked against the file's size here.
 */
#include "VLTTiffIFD0Layout.h"

#include "VLTCoreTiffProcessing.h"

namespace {

std::optional<VLTTiffExcess> _VLTReadExcess(const VLTBinaryReader& reader, const VLTTiffIFD& ifd,
                                            const VLTTiffEntry& entry) {
  // The encoder appends it as the last entry; anywhere else the shift could not be undone.
  if (&entry != &ifd.entries.back()) return std::nullopt;
  VLTTiffExcess excess{entry, entry.valueFieldPosition(), entry.count};
  // Four bytes or fewer of excess sit in the value field itself, and position stays at that field.
  if (!excess.outOfLine()) return excess;
  excess.position = *reader.u32At(entry.valueFieldPosition());
  // Out of line it lies at the very end, after everything the shift moved.
  if (excess.position < ifd.end() || excess.position + std::uint64_t{excess.length} != reader.size())
    return std::nullopt;
  return excess;
}

}  // namespace

std::optional<VLTTiffIFD0Layout> VLTTiffReadIFD0Layout(std::span<const std::uint8_t> bytes) {
  const auto header = VLTTiffReadHeader(bytes);
  // An IFD0 offset that falls inside the 8-byte header is refused.
  if (!header || header->ifd0Offset < kVLTTiffHeaderLength) return std::nullopt;
  const VLTBinaryReader reader(bytes, header->order);
  auto ifd = VLTTiffReadIFD(reader, header->ifd0Offset);
  if (!ifd) return std::nullopt;

  VLTTiffIFD0Layout layout{*header, std::move(*ifd), {}, {}, {}, {}};
  for (const auto& entry : layout.ifd.entries) {
    if (entry.tag == kVLTTiffTagPayloadExcess) {
      layout.excess = _VLTReadExcess(reader, layout.ifd, entry);
      if (!layout.excess) return std::nullopt;
      // The excess entry is not recorded among the out-of-line values, so its offset is never
      // shifted; shrinking drops its bytes instead.
      continue;
    }
    // Only the first of any repeated strip tags is kept.
    if (entry.tag == kVLTTiffTagStripOffsets && !layout.stripOffsets) layout.stripOffsets = entry;
    if (entry.tag == kVLTTiffTagStripByteCounts && !layout.stripByteCounts) layout.stripByteCounts = entry;
    if (!entry.isOutOfLine()) continue;
    const std::uint32_t offset = *reader.u32At(entry.valueFieldPosition());
    if (!VLTRangeFits(offset, entry.valueSize(), bytes.size())) return std::nullopt;
    layout.outOfLine.push_back({entry.tag, entry.valueFieldPosition(), offset, entry.valueSize()});
  }
  return layout;
}
