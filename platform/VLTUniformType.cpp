/*
 * Tells a file's type identifier from its content and name through QMimeDatabase, and translates
 * between identifiers and MIME names with one table. MIME types missing from the table get a
 * dynamic identifier that carries the MIME name, so every lookup can be turned back into a
 * QMimeType. Conformance is then decided by MIME inheritance, with special cases for the broad
 * image and data identifiers. The public functions wrap the helpers so any exception becomes an
 * empty or false answer.
 */
#include "VLTUniformType.h"

#include "VLTQtSupport.h"

#include <QFile>
#include <QMimeDatabase>
#include <array>
#include <string_view>

namespace {

struct TypeName {
  std::string_view identifier;
  std::string_view mime;
};

// Identifiers first, so the reverse lookup finds the canonical MIME name.
constexpr std::array kTypeNames = {
    TypeName{kVLTTypeJPEG, "image/jpeg"},
    TypeName{kVLTTypePNG, "image/png"},
    TypeName{kVLTTypeTIFF, "image/tiff"},
    TypeName{kVLTTypeGIF, "image/gif"},
    TypeName{kVLTTypeBMP, "image/bmp"},
    TypeName{kVLTTypePBM, "image/x-portable-bitmap"},
    TypeName{kVLTTypePGM, "image/x-portable-graymap"},
    TypeName{kVLTTypePPM, "image/x-portable-pixmap"},
    TypeName{kVLTTypeCanonRaw, "image/x-canon-cr2"},
    TypeName{kVLTTypeNikonRaw, "image/x-nikon-nef"},
    TypeName{kVLTTypeCameraRaw, "image/x-dcraw"},
    TypeName{"public.svg-image", "image/svg+xml"},
    TypeName{"org.webmproject.webp", "image/webp"},
    TypeName{"com.microsoft.ico", "image/vnd.microsoft.icon"},
    TypeName{"com.apple.icns", "image/x-icns"},
    TypeName{"com.truevision.tga-image", "image/x-tga"},
    TypeName{"public.xbitmap-image", "image/x-xbitmap"},
    TypeName{kVLTTypePlainText, "text/plain"},
    TypeName{kVLTTypeData, "application/octet-stream"},
};

constexpr std::string_view kDynamicPrefix = "dyn.mime.";

QString _VLTQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The first table row with this MIME name wins; an unlisted type such as "image/heic" becomes
// "dyn.mime.image/heic".
std::string _VLTIdentifierForMime(const QMimeType& mime) {
  const QByteArray name = mime.name().toUtf8();
  const std::string_view nameView(name.constData(), static_cast<std::size_t>(name.size()));
  for (const auto& entry : kTypeNames) {
    if (entry.mime == nameView) return std::string(entry.identifier);
  }
  return std::string(kDynamicPrefix) + std::string(nameView);
}

// "II*\0" or "MM\0*" followed by the first IFD's offset, then "CR" (the raw format's own
// mark): QMimeDatabase only knows Canon raw files by name.
bool _VLTHasCanonRawHeader(const QByteArray& head) {
  // Bytes 8 and 9 must read "CR", so fewer than 10 bytes can never match.
  if (head.size() < 10) return false;
  const bool little = head.startsWith(QByteArray("II*\0", 4));
  const bool big = head.startsWith(QByteArray("MM\0*", 4));
  return (little || big) && head[8] == 'C' && head[9] == 'R';
}

// Default content (application/octet-stream) defers to the extension, except that a name-only
// Canon raw is reported as TIFF; otherwise the extension wins only when it names a subtype of what
// the content shows.
QMimeType _VLTMimeTypeOfFile(QFile& file) {
  QMimeDatabase database;
  const QMimeType byContent = database.mimeTypeForData(&file);
  const QMimeType byName = database.mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension);
  const bool nameIsCanonRaw = byName.name() == QLatin1String("image/x-canon-cr2");
  // The content cannot tell: trust the name.
  if (byContent.isDefault()) return nameIsCanonRaw ? database.mimeTypeForName("image/tiff") : byName;
  // The name names a kind of what the content shows (a NEF is a TIFF by content). A Canon
  // raw file is told by its content alone, above.
  if (!nameIsCanonRaw && byName.isValid() && byName != byContent &&
      byName.inherits(byContent.name())) {
    return byName;
  }
  return byContent;
}

}  // namespace

// A dynamic identifier gives back the MIME name after its prefix; an identifier in neither form
// yields an invalid QMimeType.
QMimeType VLTMimeTypeForIdentifier(const std::string& type) {
  QMimeDatabase database;
  if (type.starts_with(kDynamicPrefix)) {
    return database.mimeTypeForName(_VLTQString(std::string_view(type).substr(kDynamicPrefix.size())));
  }
  for (const auto& entry : kTypeNames) {
    if (entry.identifier == type) return database.mimeTypeForName(_VLTQString(entry.mime));
  }
  return {};
}

namespace {

std::string _VLTTypeIdentifierOfFile(const std::filesystem::path& path) {
  // Only regular files have content to look at (and opening a FIFO would wait for a writer).
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  QFile file(VLTQtPath(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The Canon header is tried before the database, which would only see a TIFF here; peek leaves
  // the read position at the start for the content sniffing that follows.
  if (_VLTHasCanonRawHeader(file.peek(10))) return kVLTTypeCanonRaw;
  return _VLTIdentifierForMime(_VLTMimeTypeOfFile(file));
}

// Order matters: an unknown type conforms to nothing, even to itself only by exact equality;
// public.image has no table row, so it is decided here by the "image/" prefix of the type or any
// ancestor rather than by inheritance.
bool _VLTTypeConformsTo(const std::string& type, const std::string& conformsTo) {
  if (type.empty() || conformsTo.empty()) return false;
  if (type == conformsTo) return true;
  const QMimeType mime = VLTMimeTypeForIdentifier(type);
  if (!mime.isValid()) return false;
  if (conformsTo == kVLTTypeData) return true;
  if (conformsTo == kVLTTypeImage) {
    if (mime.name().startsWith(QLatin1String("image/"))) return true;
    for (const QString& ancestor : mime.allAncestors()) {
      if (ancestor.startsWith(QLatin1String("image/"))) return true;
    }
    return false;
  }
  const QMimeType target = VLTMimeTypeForIdentifier(conformsTo);
  return target.isValid() && mime.inherits(target.name());
}

}  // namespace

// Empty for a missing, non-regular or unreadable file, and for any exception.
std::string VLTTypeIdentifierOfFile(const std::filesystem::path& path) noexcept {
  try {
    return _VLTTypeIdentifierOfFile(path);
  } catch (...) {
    return {};
  }
}

bool VLTTypeConformsTo(const std::string& type, const std::string& conformsTo) noexcept {
  try {
    return _VLTTypeConformsTo(type, conformsTo);
  } catch (...) {
    return false;
  }
}

std::string VLTTypeCopyDescription(const std::string& type) noexcept {
  try {
    const QMimeType mime = VLTMimeTypeForIdentifier(type);
    return mime.isValid() ? mime.comment().toStdString() : std::string{};
  } catch (...) {
    return {};
  }
}
