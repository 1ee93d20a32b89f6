// What the JPEG encoder and decoder both need to know about a file before they change it: where
// its data region starts (right after the first start-of-scan header) and the segments before
// it. Found by one walk over the file in memory; nothing is written here.
#pragma once

#include "VLTJPEGSegmentWalker.h"
#include "VLTThumbnailScramble.h"
#include "VLTTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The two codecs walk alike and differ only in their log lines.
enum class VLTJPEGCodecRole : std::uint8_t { Encoder, Decoder };

struct VLTJPEGLayout {
  VLTResult failure = kVLTResultOK;  // set when the file is refused
  bool dataFound = false;            // false: the walk ended before a usable start-of-scan
  std::size_t dataStart = 0;         // the data region runs from here to the file's size - 2
  std::uint16_t scanHeaderLength = 0;
  std::vector<VLTJPEGSegment> segments;  // from the first after SOI up to the first SOS, included
};

// Throws std::bad_alloc when memory runs out.
VLTJPEGLayout VLTReadJPEGLayout(std::span<const std::uint8_t> file, VLTJPEGCodecRole role);

// The thumbnail regions the first forms scrambled, one per EXIF segment that has one. Nothing
// for an EXIF segment whose byte order is neither "MM" nor "II": those forms refused the file.
// Throws std::bad_alloc when memory runs out.
std::optional<VLTThumbnailScramble> VLTPlanThumbnailScramble(std::span<const std::uint8_t> file,
                                                             const VLTJPEGLayout& layout);
