// Inside platform/ only: writes images as the pages of one baseline TIFF file (uncompressed,
// one strip per page, straight alpha). Qt's TIFF writer writes a single page and premultiplies
// alpha, so a multi-page destination and exact RGBA pixels need this small writer.
#pragma once

#include "VLTImageTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct VLTTiffPage {
  const VLTImage* image = nullptr;
  std::optional<double> dpiWidth;
  std::optional<double> dpiHeight;
  std::optional<std::uint16_t> orientation;  // 1..8
};

// The bytes of the TIFF file; nothing when a page's geometry is invalid or the file would
// not fit 32-bit offsets.
std::optional<std::vector<std::uint8_t>> VLTTiffCreateFileWithPages(std::span<const VLTTiffPage> pages);
