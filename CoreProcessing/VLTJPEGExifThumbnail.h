// Finds the thumbnail that an EXIF APP1 segment carries: the TIFF structure behind the
// "Exif\0\0" identifier, its IFD1 with the thumbnail's offset (tag 0x0201) and length (tag
// 0x0202). For the first forms also its scan data: the thumbnail's own segments up to the end
// of its start-of-scan header, and from there to two bytes before the end of the segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum class VLTExifThumbnailStatus : std::uint8_t {
  NotExif,        // another APP1 segment (XMP, say): left alone
  BadByteOrder,   // EXIF, but its TIFF byte order is neither "MM" nor "II"
  NoThumbnail,    // no IFD1, no thumbnail tags, or a structure too damaged to follow
  Found,
};

struct VLTExifThumbnailSearch {
  VLTExifThumbnailStatus status = VLTExifThumbnailStatus::NotExif;
  std::size_t offset = 0;  // from the start of the APP1 body (right after its length field)
  std::size_t length = 0;  // at least 1 when found
};

// `app1Body` is the segment's body, from right after its length field to the segment's end.
// The region the first forms scrambled.
VLTExifThumbnailSearch VLTFindExifThumbnailScanData(std::span<const std::uint8_t> app1Body) noexcept;

// The thumbnail as IFD1 declares it: from its offset, its length, cut at the segment's end.
// Found only when it lies in the segment and begins with a start of image.
VLTExifThumbnailSearch VLTFindExifThumbnail(std::span<const std::uint8_t> app1Body) noexcept;
