/*
 * Decodes a source's images in index order into two aligned lists. The deferred form opens the
 * file at creation and, when asked, reads it again through /proc/self/fd, so it decodes the file
 * held open rather than whatever the name points to later.
 */
#include "VLTCoreDecodedImages.h"

#include "VLTImageSource.h"

#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

std::optional<VLTDecodedImageList> VLTDecodeAllImages(const VLTImageSource& source) noexcept {
  try {
    VLTDecodedImageList list;
    for (std::size_t index = 0; index < source.imageCount(); ++index) {
      auto decoded = source.createImageAtIndex(index);
      // An index that fails to decode is skipped in both lists, which keeps them aligned.
      if (!decoded) continue;
      list.images.push_back(std::make_shared<const VLTImage>(std::move(decoded->image)));
      list.properties.push_back(std::move(decoded->properties));
    }
    return list;
  } catch (...) {
    return std::nullopt;
  }
}

std::unique_ptr<VLTDeferredImages> VLTDeferredImages::createWithPath(const std::filesystem::path& path) noexcept {
  // O_CLOEXEC keeps the descriptor from leaking into child processes.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return nullptr;
  std::unique_ptr<VLTDeferredImages> images(new (std::nothrow) VLTDeferredImages(descriptor));
  // Nothing owns the descriptor when the allocation fails, so it is closed here.
  if (!images) ::close(descriptor);
  return images;
}

VLTDeferredImages::~VLTDeferredImages() {
  if (_descriptor >= 0) ::close(_descriptor);
}

std::optional<VLTDecodedImageList> VLTDeferredImages::decodeAll() const noexcept {
  try {
    // The held file, whatever its name is now.
    const std::filesystem::path held = "/proc/self/fd/" + std::to_string(_descriptor);
    const auto source = VLTImageSource::createWithPath(held);
    if (!source) return std::nullopt;
    return VLTDecodeAllImages(*source);
  } catch (...) {
    return std::nullopt;
  }
}
