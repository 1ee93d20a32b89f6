// Decoded images and image properties as the image source hands them out and the image
// destination takes them: plain bytes with their geometry, no Qt in sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class VLTColorModel : std::uint8_t { gray, rgb, rgba };

// Rows are `bytesPerRow` apart; pixels are 8 bits per component, components in the order of
// the model's name (gray; R G B; R G B A with straight, not premultiplied, alpha). Gray and
// RGB pixels survive a write and a read exactly in BMP, PGM/PPM, PNG and TIFF; RGBA only in
// PNG (Qt reads TIFF alpha premultiplied, and BMP and PPM drop it).
struct VLTImageGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerComponent = 8;
  std::uint32_t bitsPerPixel = 0;
  std::size_t bytesPerRow = 0;
  VLTColorModel colorModel = VLTColorModel::rgb;

  bool operator==(const VLTImageGeometry&) const = default;
};

struct VLTImage {
  VLTImageGeometry geometry;
  std::vector<std::uint8_t> pixels;  // bytesPerRow * height bytes
};

// The geometry of a tightly packed 8-bit image of the model (bytesPerRow = width * pixel size).
VLTImageGeometry VLTImageGeometryMake(std::uint32_t width, std::uint32_t height,
                                      VLTColorModel model) noexcept;

// True when the geometry describes 8-bit pixels of its model, rows fit `bytesPerRow`, and
// `pixelByteCount` holds every row.
bool VLTImageGeometryIsValid(const VLTImageGeometry& geometry,
                             std::size_t pixelByteCount) noexcept;

// Property values are integers, real numbers or strings; flags are the integers 0 and 1.
using VLTPropertyValue = std::variant<std::int64_t, double, std::string>;
using VLTImageProperties = std::map<std::string, VLTPropertyValue>;

// Property keys. File level: kVLTPropertyFileSize. Per image, from the file's header:
// pixel size and (where the format stores one) the orientation 1..8. With a decoded image,
// in addition: resolution (where the format stores one), colour model, depth, alpha.
inline constexpr const char* kVLTPropertyFileSize = "FileSize";
inline constexpr const char* kVLTPropertyPixelWidth = "PixelWidth";
inline constexpr const char* kVLTPropertyPixelHeight = "PixelHeight";
inline constexpr const char* kVLTPropertyOrientation = "Orientation";
inline constexpr const char* kVLTPropertyDPIWidth = "DPIWidth";
inline constexpr const char* kVLTPropertyDPIHeight = "DPIHeight";
inline constexpr const char* kVLTPropertyColorModel = "ColorModel";  // "Gray" or "RGB"
inline constexpr const char* kVLTPropertyDepth = "Depth";            // bits per component
inline constexpr const char* kVLTPropertyHasAlpha = "HasAlpha";      // 0 or 1

// The value of `key` as an integer (a real number is truncated); nothing when absent or a string.
std::optional<std::int64_t> VLTPropertyInteger(const VLTImageProperties& properties,
                                               const std::string& key) noexcept;
// The value of `key` as a real number; nothing when absent or a string.
std::optional<double> VLTPropertyReal(const VLTImageProperties& properties,
                                      const std::string& key) noexcept;

// An image decoded from a source, with the properties of its index including those that
// needed the pixels.
struct VLTDecodedImage {
  VLTImage image;
  VLTImageProperties properties;
};
