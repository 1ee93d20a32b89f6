// The image writer of a picture file: created for a path, a type identifier and an image
// count, it collects images and writes the file once, when finalized. Until then the path is
// not touched; the file is written to a temporary beside it and renamed into place, so a
// failed write leaves whatever was at the path as it was.
#pragma once

#include "VLTImageTypes.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class VLTImageDestination {
 public:
  // True for the types this platform writes: JPEG, PNG, TIFF, BMP, PBM/PGM/PPM and a few
  // more Qt writes. Not for the camera raw types, nor for GIF (Qt has no GIF writer).
  static bool canWriteType(const std::string& typeIdentifier) noexcept;

  // Nothing when the path is empty or the type cannot be written.
  static std::unique_ptr<VLTImageDestination> createWithPath(const std::filesystem::path& path,
                                                             const std::string& typeIdentifier,
                                                             std::size_t imageCount) noexcept;

  VLTImageDestination(const VLTImageDestination&) = delete;
  VLTImageDestination& operator=(const VLTImageDestination&) = delete;

  const std::filesystem::path& path() const noexcept { return _path; }
  const std::string& typeIdentifier() const noexcept { return _type; }

  // Adds the next image. Of the properties, DPIWidth/DPIHeight are written where the format
  // has room for them, Orientation into TIFF files only. False (and nothing added) when the image's geometry
  // does not match its pixel bytes, when imageCount() images were already added, or after
  // finalize().
  bool addImage(VLTImage image, VLTImageProperties properties = {}) noexcept;

  // Writes the file. False when it was finalized before, when no image was added, when more
  // than one image was added to a single-image type (only TIFF takes several), or when the
  // file cannot be written; the path is then left as it was. Fewer images than the count
  // given at creation are written as they are.
  bool finalize() noexcept;

 private:
  struct Entry {
    VLTImage image;
    VLTImageProperties properties;
  };

  VLTImageDestination(std::filesystem::path path, std::string type, std::string format,
                      std::size_t imageCount)
      : _path(std::move(path)), _type(std::move(type)), _format(std::move(format)),
        _imageCount(imageCount) {}

  bool _writeFile() const;

  std::filesystem::path _path;
  std::string _type;
  std::string _format;  // Qt's name of the format ("png")
  std::size_t _imageCount = 0;
  std::vector<Entry> _entries;
  bool _finalized = false;
};
