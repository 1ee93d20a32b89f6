/*
 * Collects images and writes them once, into one file. createWithPath maps the type identifier to
 * a Qt writer format and refuses unwritable types; addImage queues images with their properties,
 * up to the count; finalize writes once through _writeFile. _writeFile sends TIFF through the page
 * writer and every other format through QImageWriter, into a QSaveFile that is committed only when
 * writing succeeded. Only the TIFF path writes several images or an orientation.
 */
#include "VLTImageDestination.h"

#include "VLTQImageConversion.h"
#include "VLTQtSupport.h"
#include "VLTTiffPagesWriter.h"
#include "VLTUniformType.h"

#include <QImageWriter>
#include <QSaveFile>
#include <cmath>

namespace {

constexpr const char* kVLTTiffFormat = "tiff";

// Qt's format name for a writable type; empty for types Qt reads but cannot write.
std::string _VLTWriterFormatForType(const std::string& type) {
  // Camera raw types and empty identifiers get no format, so canWriteType and createWithPath
  // refuse them.
  if (type.empty() || VLTTypeConformsTo(type, kVLTTypeCameraRaw)) return {};
  // TIFF skips Qt's lookup; the "tiff" name later picks the page writer in _writeFile and lets
  // finalize accept several images.
  if (type == kVLTTypeTIFF) return kVLTTiffFormat;  // written by our own page writer
  const QMimeType mime = VLTMimeTypeForIdentifier(type);
  if (!mime.isValid()) return {};
  const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(mime.name().toLatin1());
  // Of the formats Qt lists for the MIME type, the first is taken.
  return formats.isEmpty() ? std::string{} : formats.front().toStdString();
}

std::optional<std::uint16_t> _VLTOrientationOf(const VLTImageProperties& properties) {
  const auto orientation = VLTPropertyInteger(properties, kVLTPropertyOrientation);
  // Only orientations 1 to 8 are passed on; any other value gives a page without one.
  if (!orientation || *orientation < 1 || *orientation > 8) return std::nullopt;
  return static_cast<std::uint16_t>(*orientation);
}

std::optional<double> _VLTPositiveReal(const VLTImageProperties& properties, const char* key) {
  const auto value = VLTPropertyReal(properties, key);
  // !(value > 0) also rejects NaN, and the 1e6 cap keeps the dots-per-metre value, about 39.4
  // million at most, within int.
  if (!value || !(*value > 0) || *value > 1e6) return std::nullopt;
  return value;
}

bool _VLTWriteWithQt(QIODevice& device, const std::string& format, const VLTImage& image,
                     const VLTImageProperties& properties) {
  QImage qimage = VLTQImageCreateFromImage(image);
  if (qimage.isNull()) return false;
  const auto dpiWidth = _VLTPositiveReal(properties, kVLTPropertyDPIWidth);
  const auto dpiHeight = _VLTPositiveReal(properties, kVLTPropertyDPIHeight);
  // Both are needed; with only one, the resolution stays as VLTQImageCreateFromImage left it.
  if (dpiWidth && dpiHeight) {
    // 300 dpi / 0.0254 = 11811.02, rounded to 11811 dots per metre.
    qimage.setDotsPerMeterX(static_cast<int>(std::lround(*dpiWidth / 0.0254)));
    qimage.setDotsPerMeterY(static_cast<int>(std::lround(*dpiHeight / 0.0254)));
  }
  // No orientation through Qt: its JPEG writer turns the pixels instead of tagging them.
  QImageWriter writer(&device, QByteArray::fromStdString(format));
  return writer.write(qimage);
}

}  // namespace

bool VLTImageDestination::canWriteType(const std::string& typeIdentifier) noexcept {
  try {
    return !_VLTWriterFormatForType(typeIdentifier).empty();
  } catch (...) {
    return false;
  }
}

std::unique_ptr<VLTImageDestination> VLTImageDestination::createWithPath(
    const std::filesystem::path& path, const std::string& typeIdentifier,
    std::size_t imageCount) noexcept {
  try {
    if (path.empty()) return nullptr;
    std::string format = _VLTWriterFormatForType(typeIdentifier);
    if (format.empty()) return nullptr;
    return std::unique_ptr<VLTImageDestination>(
        new VLTImageDestination(path, typeIdentifier, std::move(format), imageCount));
  } catch (...) {
    return nullptr;
  }
}

bool VLTImageDestination::addImage(VLTImage image, VLTImageProperties properties) noexcept {
  // The count given at creation caps the queue, and nothing is added once finalize has run.
  if (_finalized || _entries.size() >= _imageCount) return false;
  if (!VLTImageGeometryIsValid(image.geometry, image.pixels.size())) return false;
  try {
    _entries.push_back({std::move(image), std::move(properties)});
    return true;
  } catch (...) {
    return false;
  }
}

bool VLTImageDestination::finalize() noexcept {
  if (_finalized) return false;
  // Set before any check, so finalize runs only once even when it fails, and addImage refuses from
  // then on.
  _finalized = true;
  if (_entries.empty()) return false;
  // A single-image format refuses a queue of several rather than writing only the first.
  if (_entries.size() > 1 && _format != kVLTTiffFormat) return false;
  try {
    return _writeFile();
  } catch (...) {
    return false;
  }
}

bool VLTImageDestination::_writeFile() const {
  QSaveFile file(VLTQtPath(_path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  bool written = false;
  if (_format == kVLTTiffFormat) {
    std::vector<VLTTiffPage> pages;
    for (const Entry& entry : _entries) {
      // Each page points into _entries, which stays unchanged while this const method runs.
      pages.push_back({&entry.image, _VLTPositiveReal(entry.properties, kVLTPropertyDPIWidth),
                       _VLTPositiveReal(entry.properties, kVLTPropertyDPIHeight),
                       _VLTOrientationOf(entry.properties)});
    }
    const auto bytes = VLTTiffCreateFileWithPages(pages);
    // A short write counts as a failure.
    written = bytes && file.write(reinterpret_cast<const char*>(bytes->data()),
                                  static_cast<qint64>(bytes->size())) ==
                           static_cast<qint64>(bytes->size());
  } else {
    const Entry& entry = _entries.front();
    written = _VLTWriteWithQt(file, _format, entry.image, entry.properties);
  }
  if (!written) {
    // Throws the temporary file away, so the path keeps what it held.
    file.cancelWriting();
    return false;
  }
  // commit moves the temporary file onto the path and returns false when that fails.
  return file.commit();
}
