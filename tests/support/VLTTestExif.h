// Bodies of APP1 segments for the tests: EXIF with a thumbnail described by IFD1, in either
// byte order, and XMP. The EXIF builder reports where its fields lie, so a test can damage one.
#pragma once

#include "VLTBinaryReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VLTTestExifOptions {
  VLTByteOrder order = VLTByteOrder::BigEndian;
  std::vector<std::uint8_t> thumbnail;  // a whole JPEG; empty for an EXIF without IFD1
  bool offsetTag = true;                // IFD1 carries 0x0201
  bool lengthTag = true;                // IFD1 carries 0x0202
  bool ifd1AfterThumbnail = false;      // IFD1 stored behind the thumbnail's bytes
};

// Offsets from the start of the body (the byte after the APP1 length field).
struct VLTTestExifBody {
  std::vector<std::uint8_t> bytes;
  std::size_t byteOrderField = 0;
  std::size_t ifd0OffsetField = 0;
  std::size_t ifd1OffsetField = 0;     // IFD0's next-IFD offset
  std::size_t thumbnailOffsetField = 0;  // value of tag 0x0201 (0 when absent)
  std::size_t thumbnailLengthField = 0;  // value of tag 0x0202 (0 when absent)
  std::size_t thumbnailStart = 0;
};

VLTTestExifBody VLTTestMakeExifBody(const VLTTestExifOptions& options);

// An XMP packet as cameras and editors write it into APP1.
std::vector<std::uint8_t> VLTTestMakeXmpBody(const std::string& description);
