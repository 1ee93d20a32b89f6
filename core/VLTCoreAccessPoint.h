// Access points: a picture file named by a path, either as a source read through the image
// reader (type identifier, image count, file properties, decoded images) or as a destination
// written through the image writer for a type and an image count. The workflows create a
// source, copy its properties and create the destination from them, so the destination is
// written in the source's type with the source's image count.
#pragma once

#include "VLTImageTypes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class VLTImageSource;
class VLTImageDestination;

using VLTAccessPointKind = std::int16_t;
inline constexpr VLTAccessPointKind kVLTAccessPointSource = 15;
inline constexpr VLTAccessPointKind kVLTAccessPointDestination = 16;

// What an access point knows of its file; any field may be absent.
struct VLTAccessPointProperties {
  std::optional<std::string> typeIdentifier;           // "VLTAccessPointTypeIdentifier"
  std::optional<std::int32_t> imageCount;              // "VLTAccessPointImageCount"
  std::optional<VLTImageProperties> nativeProperties;  // "VLTAccessPointNativeProperties"
};

// The image reader of a source or the image writer of a destination, owned by the access
// point. A destination of a type the platform cannot write (camera raw, GIF) has neither.
struct VLTAccessPointNativePoint {
  VLTImageSource* source = nullptr;
  VLTImageDestination* destination = nullptr;
};

struct VLTAccessPoint;

// Nothing when `url` is empty, `kind` is neither source nor destination, a destination gets no
// properties, or a source's file cannot be read. A destination's properties name the type and
// image count to write; without a type it gets no writer and no properties. `flag` is unused.
VLTAccessPoint* VLTAccessPointCreateAtURL(const std::filesystem::path& url, VLTAccessPointKind kind,
                                          const VLTAccessPointProperties* properties,
                                          bool flag) noexcept;

// A copy of the properties; nothing for no access point or one without properties.
std::optional<VLTAccessPointProperties> VLTAccessPointCopyProperties(const VLTAccessPoint* point) noexcept;

// Borrowed; empty for no access point.
VLTAccessPointNativePoint VLTAccessPointGetNativePoint(const VLTAccessPoint* point) noexcept;

// The path and kind the access point was created with; empty and 0 for no access point.
const std::filesystem::path& VLTAccessPointGetURL(const VLTAccessPoint* point) noexcept;
VLTAccessPointKind VLTAccessPointGetKind(const VLTAccessPoint* point) noexcept;

// Releases the reader or writer (an unfinalized writer writes nothing). Nothing for null.
void VLTAccessPointRelease(VLTAccessPoint* point) noexcept;

struct VLTAccessPointReleaser {
  void operator()(VLTAccessPoint* point) const noexcept { VLTAccessPointRelease(point); }
};
using VLTAccessPointOwner = std::unique_ptr<VLTAccessPoint, VLTAccessPointReleaser>;
