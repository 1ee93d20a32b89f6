// Moving the bytes that follow IFD0 by the 12 bytes of the excess entry, and correcting the
// offsets that point at them: the value fields of IFD0's out-of-line entries and the strip
// offsets. Nothing else is corrected (the next-IFD offset, pointers held inside a value field),
// so decoding can undo exactly what encoding did.
#pragma once

#include "VLTFilePatchList.h"
#include "VLTTiffIFD0Layout.h"
#include "VLTTiffStrips.h"

// Offsets at or beyond `from` move by `delta`; offsets below stay.
struct VLTTiffShift {
  std::uint64_t from = 0;
  std::int64_t delta = 0;

  std::uint64_t map(std::uint64_t offset) const noexcept {
    return offset >= from ? offset + static_cast<std::uint64_t>(delta) : offset;
  }
};

// Adds the corrected offsets: each out-of-line entry's value field, and the strip offsets array
// written at its own place after the shift. False when a corrected offset no longer fits its
// field (a SHORT strip offset past 65535).
bool VLTTiffAddShiftedOffsets(const VLTTiffIFD0Layout& layout, const VLTTiffStrips& strips,
                              const VLTTiffShift& shift, VLTFilePatchList& patches);

// Adds the writes of `data` across the strips in strip order, each strip at its place after the
// shift. `data` holds exactly the strips' bytes and must outlive the patches.
void VLTTiffAddStripWrites(const VLTTiffStrips& strips, std::span<const std::uint8_t> data,
                           const VLTTiffShift& shift, VLTFilePatchList& patches);
