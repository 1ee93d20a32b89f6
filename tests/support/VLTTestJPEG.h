// Real JPEG files for the tests, made and read by libjpeg: baseline, progressive, with restart
// markers and with application segments of the test's choosing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct VLTTestJPEGSegment {
  int marker;                  // e.g. 0xE1 for APP1
  std::vector<std::uint8_t> body;  // up to 65533 bytes
};

struct VLTTestJPEGOptions {
  int width = 64;
  int height = 48;
  int quality = 85;
  bool progressive = false;
  unsigned restartInterval = 0;  // MCUs between restart markers; 0 for none
  bool noise = false;            // random pixels instead of a smooth picture
  std::uint32_t seed = 1;
  bool jfifHeader = true;
  std::vector<VLTTestJPEGSegment> segments;  // written right after SOI (and APP0 if any)
};

std::vector<std::uint8_t> VLTTestMakeJPEG(const VLTTestJPEGOptions& options);

struct VLTTestDecodedJPEG {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGB, empty when only the header was read
};

// The header's dimensions, or, with `pixels`, the whole picture. Corrupt-data warnings are
// tolerated, as a viewer would; nothing on a fatal error.
std::optional<VLTTestDecodedJPEG> VLTTestDecodeJPEG(std::span<const std::uint8_t> bytes,
                                                    bool pixels = true);
