/*
 * Builds and checks the geometry of 8-bit pixel buffers, and reads property values as numbers. The
 * make and check functions share the per-model component count, so they agree on the size of a
 * pixel.
 */
#include "VLTImageTypes.h"

namespace {

// Components per pixel: 1, 3 or 4. A value outside the three models gives 0, so its bitsPerPixel
// is 0 as well.
std::uint32_t _VLTComponentCount(VLTColorModel model) noexcept {
  switch (model) {
    case VLTColorModel::gray: return 1;
    case VLTColorModel::rgb: return 3;
    case VLTColorModel::rgba: return 4;
  }
  return 0;
}

}  // namespace

VLTImageGeometry VLTImageGeometryMake(std::uint32_t width, std::uint32_t height,
                                      VLTColorModel model) noexcept {
  const std::uint32_t bitsPerPixel = 8 * _VLTComponentCount(model);
  // Rows are tightly packed. A width of 10 in RGB gives bitsPerPixel 24 and bytesPerRow 30, and
  // bitsPerComponent is always 8.
  return {width, height, 8, bitsPerPixel, std::size_t{width} * (bitsPerPixel / 8), model};
}

bool VLTImageGeometryIsValid(const VLTImageGeometry& geometry,
                             std::size_t pixelByteCount) noexcept {
  if (geometry.width == 0 || geometry.height == 0 || geometry.bitsPerComponent != 8) return false;
  if (geometry.bitsPerPixel != 8 * _VLTComponentCount(geometry.colorModel)) return false;
  const std::size_t rowBytes = std::size_t{geometry.width} * (geometry.bitsPerPixel / 8);
  // Rows may carry padding beyond their pixel bytes, but they may never be shorter.
  if (geometry.bytesPerRow < rowBytes) return false;
  // width fits 32 bits and a pixel is at most 4 bytes, so rowBytes cannot overflow; the
  // whole image can.
  if (geometry.bytesPerRow > pixelByteCount / geometry.height) return false;
  return true;
}

std::optional<std::int64_t> VLTPropertyInteger(const VLTImageProperties& properties,
                                               const std::string& key) noexcept {
  const auto found = properties.find(key);
  if (found == properties.end()) return std::nullopt;
  if (const auto* integer = std::get_if<std::int64_t>(&found->second)) return *integer;
  if (const auto* real = std::get_if<double>(&found->second)) {
    // The bounds keep the cast inside the int64 range. NaN fails both comparisons and gives
    // nothing.
    if (*real >= -9.2e18 && *real <= 9.2e18) return static_cast<std::int64_t>(*real);
  }
  return std::nullopt;
}

std::optional<double> VLTPropertyReal(const VLTImageProperties& properties,
                                      const std::string& key) noexcept {
  const auto found = properties.find(key);
  if (found == properties.end()) return std::nullopt;
  if (const auto* real = std::get_if<double>(&found->second)) return *real;
  if (const auto* integer = std::get_if<std::int64_t>(&found->second)) {
    return static_cast<double>(*integer);
  }
  return std::nullopt;
}
