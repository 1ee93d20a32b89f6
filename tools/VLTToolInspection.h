// What a picture file is and in what state, told from its content without a password: its type
// and pixel size, and whether and where it carries a sealed payload. The tool's commands decide
// from this which of the application's paths a file takes, and refuse a file in the wrong state
// before anything is written.
#pragma once

#include "VLTToolPayloadShape.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

enum class VLTToolSealedPlace {
  None,          // clear, as far as the format's walk can tell
  JPEGScanData,  // after the first start-of-scan header
  PNGFirstIDAT,  // the data of the first IDAT chunk (the first form)
  PNGImageChunks,  // "vlSd" chunks in place of the image data (the second form)
  TiffStrips,    // the strips of the first image, with the added entry when grown (the first form)
  TiffImageBlocks,  // every strip and tile of every page, with a relocated IFD0 when grown
  Thumbnail,     // APP7 "VLTX" segments of a thumbnail cover
};

struct VLTToolInspection {
  std::string type;  // the uniform type identifier, from the content
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;

  VLTToolSealedPlace place = VLTToolSealedPlace::None;
  std::optional<VLTToolPayloadShape> shape;
  std::size_t payloadOffset = 0;     // where the payload (or its first piece) starts in the file
  std::size_t thumbnailSegments = 0; // APP7 "VLTX" segments, in any JPEG
  std::size_t pngPayloadChunks = 0;  // the chunks the payload is spread over
  std::size_t tiffStripCount = 0;  // strips, or in the second form every image block
  std::size_t tiffPageCount = 0;
  std::optional<std::size_t> tiffAddedEntryLength;  // the excess a grown payload keeps there
  std::string problem;  // set when the format's layout cannot be read; the state is then unknown

  bool sealed() const noexcept { return place != VLTToolSealedPlace::None; }
  bool isCodecType() const noexcept;  // JPEG, PNG or TIFF: the types the tool seals
};

enum class VLTToolInspectFailure { None, Missing, NotRegular, Unreadable };

struct VLTToolInspectResult {
  VLTToolInspectFailure failure = VLTToolInspectFailure::None;
  std::string detail;  // the system's reason, for Unreadable
  VLTToolInspection inspection;
};

VLTToolInspectResult VLTToolInspectFile(const std::filesystem::path& path) noexcept;
