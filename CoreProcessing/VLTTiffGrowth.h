// The structural change of a grown sealed TIFF. Growing appends the excess entry (tag 0xF3B9,
// type UNDEFINED, count X) as IFD0's last entry, moves everything after IFD0 by its 12 bytes,
// corrects the offsets pointing there and, when X is above 4, puts the excess bytes at the new
// end of the file. Shrinking undoes exactly that.
#pragma once

#include "VLTFilePatchList.h"
#include "VLTTiffIFD0Layout.h"
#include "VLTTiffShift.h"
#include "VLTTiffStrips.h"

#include <optional>

// The shift the strips of a growing file take, or nothing when the grown file could not be
// described (IFD0 full, or offsets past 32 bits). Adds the structural patches and sets
// `newSize`; the strip writes come after them.
std::optional<VLTTiffShift> VLTTiffAddGrowthPatches(std::span<const std::uint8_t> contents,
                                                    const VLTTiffIFD0Layout& layout,
                                                    const VLTTiffStrips& strips,
                                                    std::span<const std::uint8_t> excess,
                                                    VLTFilePatchList& patches,
                                                    std::uint64_t& newSize);

// The same for a grown sealed file (its layout holds the excess entry) going back to plain.
std::optional<VLTTiffShift> VLTTiffAddShrinkPatches(std::span<const std::uint8_t> contents,
                                                    const VLTTiffIFD0Layout& layout,
                                                    const VLTTiffStrips& strips,
                                                    VLTFilePatchList& patches,
                                                    std::uint64_t& newSize);
