// The walk of a Canon CR2 file: its header, and the four IFDs of the next-IFD chain with the
// image each describes. IFD0, IFD1 and IFD3 hold JPEG streams whose data is the scan data after
// the first start-of-scan header; IFD2 holds its data as it is. Nothing outside the bytes is
// ever read: an IFD, an image or a scan that is not wholly inside the file gives no record.
#pragma once

#include "VLTTiffVocabulary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::size_t kVLTCanonRawHeaderLength = 16;
inline constexpr std::size_t kVLTCanonRawImageCount = 4;
inline constexpr std::uint8_t kVLTCanonRawMajorVersion = 2;
inline constexpr std::uint16_t kVLTTiffTagJPEGInterchangeFormat = 513;
inline constexpr std::uint16_t kVLTTiffTagJPEGInterchangeFormatLength = 514;

struct VLTCanonRawHeader {
  VLTByteOrder order = VLTByteOrder::LittleEndian;
  std::uint32_t ifd0Offset = 0;
  std::uint8_t minorVersion = 0;
  std::uint32_t rawIFDOffset = 0;  // not followed: the walk takes the next-IFD chain
};

// A TIFF header ("II" or "MM", 42), "CR" at offset 8 and major version 2; nothing otherwise.
std::optional<VLTCanonRawHeader> VLTCanonRawReadHeader(std::span<const std::uint8_t> bytes) noexcept;

struct VLTCanonRawImage {
  std::uint32_t ifdPosition = 0;
  std::uint32_t imageStart = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t dataStart = 0;
  std::uint32_t dataSize = 0;
};

struct VLTCanonRawLayout {
  std::optional<VLTTiffIFD> ifd0;  // for the report of its entries
  std::array<std::optional<VLTCanonRawImage>, kVLTCanonRawImageCount> images;
};

// Walks IFD0 and the IFDs its next-IFD chain names, four at most. The chain ends early at a
// next-IFD offset of 0 or an IFD that does not fit in the file.
VLTCanonRawLayout VLTCanonRawWalk(std::span<const std::uint8_t> bytes, const VLTCanonRawHeader& header);

// Where the scan data of the JPEG stream at [imageStart, imageEnd) begins: right after the
// first start-of-scan segment. Nothing when the stream ends before one.
std::optional<std::size_t> VLTCanonRawScanDataStart(std::span<const std::uint8_t> bytes,
                                                    std::size_t imageStart, std::size_t imageEnd) noexcept;
