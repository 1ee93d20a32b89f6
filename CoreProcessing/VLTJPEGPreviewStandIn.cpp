#include "VLTJPEGPreviewStandIn.h"

#include "VLTBinaryReader.h"
#include "VLTGrayJPEG.h"
#include "VLTJPEGVocabulary.h"

#include <algorithm>

namespace {

// Used when the preview's own size cannot be read: a common thumbnail size.
constexpr std::uint16_t kDefaultWidth = 160;
constexpr std::uint16_t kDefaultHeight = 120;
// The largest value a 16-bit comment length field can hold; the static_assert below checks the
// longest comment against it.
constexpr std::size_t kLargestCommentLength = 0xFFFF;

// The preview's size, halved until its gray picture fits in `room`; nothing when not even one
// block fits.
std::optional<std::pair<std::uint16_t, std::uint16_t>> _VLTFittingSize(std::uint16_t width, std::uint16_t height,
                                                                       std::size_t room) noexcept {
  // Zero in either dimension means the size is unknown, and both sides are replaced.
  if (width == 0 || height == 0) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  // Each pass halves both sides, keeping each at least 1, until the frame fits: 160x120 becomes
  // 80x60, then 40x30. If both sides are 1 and the frame still does not fit, there is no picture.
  while (VLTGrayJPEGFrameLength(width, height) > room) {
    if (width == 1 && height == 1) return std::nullopt;
    width = static_cast<std::uint16_t>(std::max(1, width / 2));
    height = static_cast<std::uint16_t>(std::max(1, height / 2));
  }
  return std::pair{width, height};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> VLTMakePreviewStandIn(std::uint16_t index, std::size_t length,
                                                               std::uint32_t sealId, std::uint16_t width,
                                                               std::uint16_t height) {
  if (length < kVLTJPEGStandInMinimumLength || length > kVLTJPEGStandInMaximumLength) return std::nullopt;
  // The room left besides header and EOI, shared between the frame and the padding.
  const std::size_t room = length - kVLTJPEGStandInMinimumLength;
  std::vector<std::uint8_t> frame;
  // When nothing fits, frame stays empty and the whole room becomes padding.
  if (const auto size = _VLTFittingSize(width, height, room)) frame = VLTMakeGrayJPEGFrame(size->first, size->second);
  const std::size_t padding = room - frame.size();

  std::vector<std::uint8_t> standIn(length, 0);
  VLTStoreU16(standIn, 0, kVLTJPEGMarkerSOI, VLTByteOrder::BigEndian);
  VLTStoreU16(standIn, 2, kVLTJPEGMarkerCOM, VLTByteOrder::BigEndian);
  // Counts the length field itself, the 14 tag bytes and the padding, which is the header less SOI
  // and the COM marker. Example: length 100 with no frame gives room 78, padding 78 and a comment
  // length of 16 + 78 = 94, so the comment ends at 4 + 94 = 98, where the EOI goes.
  const std::size_t commentLength = kVLTJPEGStandInHeaderLength - 4 + padding;
  VLTStoreU16(standIn, 4, static_cast<std::uint16_t>(commentLength), VLTByteOrder::BigEndian);
  std::copy(kVLTJPEGStandInTag.begin(), kVLTJPEGStandInTag.end(), standIn.begin() + kVLTJPEGStandInTagOffset);
  // Index, length and sealId sit 4, 6 and 10 bytes past the tag, where VLTFindPreviewStandIns
  // reads them.
  VLTStoreU16(standIn, kVLTJPEGStandInTagOffset + 4, index, VLTByteOrder::BigEndian);
  VLTStoreU32(standIn, kVLTJPEGStandInTagOffset + 6, static_cast<std::uint32_t>(length), VLTByteOrder::BigEndian);
  VLTStoreU32(standIn, kVLTJPEGStandInTagOffset + 10, sealId, VLTByteOrder::BigEndian);
  // The padding stays zero; the picture follows the comment, the end of image closes it all.
  std::copy(frame.begin(), frame.end(), standIn.begin() + static_cast<std::ptrdiff_t>(kVLTJPEGStandInHeaderLength + padding));
  // The frame ends right before this EOI, because header + padding + frame equals length - 2.
  VLTStoreU16(standIn, length - 2, kVLTJPEGMarkerEOI, VLTByteOrder::BigEndian);
  static_assert(kVLTJPEGStandInMaximumLength - kVLTJPEGStandInMinimumLength + kVLTJPEGStandInHeaderLength - 4 <=
                kLargestCommentLength);
  return standIn;
}

std::vector<VLTPreviewStandIn> VLTFindPreviewStandIns(std::span<const std::uint8_t> file, std::size_t end,
                                                      std::uint32_t sealId) {
  std::vector<VLTPreviewStandIn> found;
  // An end past the file is clipped to the file's size.
  end = std::min(end, file.size());
  const auto area = file.first(end);
  std::size_t from = 0;
  while (true) {
    const auto at = std::search(area.begin() + static_cast<std::ptrdiff_t>(from), area.end(),
                                kVLTJPEGStandInTag.begin(), kVLTJPEGStandInTag.end());
    if (at == area.end()) break;
    const std::size_t tag = static_cast<std::size_t>(at - area.begin());
    // The next search starts one byte on, so hits that overlap are still seen.
    from = tag + 1;
    // A tag this close to the start has no room for SOI, the COM marker and the comment length
    // before it.
    if (tag < kVLTJPEGStandInTagOffset) continue;
    const std::size_t start = tag - kVLTJPEGStandInTagOffset;
    const auto soi = VLTLoadU16(area, start, VLTByteOrder::BigEndian);
    const auto com = VLTLoadU16(area, start + 2, VLTByteOrder::BigEndian);
    const auto index = VLTLoadU16(area, tag + 4, VLTByteOrder::BigEndian);
    const auto length = VLTLoadU32(area, tag + 6, VLTByteOrder::BigEndian);
    const auto id = VLTLoadU32(area, tag + 10, VLTByteOrder::BigEndian);
    if (soi != kVLTJPEGMarkerSOI || com != kVLTJPEGMarkerCOM || !index || !length || id != sealId ||
        *length < kVLTJPEGStandInMinimumLength || !VLTRangeFits(start, *length, end))
      continue;
    if (!found.empty() && found.back().offset + found.back().length > start) continue;
    found.push_back({*index, start, *length});
  }
  return found;
}
