// Where a TIFF file keeps its sealed payload, for the codec and for anyone who inspects a file.
// Two forms exist, told apart by the payload's version:
//  - first image strips (version 1, the first form): the strips of IFD0 joined, followed, when
//    the payload grew, by the excess bytes of an entry (tag 0xF3B9) added at the end of IFD0,
//    for which everything after IFD0 moved by 12 bytes (VLTTiffGrowth.h);
//  - image blocks (version 2): every block of image data of every IFD (VLTTiffImageBlocks.h)
//    joined, followed, when the payload grew, by the excess bytes of a relocated IFD0
//    (VLTTiffSealedIFD0.h).
// BigTIFF files are neither and are not sealed.
#pragma once

#include "VLTCoreMainProcessing.h"
#include "VLTTiffIFD0Layout.h"
#include "VLTTiffImageBlocks.h"
#include "VLTTiffSealedIFD0.h"
#include "VLTTiffStrips.h"
#include "VLTTypes.h"

#include <cstdint>
#include <optional>
#include <span>

enum class VLTTiffSealedForm : std::uint8_t { Clear, FirstImageStrips, ImageBlocks };

struct VLTTiffPayloadLocation {
  // Set when the file cannot be worked on: 2347 BigTIFF, 2348 not a TIFF or malformed, 2352 a
  // sealed file whose added entries are damaged.
  VLTResult failure = kVLTResultOK;
  VLTTiffSealedForm form = VLTTiffSealedForm::Clear;
  VLTTiffHeader header;
  std::optional<VLTTiffIFD> ifd0;
  // The first form: IFD0 and its strips.
  std::optional<VLTTiffIFD0Layout> layout;
  VLTTiffStrips strips;
  // The second form, and a clear file: every image block, and the growth entries if any.
  VLTTiffImageBlocks blocks;
  std::optional<VLTTiffSealedGrowth> growth;
  bool growthRewritten = false;  // another program rewrote the grown file: restore in its layout
  // The sealed payload; for a clear file, the image blocks' bytes.
  VLTData joined;
};

VLTTiffPayloadLocation VLTTiffLocatePayload(std::span<const std::uint8_t> file);
