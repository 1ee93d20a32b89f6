// A flat gray baseline JPEG written by hand, without an image library: one component, one
// quantisation table of ones, and Huffman tables that know only the two DC differences and the
// end-of-block it needs. Each 8x8 block after the first costs two bits, so a thumbnail-sized
// picture takes under 250 bytes and fits where any real preview stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The gray of the library's cover picture (0.6 of white).
inline constexpr std::uint8_t kVLTGrayJPEGLevel = 153;

// The segments of the picture after its start of image and up to, without, its end of image:
// DQT, SOF0, two DHT, SOS and the scan data. Width and height must be at least 1.
std::vector<std::uint8_t> VLTMakeGrayJPEGFrame(std::uint16_t width, std::uint16_t height);

// The length VLTMakeGrayJPEGFrame gives for these dimensions, without building it.
std::size_t VLTGrayJPEGFrameLength(std::uint16_t width, std::uint16_t height) noexcept;
