/*
 * Wraps an image source or destination at a path in an opaque handle. VLTAccessPointCreateAtURL
 * builds it, the accessors read it and accept null, and VLTAccessPointRelease frees it. A source
 * records its type, clamped image count and properties. A destination keeps the properties it was
 * given and may have no writer.
 */
#include "VLTCoreAccessPoint.h"

#include "VLTImageDestination.h"
#include "VLTImageSource.h"
#include "VLTTypes.h"

#include <algorithm>
#include <limits>
#include <new>

struct VLTAccessPoint {
  VLTAccessPointKind kind = 0;
  std::filesystem::path url;
  std::optional<VLTAccessPointProperties> properties;
  std::unique_ptr<VLTImageSource> source;
  std::unique_ptr<VLTImageDestination> destination;
};

namespace {

VLTResult _VLTAccessPointCreateSourceAtURL(VLTAccessPoint& point) {
  point.source = VLTImageSource::createWithPath(point.url);
  if (!point.source) return kVLTResultInvalidPath;
  const std::size_t count = point.source->imageCount();
  // The image count is clamped to the int32 range: a source reporting 3000000000 images records
  // 2147483647.
  point.properties = VLTAccessPointProperties{
      point.source->typeIdentifier(),
      static_cast<std::int32_t>(std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max())),
      point.source->properties()};
  return kVLTResultOK;
}

VLTResult _VLTAccessPointCreateDestinationAtURL(VLTAccessPoint& point,
                                                const VLTAccessPointProperties& given) {
  // With no type identifier, success is returned without storing properties, so
  // VLTAccessPointCopyProperties gives nothing and the native point has no destination.
  if (!given.typeIdentifier) return kVLTResultOK;  // a destination that is written by no writer
  // A missing or negative count is passed to the writer as 0.
  const std::int32_t count = given.imageCount.value_or(0);
  // A type the platform cannot write gives no writer: the codec path writes such files itself.
  point.destination = VLTImageDestination::createWithPath(
      point.url, *given.typeIdentifier, count > 0 ? static_cast<std::size_t>(count) : 0);
  // Properties are stored even when createWithPath gave no writer, so success does not imply a
  // non-null destination.
  point.properties = given;
  return kVLTResultOK;
}

}  // namespace

VLTAccessPoint* VLTAccessPointCreateAtURL(const std::filesystem::path& url, VLTAccessPointKind kind,
                                          const VLTAccessPointProperties* properties,
                                          bool /*flag*/) noexcept {
  // Invalid arguments return null before anything is allocated.
  if (url.empty()) return nullptr;
  if (kind != kVLTAccessPointSource && kind != kVLTAccessPointDestination) return nullptr;
  if (kind == kVLTAccessPointDestination && !properties) return nullptr;
  // Any exception, such as a failed allocation, yields null; the unique_ptr frees the partly built
  // point.
  try {
    auto point = std::make_unique<VLTAccessPoint>();
    point->kind = kind;
    point->url = url;
    const VLTResult result = kind == kVLTAccessPointSource
                                 ? _VLTAccessPointCreateSourceAtURL(*point)
                                 : _VLTAccessPointCreateDestinationAtURL(*point, *properties);
    // On success ownership passes to the caller, who must free the point with
    // VLTAccessPointRelease.
    return result == kVLTResultOK ? point.release() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

std::optional<VLTAccessPointProperties> VLTAccessPointCopyProperties(const VLTAccessPoint* point) noexcept {
  if (!point || !point->properties) return std::nullopt;
  try {
    // Copying the properties may throw bad_alloc, which is caught and reported as nothing.
    return point->properties;
  } catch (...) {
    return std::nullopt;
  }
}

VLTAccessPointNativePoint VLTAccessPointGetNativePoint(const VLTAccessPoint* point) noexcept {
  if (!point) return {};
  // The pointers stay owned by the point and are valid only until it is released.
  return {point->source.get(), point->destination.get()};
}

const std::filesystem::path& VLTAccessPointGetURL(const VLTAccessPoint* point) noexcept {
  // A static empty path keeps the returned reference valid when the point is null.
  static const std::filesystem::path kNoURL;
  return point ? point->url : kNoURL;
}

VLTAccessPointKind VLTAccessPointGetKind(const VLTAccessPoint* point) noexcept {
  return point ? point->kind : 0;
}

void VLTAccessPointRelease(VLTAccessPoint* point) noexcept {
  // Destroys the source and destination with the point; a null point is a no-op.
  delete point;
}
