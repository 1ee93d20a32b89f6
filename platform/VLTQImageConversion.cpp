/*
 * Converts between QImage and VLTImage. In one direction, a colour model is chosen from the source
 * format, the QImage is converted to the matching 8-bit Qt format, and rows are copied one by one.
 * In the other, the geometry is validated first and only the pixel bytes of each row are copied
 * into the Qt image.
 */
#include "VLTQImageConversion.h"

#include <cstring>

namespace {

bool _VLTIsIndexed(QImage::Format format) {
  return format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
         format == QImage::Format_Indexed8;
}

// The model a decoded image is handed out in. Gray only where the file is gray: an RGB
// picture that happens to hold gray pixels stays RGB.
VLTColorModel _VLTColorModelOf(const QImage& image) {
  const QImage::Format format = image.format();
  if (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16) {
    return VLTColorModel::gray;
  }
  // A palette image counts as gray only when Qt reports its colours as gray and it has no alpha.
  if (_VLTIsIndexed(format) && image.isGrayscale() && !image.hasAlphaChannel()) {
    return VLTColorModel::gray;
  }
  return image.hasAlphaChannel() ? VLTColorModel::rgba : VLTColorModel::rgb;
}

QImage::Format _VLTQtFormatOf(VLTColorModel model) {
  switch (model) {
    case VLTColorModel::gray: return QImage::Format_Grayscale8;
    case VLTColorModel::rgb: return QImage::Format_RGB888;
    case VLTColorModel::rgba: return QImage::Format_RGBA8888;
  }
  return QImage::Format_Invalid;
}

}  // namespace

std::optional<VLTImage> VLTImageCreateFromQImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const VLTColorModel model = _VLTColorModelOf(image);
  const QImage::Format target = _VLTQtFormatOf(model);
  // An image already in the target format is used as it is, without a conversion.
  const QImage converted = image.format() == target ? image : image.convertToFormat(target);
  if (converted.isNull()) return std::nullopt;

  VLTImage result;
  result.geometry = VLTImageGeometryMake(static_cast<std::uint32_t>(converted.width()),
                                         static_cast<std::uint32_t>(converted.height()), model);
  const std::size_t rowBytes = result.geometry.bytesPerRow;
  // The buffer is tight: a 3×2 RGB image gets 9 × 2 = 18 bytes.
  result.pixels.resize(rowBytes * result.geometry.height);
  for (std::uint32_t row = 0; row < result.geometry.height; ++row) {
    // Qt pads scan lines to 4 bytes, so a 3-pixel RGB line holds 12 bytes while only 9 are copied.
    std::memcpy(result.pixels.data() + row * rowBytes, converted.constScanLine(static_cast<int>(row)),
                rowBytes);
  }
  return result;
}

QImage VLTQImageCreateFromImage(const VLTImage& image) {
  const VLTImageGeometry& geometry = image.geometry;
  if (!VLTImageGeometryIsValid(geometry, image.pixels.size())) return {};
  // QImage takes int dimensions, so anything larger cannot be passed to it.
  if (geometry.width > 0x7fffffffu || geometry.height > 0x7fffffffu) return {};
  QImage result(static_cast<int>(geometry.width), static_cast<int>(geometry.height),
                _VLTQtFormatOf(geometry.colorModel));
  if (result.isNull()) return {};
  // Source rows step by bytesPerRow, which may include padding, but only width × pixel-size bytes
  // are copied per row.
  const std::size_t rowBytes = std::size_t{geometry.width} * (geometry.bitsPerPixel / 8);
  for (std::uint32_t row = 0; row < geometry.height; ++row) {
    std::memcpy(result.scanLine(static_cast<int>(row)),
                image.pixels.data() + row * geometry.bytesPerRow, rowBytes);
  }
  return result;
}
