/*
 * Reads the JPEG layout both codecs rely on. The first two bytes must be a start of image. A
 * segment walker starting at offset 2 then records every segment up to and including the first
 * start-of-scan, and the data region begins where that scan header ends. Each segment met is
 * logged in a format chosen by the codec role. VLTPlanThumbnailScramble works only on the segments
 * recorded here, so it needs a layout read from the same bytes; it gathers the EXIF thumbnail
 * regions and gives up at the first APP1 segment with an unreadable byte order.
 */
#include "VLTJPEGLayout.h"

#include "VLTBinaryReader.h"
#include "VLTCoreJPEGProcessing.h"
#include "VLTJPEGExifThumbnail.h"
#include "VLTJPEGSegmentWalker.h"
#include "VLTLog.h"

namespace {

// Encoder lines show the body position; decoder lines show the marker position and then the
// computed end of the segment.
void _VLTLogSegment(const VLTJPEGSegment& segment, VLTJPEGCodecRole role) {
  const char* name = _EXIFChunkName(segment.marker);
  if (role == VLTJPEGCodecRole::Encoder) {
    VLTLog(1, "[VLT] == CHUNK %x size %d, %s, pos is %d", segment.marker, segment.length, name,
           static_cast<int>(segment.bodyPosition));
  } else {
    VLTLog(1, "CHUNK %x size %d, %s at %d", segment.marker, segment.length, name,
           static_cast<int>(segment.markerPosition));
    VLTLog(1, " Computed place is %d", static_cast<int>(segment.end()));
  }
}

// Adds the segment's thumbnail region, if it has one; false for an EXIF segment whose byte
// order is unknown.
bool _VLTPlanThumbnail(std::span<const std::uint8_t> file, const VLTJPEGSegment& segment,
                       VLTThumbnailScramble& thumbnails) {
  // Only the body, from just after the length field to the segment's end; the walker has already
  // skipped this body, so it lies inside the file.
  const auto body = file.subspan(segment.bodyPosition, segment.end() - segment.bodyPosition);
  const auto search = VLTFindExifThumbnailScanData(body);
  if (search.status == VLTExifThumbnailStatus::BadByteOrder) return false;
  // The thumbnail's offset is relative to the body, so the body position is added to make it a
  // file offset.
  if (search.status == VLTExifThumbnailStatus::Found)
    thumbnails.add(file, segment.bodyPosition + search.offset, search.length);
  return true;
}

}  // namespace

VLTJPEGLayout VLTReadJPEGLayout(std::span<const std::uint8_t> file, VLTJPEGCodecRole role) {
  VLTJPEGLayout layout;
  const auto start = VLTLoadU16(file, 0, VLTByteOrder::BigEndian);
  // Fewer than two bytes: the encoder reports an unsupported type, the decoder a generic error.
  if (!start) {
    layout.failure = role == VLTJPEGCodecRole::Encoder ? kVLTResultUnsupportedType
                                                       : kVLTResultGenericError;
    return layout;
  }
  if (*start != kVLTJPEGMarkerSOI) {
    layout.failure = kVLTResultUnsupportedType;
    return layout;
  }

  // Starts right after the two SOI bytes.
  VLTJPEGSegmentWalker walker(file, 2);
  // The walk ends at a malformed segment or at the end of the file; without an SOS, dataFound
  // stays false and the segments read so far are kept.
  while (const auto segment = walker.next()) {
    _VLTLogSegment(*segment, role);
    layout.segments.push_back(*segment);
    VLTLog(1, " -- after moving on %d", static_cast<int>(segment->end()));
    if (segment->marker != kVLTJPEGMarkerSOS) continue;
    // A scan header that reaches into the last two bytes leaves no data region: the file ends
    // as if no scan had been found.
    if (segment->end() > file.size() - 2) break;
    // Example: an SOS at marker position 100 with length 12 ends at 104 + 12 - 2 = 114, which
    // becomes dataStart; in a 200-byte file the data region then runs from 114 to 198.
    layout.dataFound = true;
    layout.dataStart = segment->end();
    layout.scanHeaderLength = segment->length;
    break;
  }
  return layout;
}

std::optional<VLTThumbnailScramble> VLTPlanThumbnailScramble(std::span<const std::uint8_t> file,
                                                             const VLTJPEGLayout& layout) {
  VLTThumbnailScramble thumbnails;
  for (const auto& segment : layout.segments)
    if (segment.marker == kVLTJPEGMarkerAPP1 && !_VLTPlanThumbnail(file, segment, thumbnails)) return std::nullopt;
  return thumbnails;
}
