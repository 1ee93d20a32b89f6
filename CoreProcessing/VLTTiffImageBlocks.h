// Every block of image data in a classic TIFF file: the strips or tiles of every IFD in the
// chain from IFD0 and of their SubIFDs, and any JPEG thumbnail an IFD points to, in one fixed
// order (each IFD's own blocks, then its SubIFDs depth first, then the next IFD). The walk
// checks that the blocks lie inside the file and that none overlaps another or the structures
// that locate them (header, IFDs, values stored out of line), so that a payload written across
// them can never damage the way back to them.
#pragma once

#include "VLTCoreMainProcessing.h"
#include "VLTFilePatchList.h"
#include "VLTTiffVocabulary.h"

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint16_t kVLTTiffTagTileOffsets = 324;
inline constexpr std::uint16_t kVLTTiffTagTileByteCounts = 325;
inline constexpr std::uint16_t kVLTTiffTagSubIFDs = 330;
inline constexpr std::uint16_t kVLTTiffTagJPEGOffset = 513;
inline constexpr std::uint16_t kVLTTiffTagJPEGLength = 514;
inline constexpr std::uint16_t kVLTTiffTagExifIFD = 34665;
inline constexpr std::uint16_t kVLTTiffTagGPSIFD = 34853;
inline constexpr std::uint16_t kVLTTiffTagInteroperabilityIFD = 40965;
inline constexpr std::uint16_t kVLTTiffTypeIFD = 13;  // an offset to an IFD, 4 bytes
inline constexpr std::uint16_t kVLTTiffMagicBig = 43;  // BigTIFF: 64-bit offsets

struct VLTTiffBlock {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

enum class VLTTiffBlockWalk : std::uint8_t {
  Found,
  // An IFD, an array or a block past the end of the file, or blocks that overlap each other or
  // a structure: such a file cannot be sealed whole, nor restored.
  Malformed,
};

struct VLTTiffImageBlocks {
  VLTTiffBlockWalk status = VLTTiffBlockWalk::Malformed;
  std::vector<VLTTiffBlock> blocks;  // in walk order, none empty
  std::uint64_t totalBytes = 0;
  std::size_t ifdCount = 0;          // image IFDs walked (chain and SubIFDs)
};

// Walks from the IFD at `ifd0Offset` (which may differ from the header's).
VLTTiffImageBlocks VLTTiffReadImageBlocks(std::span<const std::uint8_t> file, VLTByteOrder order,
                                          std::uint32_t ifd0Offset);

// The blocks' bytes in walk order, appended to `out`.
void VLTTiffAppendBlockBytes(std::span<const std::uint8_t> file, const VLTTiffImageBlocks& blocks, VLTData& out);

// Writes `data` (exactly the blocks' total length) across the blocks in walk order.
void VLTTiffAddBlockWrites(const VLTTiffImageBlocks& blocks, std::span<const std::uint8_t> data,
                           VLTFilePatchList& patches);

// True when the file's header announces BigTIFF (which this codec does not seal).
bool VLTTiffIsBigTiff(std::span<const std::uint8_t> file) noexcept;
