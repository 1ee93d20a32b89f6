// The APP7 segments that carry a sealed thumbnail inside its cover JPEG. Each segment holds a
// 16-byte header ("VLTX", version 1, index, count; big-endian) and up to 65500 bytes of the
// payload; JPEG readers skip them, so the cover still shows.
#pragma once

#include "VLTCoreMainProcessing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::uint16_t kVLTThumbnailSegmentMarker = 0xFFE7;  // APP7
inline constexpr std::array<std::uint8_t, 4> kVLTThumbnailSegmentMagic = {'V', 'L', 'T', 'X'};
inline constexpr std::size_t kVLTThumbnailSegmentCapacity = 65500;
inline constexpr std::size_t kVLTThumbnailSegmentHeaderLength = 16;

// The number of segments for a payload of `payloadLength` bytes: always one more than the
// number of full segments, so an exact multiple ends with an empty segment.
constexpr std::size_t VLTThumbnailSegmentCount(std::size_t payloadLength) noexcept {
  return payloadLength / kVLTThumbnailSegmentCapacity + 1;
}

// The cover JPEG with the payload's segments inserted before its first start of scan: its
// first two bytes, its header segments unchanged, the APP7 segments, then everything from the
// start of scan on. Nothing when the cover has no start of scan inside a well-formed header.
std::optional<VLTData> VLTInsertThumbnailSegments(std::span<const std::uint8_t> coverJPEG,
                                                  std::span<const std::uint8_t> payload) noexcept;

// The payload carried by a sealed thumbnail: the data of its APP7 segments joined in file
// order, up to the first other segment after them. Empty when there are none. A segment whose
// length is below its header's carries nothing; one cut off by the end of the file ends the walk.
VLTData VLTJoinThumbnailSegments(std::span<const std::uint8_t> sealedJPEG) noexcept;
