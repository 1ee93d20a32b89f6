#include "VLTTiffPayloadLocator.h"

std::span<const std::uint8_t> VLTTiffStripRun(std::span<const std::uint8_t> file, const VLTTiffStrips& strips,
                                              VLTData& copy) {
  if (strips.contiguous()) return file.subspan(strips.offsets.front(), strips.totalBytes);
  VLTTiffAppendStripBytes(file, strips, copy);
  return copy;
}

std::span<const std::uint8_t> VLTTiffJoinSealedPayload(std::span<const std::uint8_t> file,
                                                       const VLTTiffIFD0Layout& layout,
                                                       const VLTTiffStrips& strips, VLTData& copy) {
  const auto& excess = layout.excess;
  if (!excess) return VLTTiffStripRun(file, strips, copy);
  if (excess->outOfLine() && strips.contiguous() &&
      excess->position == strips.offsets.front() + strips.totalBytes)
    return file.subspan(strips.offsets.front(), strips.totalBytes + excess->length);
  VLTTiffAppendStripBytes(file, strips, copy);
  const auto excessBytes = file.subspan(excess->position, excess->length);
  copy.insert(copy.end(), excessBytes.begin(), excessBytes.end());
  return copy;
}
