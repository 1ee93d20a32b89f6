/*
 * Steps through JPEG marker segments with a big-endian reader. Each call reads a marker and a
 * length and skips the body, so the reader always rests on the next marker.
 */
#include "VLTJPEGSegmentWalker.h"

VLTJPEGSegmentWalker::VLTJPEGSegmentWalker(std::span<const std::uint8_t> bytes,
                                           std::size_t start) noexcept
    : _reader(bytes, VLTByteOrder::BigEndian) {
  // A start past the bytes ends the walk before the first call.
  _ended = !_reader.seek(start);
}

std::optional<VLTJPEGSegment> VLTJPEGSegmentWalker::next() noexcept {
  if (_ended) return std::nullopt;
  VLTJPEGSegment segment;
  segment.markerPosition = _reader.position();
  const auto marker = _reader.readU16();
  const auto length = _reader.readU16();
  // The length counts its own two bytes, so a value below 2 is malformed; skipping length - 2
  // bytes lands on the next marker, and a failed skip means the body runs past the bytes.
  if (!marker || !length || *length < 2 || !_reader.skip(*length - 2u)) {
    _ended = true;
    return std::nullopt;
  }
  segment.marker = *marker;
  segment.length = *length;
  // The body starts after the two marker bytes and the two length bytes.
  segment.bodyPosition = segment.markerPosition + 4;
  return segment;
}
