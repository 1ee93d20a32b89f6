// The structural change of a grown sealed TIFF of the first form. Growing appended the excess
// entry (tag 0xF3B9, type UNDEFINED, count X) as IFD0's last entry, moved everything after IFD0
// by its 12 bytes, corrected the offsets pointing there and, when X was above 4, put the excess
// bytes at the new end of the file. Shrinking undoes exactly that; nothing grows this way any
// more (VLTTiffSealedIFD0.h).
#pragma once

#include "VLTFilePatchList.h"
#include "VLTTiffIFD0Layout.h"
#include "VLTTiffShift.h"
#include "VLTTiffStrips.h"

#include <optional>

// The shift the strips of a grown sealed file of the first form (its layout holds the excess
// entry) take going back to plain, or nothing when it cannot be described. Adds the structural
// patches and sets `newSize`; the strip writes come after them.
std::optional<VLTTiffShift> VLTTiffAddShrinkPatches(std::span<const std::uint8_t> contents,
                                                    const VLTTiffIFD0Layout& layout,
                                                    const VLTTiffStrips& strips,
                                                    VLTFilePatchList& patches,
                                                    std::uint64_t& newSize);
