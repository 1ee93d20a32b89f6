// A walk over the marker segments of a JPEG stream up to its first start-of-scan. Every marker
// met is taken to carry a big-endian length that counts itself and the body; the first marker
// byte is not tested. Used for the file itself and for the thumbnail inside an EXIF segment.
#pragma once

#include "VLTBinaryReader.h"
#include "VLTJPEGVocabulary.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct VLTJPEGSegment {
  std::uint16_t marker = 0;
  std::uint16_t length = 0;         // the length field: counts itself and the body
  std::size_t markerPosition = 0;
  std::size_t bodyPosition = 0;     // right after the length field
  std::size_t end() const noexcept { return bodyPosition + length - 2u; }
};

class VLTJPEGSegmentWalker {
 public:
  // Walks `bytes` from `start`, the position right after a start-of-image marker.
  VLTJPEGSegmentWalker(std::span<const std::uint8_t> bytes, std::size_t start) noexcept;

  // The next segment, whose body lies wholly inside the bytes. Nothing at the end of the bytes
  // and at a malformed segment (a length below 2, a body past the end): the walk ends there
  // for good, so damaged data can never make it loop.
  std::optional<VLTJPEGSegment> next() noexcept;

 private:
  VLTBinaryReader _reader;
  bool _ended = false;
};
