// How a sealed TIFF keeps the part of its payload that does not fit in the image blocks, without
// moving a byte of the file: a copy of IFD0 with three private entries is appended to the file,
// the excess bytes after it, and the header points at the copy. The original IFD0 stays where it
// was, unreferenced; restoring points the header back at it and cuts the appended bytes off,
// unless another program has rewritten the file since: then the current IFD0 loses the three
// entries and the file keeps its new layout.
#pragma once

#include "VLTCoreMainProcessing.h"
#include "VLTTiffVocabulary.h"

#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::uint16_t kVLTTiffTagSealedExcess = 0xF3BA;   // UNDEFINED: the excess bytes
inline constexpr std::uint16_t kVLTTiffTagOriginalIFD0 = 0xF3BB;   // LONG: IFD0's offset before sealing
inline constexpr std::uint16_t kVLTTiffTagOriginalLength = 0xF3BC; // LONG: the file's length before sealing

// The bytes to append to `file`: a zero byte when its length is odd (an IFD starts on a word
// boundary), the copy of `ifd0` with the three entries in tag order, then the excess when it is
// longer than 4 bytes. Nothing when the grown file would pass 4 GiB or IFD0 is full.
std::optional<VLTData> VLTTiffMakeSealedIFD0(std::span<const std::uint8_t> file, const VLTTiffHeader& header,
                                             const VLTTiffIFD& ifd0, std::span<const std::uint8_t> excess);

struct VLTTiffSealedGrowth {
  std::uint32_t originalIFD0 = 0;
  std::uint32_t originalLength = 0;
  std::size_t excessPosition = 0;
  std::uint32_t excessLength = 0;
};

// Rewritten: the entries are whole, but another program rewrote the file (`ifd0` is no longer
// the copy of the original IFD0 that sealing made, or the appended part moved). The original
// IFD0 is then of no use; the current one, without the three entries, serves instead.
enum class VLTTiffGrowthStatus : std::uint8_t { None, Found, Rewritten, Damaged };

// Reads the three entries of `ifd0`. Damaged when some are missing, of the wrong type, or the
// excess does not lie inside the file.
VLTTiffGrowthStatus VLTTiffReadSealedGrowth(std::span<const std::uint8_t> file, VLTByteOrder order,
                                            const VLTTiffIFD& ifd0, VLTTiffSealedGrowth& growth) noexcept;

// `ifd0` without the three entries, as bytes of its own length to write at its position: the
// count lowered, the other entries and the next-IFD offset as they are, zeros after them.
VLTData VLTTiffIFD0WithoutSealedEntries(std::span<const std::uint8_t> file, VLTByteOrder order,
                                        const VLTTiffIFD& ifd0);
