// The strips of a TIFF file's first image, read from IFD0's StripOffsets and StripByteCounts by
// their declared width (SHORT or LONG), and checked: every strip inside the file, none
// overlapping another, the header, IFD0, the two strip arrays or a grown payload's excess, so
// that writing a payload across the strips can never damage what locates them.
#pragma once

#include "VLTCoreMainProcessing.h"
#include "VLTTiffIFD0Layout.h"
#include "VLTTypes.h"

#include <span>
#include <vector>

// Where one of the two strip arrays lies: in the entry's value field, or out of line.
struct VLTTiffStripArray {
  std::size_t position = 0;
  std::uint16_t type = 0;
};

struct VLTTiffStrips {
  VLTTiffStripArray offsetsArray;
  VLTTiffStripArray countsArray;
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> counts;
  std::uint64_t totalBytes = 0;

  bool empty() const noexcept { return totalBytes == 0; }
  // True when the strips lie back to back in strip order, so their bytes are one run.
  bool contiguous() const noexcept;
};

// kVLTResultOK with `strips` filled (empty when IFD0 has no strip entries or no strip bytes),
// or 2348 for strip entries that are malformed or unsafe to write across.
VLTResult VLTTiffReadStrips(std::span<const std::uint8_t> bytes, const VLTTiffIFD0Layout& layout,
                            VLTTiffStrips& strips);

// The strips' bytes in strip order, appended to `out`.
void VLTTiffAppendStripBytes(std::span<const std::uint8_t> bytes, const VLTTiffStrips& strips,
                             VLTData& out);
