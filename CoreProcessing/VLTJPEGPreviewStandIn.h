// What takes a sealed preview's place inside a JPEG file's header segments: bytes exactly as
// long as the preview, so nothing around it moves. They begin with a start of image and a
// comment carrying a tag, the preview's index, the stand-in's length and the payload's
// checksum, by which restoring
// finds the place again wherever an editor has since moved it. Where room allows, a flat gray
// picture (the cover's gray) of the preview's size, or of a smaller one, follows, so readers
// that expect a picture there find one; otherwise the comment's zero bytes fill the place up
// to an end of image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The longest stand-in: one comment segment's padding and a gray picture always fit in it,
// and every place found inside a segment body is shorter.
inline constexpr std::size_t kVLTJPEGStandInMaximumLength = 65533;

// The stand-in for preview `index`, `length` bytes long, of the payload whose checksum is
// `sealId`; nothing when the length lies outside [kVLTJPEGStandInMinimumLength,
// kVLTJPEGStandInMaximumLength]. Width and height are the preview's, 0 when unknown.
std::optional<std::vector<std::uint8_t>> VLTMakePreviewStandIn(std::uint16_t index, std::size_t length,
                                                               std::uint32_t sealId, std::uint16_t width,
                                                               std::uint16_t height);

struct VLTPreviewStandIn {
  std::uint16_t index = 0;
  std::size_t offset = 0;  // in the file
  std::size_t length = 0;
};

// Every stand-in of the payload with checksum `sealId` that lies wholly inside file[0, end), in
// file order; overlapping ones after the first are left out.
std::vector<VLTPreviewStandIn> VLTFindPreviewStandIns(std::span<const std::uint8_t> file, std::size_t end,
                                                      std::uint32_t sealId);
