// Where a JPEG file keeps its sealed payload, for the codec and for anyone who inspects a file.
// The payload starts right after the first start-of-scan header (or, as some files hold it, ten
// bytes later) and runs to two bytes before the end of the file, which are FF D9. Its version
// tells the two forms apart:
//  - version 1 (the first form): it seals the bytes from there up to the file's last two bytes,
//    which restoring writes back as FF D9;
//  - version 2: it seals every byte from there to the end of the file (the scan data, the end of
//    image, and whatever followed it: padding, trailers, appended pictures or video);
//  - version 3: the same bytes as version 2, and beside them the original bytes of every
//    picture embedded in the segments before the scan, whose places hold stand-ins.
// The first two forms scrambled the EXIF thumbnail's scan data; the third seals it.
#pragma once

#include "VLTJPEGLayout.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class VLTJPEGSealedForm : std::uint8_t { Clear, ToLastTwoBytes, ToEndOfFile, WithPreviews };

struct VLTJPEGPayloadLocation {
  VLTJPEGSealedForm form = VLTJPEGSealedForm::Clear;
  std::size_t offset = 0;  // in the file
  std::size_t length = 0;
};

// `layout` must have found the data start.
VLTJPEGPayloadLocation VLTJPEGLocatePayload(std::span<const std::uint8_t> file, const VLTJPEGLayout& layout) noexcept;
