// The pictures a JPEG file embeds in its segments before the scan: the EXIF thumbnail (as
// IFD1 declares it), maker-note previews, and any other whole JPEG stream (start of image, a
// frame, a scan, end of image) inside a segment body. File managers and viewers show these
// first, so the codec seals every one of them.
#pragma once

#include "VLTJPEGSegmentWalker.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct VLTJPEGEmbeddedPicture {
  std::size_t offset = 0;  // in the file
  std::size_t length = 0;
  std::uint16_t width = 0;  // from its frame header; 0 when unknown
  std::uint16_t height = 0;
};

// The places in file order; places that overlap (a thumbnail inside a preview, a declared
// thumbnail longer than its stream) are joined. Each lies inside one segment body.
std::vector<VLTJPEGEmbeddedPicture> VLTFindEmbeddedPictures(std::span<const std::uint8_t> file,
                                                            std::span<const VLTJPEGSegment> segments);

// The end (just past its end of image) of the JPEG stream that starts with FF D8 at `start`
// in `bytes`, when it is whole: segments up to a scan after a frame header, then entropy-coded
// data (with any further tables and scans) up to an end of image.
std::optional<std::size_t> VLTJPEGStreamEnd(std::span<const std::uint8_t> bytes, std::size_t start) noexcept;
