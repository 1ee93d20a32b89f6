// Where a TIFF file keeps its sealed payload, for the codec and for anyone who inspects a file:
// the strips of IFD0 in strip order, followed, for a grown payload, by the excess bytes of the
// added IFD0 entry.
#pragma once

#include "VLTCoreMainProcessing.h"
#include "VLTTiffIFD0Layout.h"
#include "VLTTiffStrips.h"

#include <cstdint>
#include <span>

// The strips' bytes as one run: a view into the file when they lie back to back, else `copy`.
std::span<const std::uint8_t> VLTTiffStripRun(std::span<const std::uint8_t> file, const VLTTiffStrips& strips,
                                              VLTData& copy);

// The sealed payload as the strips and the excess entry hold it: a view into the file when the
// excess follows the strips directly (strips at the end of the file), else `copy`.
std::span<const std::uint8_t> VLTTiffJoinSealedPayload(std::span<const std::uint8_t> file,
                                                       const VLTTiffIFD0Layout& layout,
                                                       const VLTTiffStrips& strips, VLTData& copy);
