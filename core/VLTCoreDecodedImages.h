// The decoded images of an image source, in index order, with the properties of each. Indexes
// that do not decode are skipped in both lists, so entry i of one belongs to entry i of the
// other. Images are shared, not copied, between the lists of a processing unit.
#pragma once

#include "VLTImageTypes.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class VLTImageSource;

using VLTImageRef = std::shared_ptr<const VLTImage>;

struct VLTDecodedImageList {
  std::vector<VLTImageRef> images;
  std::vector<VLTImageProperties> properties;
};

// Decodes every image of `source`; nothing when memory runs out.
std::optional<VLTDecodedImageList> VLTDecodeAllImages(const VLTImageSource& source) noexcept;

// The images of a file, decoded only when first asked for. The file is held open from creation,
// so what is decoded is the file as it was named then, even after its name has been exchanged
// with another file's.
class VLTDeferredImages {
 public:
  // Nothing when the file cannot be opened for reading.
  static std::unique_ptr<VLTDeferredImages> createWithPath(const std::filesystem::path& path) noexcept;

  VLTDeferredImages(const VLTDeferredImages&) = delete;
  VLTDeferredImages& operator=(const VLTDeferredImages&) = delete;
  ~VLTDeferredImages();

  // Decodes every image now; nothing when the file has no image reader or memory runs out.
  std::optional<VLTDecodedImageList> decodeAll() const noexcept;

 private:
  explicit VLTDeferredImages(int descriptor) noexcept : _descriptor(descriptor) {}

  int _descriptor = -1;
};
