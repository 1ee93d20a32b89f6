/*
 * Builds and reads a JPEG that carries a payload in APP7 segments. Insertion walks the cover's
 * header segments to the first start of scan, copies the bytes before it, writes one segment for
 * each 65500-byte slice of the payload, then copies the rest. Joining walks the segments from
 * offset 2 and concatenates the data of each APP7 segment until a different segment follows them.
 */
#include "VLTThumbnailSegments.h"

#include "VLTBinaryReader.h"
#include "VLTLog.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::uint16_t kStartOfScan = 0xFFDA;
constexpr std::size_t kMarkerAndLength = 4;

// The offset of the first start-of-scan marker, walking the header segments from offset 2.
std::optional<std::size_t> _VLTFirstStartOfScan(std::span<const std::uint8_t> jpeg) {
  VLTBinaryReader reader(jpeg);
  if (!reader.skip(2)) return std::nullopt;
  for (;;) {
    const std::size_t markerAt = reader.position();
    const auto marker = reader.readU16();
    if (!marker) return std::nullopt;
    if (*marker == kStartOfScan) return markerAt;
    const auto length = reader.readU16();
    // A segment's length counts its own two bytes, so a length below 2, or one running past the
    // end, stops the walk with nothing found.
    if (!length || *length < 2 || !reader.skip(*length - 2u)) return std::nullopt;
  }
}

void _VLTAppendU16(VLTData& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void _VLTAppendU32(VLTData& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::optional<VLTData> VLTInsertThumbnailSegments(std::span<const std::uint8_t> coverJPEG,
                                                  std::span<const std::uint8_t> payload) noexcept {
  try {
    const auto scanAt = _VLTFirstStartOfScan(coverJPEG);
    if (!scanAt) return std::nullopt;
    // A payload of 100 bytes gives one segment; one of exactly 65500 gives two, the second of them
    // empty.
    const std::size_t count = VLTThumbnailSegmentCount(payload.size());
    VLTLog(1, "[VLT] Number of APP7 %d", static_cast<int>(count));

    VLTData sealed;
    sealed.reserve(coverJPEG.size() + payload.size() +
                   count * (kMarkerAndLength + kVLTThumbnailSegmentHeaderLength));
    sealed.insert(sealed.end(), coverJPEG.begin(), coverJPEG.begin() + static_cast<std::ptrdiff_t>(*scanAt));
    for (std::size_t index = 0; index < count; ++index) {
      // Slice i starts at i × 65500 and takes what remains, up to the capacity, so the last slice
      // may be empty.
      const auto data = payload.subspan(
          index * kVLTThumbnailSegmentCapacity,
          std::min(kVLTThumbnailSegmentCapacity, payload.size() - index * kVLTThumbnailSegmentCapacity));
      _VLTAppendU16(sealed, kVLTThumbnailSegmentMarker);
      // The length is 2 for itself, plus 16 for the header, plus the data: at most 65518, which
      // fits in 16 bits.
      _VLTAppendU16(sealed, static_cast<std::uint16_t>(2 + kVLTThumbnailSegmentHeaderLength + data.size()));
      sealed.insert(sealed.end(), kVLTThumbnailSegmentMagic.begin(), kVLTThumbnailSegmentMagic.end());
      _VLTAppendU32(sealed, 1);
      _VLTAppendU32(sealed, static_cast<std::uint32_t>(index));
      _VLTAppendU32(sealed, static_cast<std::uint32_t>(count));
      sealed.insert(sealed.end(), data.begin(), data.end());
    }
    sealed.insert(sealed.end(), coverJPEG.begin() + static_cast<std::ptrdiff_t>(*scanAt), coverJPEG.end());
    return sealed;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

VLTData VLTJoinThumbnailSegments(std::span<const std::uint8_t> sealedJPEG) noexcept {
  VLTData joined;
  try {
    VLTBinaryReader reader(sealedJPEG);
    if (!reader.skip(2)) return joined;
    bool seenSegment = false;
    while (!reader.atEnd()) {
      const auto marker = reader.readU16();
      const auto length = reader.readU16();
      // A marker or length cut off by the end of the file stops the walk and keeps what has been
      // joined so far.
      if (!marker || !length) break;
      if (*marker == kVLTThumbnailSegmentMarker) {
        seenSegment = true;
        if (*length < 2 + kVLTThumbnailSegmentHeaderLength) {
          // Too short to hold its header: carries nothing; go on behind its declared end.
          if (*length < 2 || !reader.skip(*length - 2u)) break;
          continue;
        }
        if (!reader.skip(kVLTThumbnailSegmentHeaderLength)) break;
        const auto data = reader.readBytes(*length - 2u - kVLTThumbnailSegmentHeaderLength);
        if (!data) break;
        joined.insert(joined.end(), data->begin(), data->end());
      } else {
        // Other segments before the first APP7 are skipped; one after them ends the payload.
        if (seenSegment) break;
        if (*length < 2 || !reader.skip(*length - 2u)) break;
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory gives an empty result, the same as finding no segments.
    joined.clear();
  }
  return joined;
}
