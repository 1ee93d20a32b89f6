#include "VLTJPEGEmbeddedPictures.h"

#include "VLTBinaryReader.h"
#include "VLTJPEGExifThumbnail.h"
#include "VLTJPEGVocabulary.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kMarkerByte = 0xFF;

struct _VLTStreamHeader {
  std::size_t scanDataStart = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// Walks the stream's segments to its first scan; nothing without a frame header before it.
std::optional<_VLTStreamHeader> _VLTReadStreamHeader(std::span<const std::uint8_t> bytes, std::size_t start) noexcept {
  if (VLTLoadU16(bytes, start, VLTByteOrder::BigEndian) != std::optional<std::uint16_t>{kVLTJPEGMarkerSOI})
    return std::nullopt;
  _VLTStreamHeader header;
  bool framed = false;
  VLTJPEGSegmentWalker walker(bytes, start + 2);
  while (const auto segment = walker.next()) {
    if ((segment->marker >> 8) != kMarkerByte) return std::nullopt;
    if (VLTJPEGIsFrameMarker(segment->marker)) {
      framed = true;
      header.height = VLTLoadU16(bytes, segment->bodyPosition + 1, VLTByteOrder::BigEndian).value_or(0);
      header.width = VLTLoadU16(bytes, segment->bodyPosition + 3, VLTByteOrder::BigEndian).value_or(0);
    }
    if (segment->marker != kVLTJPEGMarkerSOS) continue;
    if (!framed) return std::nullopt;
    header.scanDataStart = segment->end();
    return header;
  }
  return std::nullopt;
}

// From scan data on: entropy-coded bytes, in which FF is followed by a stuffed 00, a restart
// marker or fill bytes; any other marker opens a segment (a table, a later scan's header) that
// is skipped by its length, up to the end of image.
std::optional<std::size_t> _VLTScanDataEnd(std::span<const std::uint8_t> bytes, std::size_t position) noexcept {
  while (position + 1 < bytes.size()) {
    if (bytes[position] != kMarkerByte) {
      ++position;
      continue;
    }
    const std::uint16_t marker = static_cast<std::uint16_t>(0xFF00 | bytes[position + 1]);
    if (marker == kVLTJPEGMarkerEOI) return position + 2;
    if (bytes[position + 1] == 0x00 || bytes[position + 1] == kMarkerByte || VLTJPEGIsRestartMarker(marker)) {
      position += bytes[position + 1] == kMarkerByte ? 1 : 2;
      continue;
    }
    const auto length = VLTLoadU16(bytes, position + 2, VLTByteOrder::BigEndian);
    if (!length || *length < 2 || !VLTRangeFits(position + 2, *length, bytes.size())) return std::nullopt;
    position += 2 + *length;
  }
  return std::nullopt;
}

void _VLTAddPlace(std::vector<VLTJPEGEmbeddedPicture>& places, std::span<const std::uint8_t> body,
                  std::size_t bodyPosition, std::size_t offset, std::size_t length) {
  // Shorter than the least stand-in: too short to hold any picture, too short to be replaced.
  if (length < kVLTJPEGStandInMinimumLength) return;
  const auto header = _VLTReadStreamHeader(body, offset);
  places.push_back({bodyPosition + offset, length, header ? header->width : std::uint16_t{0},
                    header ? header->height : std::uint16_t{0}});
}

// Every whole stream in one body. A search whose stream runs off the body's end ends there:
// no later start could end inside the body either, and damaged data must not make the search
// quadratic.
void _VLTFindStreamsInBody(std::span<const std::uint8_t> body, std::size_t bodyPosition,
                           std::vector<VLTJPEGEmbeddedPicture>& places) {
  constexpr std::uint8_t kStart[] = {0xFF, 0xD8, 0xFF};
  std::size_t from = 0;
  while (true) {
    const auto at = std::search(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), std::begin(kStart),
                                std::end(kStart));
    if (at == body.end()) return;
    const std::size_t start = static_cast<std::size_t>(at - body.begin());
    const auto header = _VLTReadStreamHeader(body, start);
    const auto end = header ? _VLTScanDataEnd(body, header->scanDataStart) : std::nullopt;
    if (header && !end) return;
    if (!end) {
      from = start + 1;
      continue;
    }
    _VLTAddPlace(places, body, bodyPosition, start, *end - start);
    from = *end;
  }
}

void _VLTJoinOverlapping(std::vector<VLTJPEGEmbeddedPicture>& places) {
  std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  std::vector<VLTJPEGEmbeddedPicture> joined;
  for (const auto& place : places) {
    if (!joined.empty() && place.offset < joined.back().offset + joined.back().length) {
      auto& last = joined.back();
      last.length = std::max(last.offset + last.length, place.offset + place.length) - last.offset;
      continue;
    }
    joined.push_back(place);
  }
  places = std::move(joined);
}

}  // namespace

std::optional<std::size_t> VLTJPEGStreamEnd(std::span<const std::uint8_t> bytes, std::size_t start) noexcept {
  const auto header = _VLTReadStreamHeader(bytes, start);
  return header ? _VLTScanDataEnd(bytes, header->scanDataStart) : std::nullopt;
}

std::vector<VLTJPEGEmbeddedPicture> VLTFindEmbeddedPictures(std::span<const std::uint8_t> file,
                                                            std::span<const VLTJPEGSegment> segments) {
  std::vector<VLTJPEGEmbeddedPicture> places;
  for (const auto& segment : segments) {
    if (segment.marker == kVLTJPEGMarkerSOS) continue;
    const auto body = file.subspan(segment.bodyPosition, segment.end() - segment.bodyPosition);
    // The thumbnail as declared, even where its stream is cut short: a part of a picture shows.
    if (segment.marker == kVLTJPEGMarkerAPP1) {
      const auto thumbnail = VLTFindExifThumbnail(body);
      if (thumbnail.status == VLTExifThumbnailStatus::Found)
        _VLTAddPlace(places, body, segment.bodyPosition, thumbnail.offset, thumbnail.length);
    }
    _VLTFindStreamsInBody(body, segment.bodyPosition, places);
  }
  _VLTJoinOverlapping(places);
  return places;
}
