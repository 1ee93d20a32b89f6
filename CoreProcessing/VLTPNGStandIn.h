// The image data a sealed PNG shows in place of its picture: a zlib stream of the right number of
// all-zero scanlines for the image header (black, or transparent where there is alpha), so that
// readers and checkers take the file for the same image size, with no picture in it.
#pragma once

#include "VLTPNGChunks.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct VLTPNGImageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bitDepth = 0;
  std::uint8_t colorType = 0;
  std::uint8_t interlace = 0;
};

// The image header of the file's first chunk, when it is an IHDR the format allows (sizes,
// bit depth and colour type that go together, a known interlace method).
std::optional<VLTPNGImageHeader> VLTPNGReadImageHeader(std::span<const std::uint8_t> bytes,
                                                       const VLTPNGChunkList& list) noexcept;

// Bytes of the filtered image (every scanline with its filter byte, every interlace pass).
std::uint64_t VLTPNGFilteredImageLength(const VLTPNGImageHeader& header) noexcept;

// The stand-in zlib stream, built without holding the image in memory. Nothing when the image
// is too large to stand in for or compression fails. Throws std::bad_alloc.
std::optional<std::vector<std::uint8_t>> VLTPNGMakeStandInImageData(const VLTPNGImageHeader& header);
