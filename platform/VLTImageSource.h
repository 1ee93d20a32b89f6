// The image reader of a picture file: its type identifier, its number of images, its file
// properties and, image by image, its header properties and its decoded pixels. Nothing is
// decoded until an image is asked for, so a caller that never looks at the pixels of a large
// file never pays for them.
#pragma once

#include "VLTImageTypes.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class VLTImageSource {
 public:
  // A source on the file at `path`; nothing when it is not a regular file that can be opened
  // for reading. A readable file of no image type gives a source with an empty type and no
  // images.
  static std::unique_ptr<VLTImageSource> createWithPath(const std::filesystem::path& path) noexcept;

  VLTImageSource(const VLTImageSource&) = delete;
  VLTImageSource& operator=(const VLTImageSource&) = delete;

  const std::filesystem::path& path() const noexcept { return _path; }

  // The file's uniform type identifier ("public.jpeg", VLTUniformType.h); empty when the
  // file's content is no image type.
  const std::string& typeIdentifier() const noexcept { return _type; }

  // The number of images the reader finds (pages of a TIFF, frames of a GIF); 0 when the
  // file cannot be decoded at all.
  std::size_t imageCount() const noexcept { return _count; }

  // File-level properties (kVLTPropertyFileSize).
  const VLTImageProperties& properties() const noexcept { return _properties; }

  // Properties of image `index` that the header tells, without decoding: PixelWidth,
  // PixelHeight and, where the format stores one, Orientation. Nothing for an index at or
  // beyond imageCount() or an image whose header cannot be read.
  std::optional<VLTImageProperties> copyPropertiesAtIndex(std::size_t index) const noexcept;

  // Decodes image `index` now (each call decodes again; keep the result) into tightly packed
  // 8-bit gray, RGB or RGBA pixels, with the index's properties completed by ColorModel,
  // Depth, HasAlpha and, where the format stores a resolution, DPIWidth and DPIHeight.
  // Nothing when the image cannot be decoded.
  std::optional<VLTDecodedImage> createImageAtIndex(std::size_t index) const noexcept;

 private:
  VLTImageSource(std::filesystem::path path, std::string type, std::size_t count,
                 VLTImageProperties properties)
      : _path(std::move(path)), _type(std::move(type)), _count(count),
        _properties(std::move(properties)) {}

  std::filesystem::path _path;
  std::string _type;
  std::size_t _count = 0;
  VLTImageProperties _properties;
};
