#include "VLTImageSource.h"

#include "VLTQImageConversion.h"
#include "VLTQtSupport.h"
#include "VLTUniformType.h"

#include <QImageReader>
#include <cmath>

namespace {

// Qt refuses images above 256 MB by default; a photo of 100 million pixels needs more.
constexpr int kVLTAllocationLimitMB = 1024;

void _VLTOpenReader(QImageReader& reader, const std::filesystem::path& path) {
  reader.setFileName(VLTQtPath(path));
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(kVLTAllocationLimitMB);
  // Pixels as stored: the orientation is reported, never applied (QT_IMAGEIO_APPLY_TRANSFORM
  // in the environment would otherwise turn them).
  reader.setAutoTransform(false);
  // The handler must be chosen, and a TIFF's pages counted, before anything is read.
  (void)reader.format();
  (void)reader.imageCount();
}

// Puts the reader on image `index`. Handlers that cannot jump (GIF) get there by reading
// the images before it when `readThrough` allows.
bool _VLTMoveReaderTo(QImageReader& reader, std::size_t index, bool readThrough) {
  if (index == 0) return true;
  if (reader.jumpToImage(static_cast<int>(index))) return true;
  if (!readThrough) return false;
  for (std::size_t skipped = 0; skipped < index; ++skipped) {
    if (reader.read().isNull()) return false;
  }
  return true;
}

int _VLTExifOrientation(QImageIOHandler::Transformations transformation) {
  switch (transformation) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
  }
}

std::optional<VLTImageProperties> _VLTHeaderProperties(QImageReader& reader) {
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  VLTImageProperties properties{{kVLTPropertyPixelWidth, std::int64_t{size.width()}},
                                {kVLTPropertyPixelHeight, std::int64_t{size.height()}}};
  if (reader.supportsOption(QImageIOHandler::ImageTransformation)) {
    properties[kVLTPropertyOrientation] = std::int64_t{_VLTExifOrientation(reader.transformation())};
  }
  return properties;
}

bool _VLTFormatStoresResolution(const QByteArray& format) {
  return format == "jpeg" || format == "png" || format == "tiff" || format == "bmp";
}

// Qt keeps resolution in whole dots per metre, so 72 dpi comes back as 72.009: round what is
// that close to a whole number.
double _VLTDotsPerInch(int dotsPerMeter) {
  const double dpi = dotsPerMeter * 0.0254;
  const double whole = std::round(dpi);
  return std::abs(dpi - whole) < 0.05 ? whole : dpi;
}

void _VLTAddDecodedProperties(VLTImageProperties& properties, const VLTImage& image,
                              const QImage& decoded, const QByteArray& format) {
  properties[kVLTPropertyPixelWidth] = std::int64_t{image.geometry.width};
  properties[kVLTPropertyPixelHeight] = std::int64_t{image.geometry.height};
  properties[kVLTPropertyColorModel] =
      std::string(image.geometry.colorModel == VLTColorModel::gray ? "Gray" : "RGB");
  properties[kVLTPropertyDepth] = std::int64_t{image.geometry.bitsPerComponent};
  properties[kVLTPropertyHasAlpha] =
      std::int64_t{image.geometry.colorModel == VLTColorModel::rgba ? 1 : 0};
  if (_VLTFormatStoresResolution(format)) {
    properties[kVLTPropertyDPIWidth] = _VLTDotsPerInch(decoded.dotsPerMeterX());
    properties[kVLTPropertyDPIHeight] = _VLTDotsPerInch(decoded.dotsPerMeterY());
  }
}

std::size_t _VLTCountImages(const std::filesystem::path& path, const std::string& type) {
  if (type.empty()) return 0;
  QImageReader reader;
  _VLTOpenReader(reader, path);
  if (reader.format().isEmpty()) return 0;
  const int count = reader.imageCount();
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

}  // namespace

std::unique_ptr<VLTImageSource> VLTImageSource::createWithPath(const std::filesystem::path& path) noexcept {
  try {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return nullptr;
    std::string type = VLTTypeIdentifierOfFile(path);
    if (type.empty()) return nullptr;  // cannot be opened for reading
    if (!VLTTypeConformsTo(type, kVLTTypeImage)) type.clear();
    const std::size_t count = _VLTCountImages(path, type);
    VLTImageProperties properties;
    if (const auto size = std::filesystem::file_size(path, error); !error) {
      properties[kVLTPropertyFileSize] = static_cast<std::int64_t>(size);
    }
    return std::unique_ptr<VLTImageSource>(
        new VLTImageSource(path, std::move(type), count, std::move(properties)));
  } catch (...) {
    return nullptr;
  }
}

std::optional<VLTImageProperties> VLTImageSource::copyPropertiesAtIndex(std::size_t index) const noexcept {
  if (index >= _count) return std::nullopt;
  try {
    QImageReader reader;
    _VLTOpenReader(reader, _path);
    // Frames of a GIF share the size of the first: no need to decode through them.
    if (!_VLTMoveReaderTo(reader, index, false) && reader.format() != "gif") return std::nullopt;
    return _VLTHeaderProperties(reader);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<VLTDecodedImage> VLTImageSource::createImageAtIndex(std::size_t index) const noexcept {
  if (index >= _count) return std::nullopt;
  try {
    QImageReader reader;
    _VLTOpenReader(reader, _path);
    if (!_VLTMoveReaderTo(reader, index, true)) return std::nullopt;
    VLTImageProperties properties = _VLTHeaderProperties(reader).value_or(VLTImageProperties{});
    const QByteArray format = reader.format();  // forgotten once read
    const QImage decoded = reader.read();
    auto image = VLTImageCreateFromQImage(decoded);
    if (!image) return std::nullopt;
    _VLTAddDecodedProperties(properties, *image, decoded, format);
    return VLTDecodedImage{std::move(*image), std::move(properties)};
  } catch (...) {
    return std::nullopt;
  }
}
