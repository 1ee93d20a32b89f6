#include "VLTCoreProcessingUnit.h"

#include "VLTCoreBitmapPath.h"
#include "VLTCoreCodecDispatch.h"
#include "VLTCoreCodecPath.h"
#include "VLTImageSource.h"

#include <algorithm>
#include <map>
#include <openssl/crypto.h>
#include <optional>
#include <string>

struct VLTProcessingUnit {
  VLTOperation operation = 0;
  VLTAccessPoint* source = nullptr;
  VLTAccessPoint* destination = nullptr;
  std::optional<std::string> password;
  // The source's decoded images with their properties, filled when a path first needs them.
  std::optional<VLTDecodedImageList> images;
  std::vector<VLTImageRef> processedImages;
  // A restored file whose images become the processed images when first asked for.
  std::unique_ptr<VLTDeferredImages> pendingProcessedImages;
  // The injected-images list, kept sparse: a large index costs nothing for the places before it.
  std::map<std::size_t, VLTImageRef> injectedImages;
  std::size_t injectedLength = 0;  // places in the list, with and without an image

  ~VLTProcessingUnit() {
    if (password && !password->empty()) OPENSSL_cleanse(password->data(), password->size());
  }
};

namespace {

const VLTImageSource& _VLTSourceReader(const VLTProcessingUnit& unit) noexcept {
  return *VLTAccessPointGetNativePoint(unit.source).source;
}

const VLTDecodedImageList* _VLTSourceImages(VLTProcessingUnit& unit) noexcept {
  if (!unit.images) unit.images = VLTDecodeAllImages(_VLTSourceReader(unit));
  return unit.images ? &*unit.images : nullptr;
}

bool _VLTDestinationIsSource(const VLTProcessingUnit& unit) noexcept {
  std::error_code error;
  return std::filesystem::equivalent(VLTAccessPointGetURL(unit.source),
                                     VLTAccessPointGetURL(unit.destination), error);
}

VLTResult _VLTRunCodecPath(VLTProcessingUnit& unit, const VLTCodecRoute& route) {
  const std::filesystem::path& destination = VLTAccessPointGetURL(unit.destination);
  const VLTResult result = VLTRunCodecPath(VLTAccessPointGetURL(unit.source), destination,
                                           route.codec, unit.password->c_str());
  if (result == kVLTResultOK && route.reloadsResult) {
    unit.pendingProcessedImages = VLTDeferredImages::createWithPath(destination);
  }
  return result;
}

// Whether the written file reads back as exactly the images written: a format that cannot
// carry those pixels (an alpha channel dropped, a lossy writer) would lose the photo.
bool _VLTReadsBackAsWritten(const std::filesystem::path& written, const std::vector<VLTImageRef>& images) {
  const auto source = VLTImageSource::createWithPath(written);
  const auto decoded = source ? VLTDecodeAllImages(*source) : std::nullopt;
  if (!decoded || decoded->images.size() != images.size()) return false;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const VLTImage& back = *decoded->images[i];
    const VLTImage& sent = *images[i];
    if (back.pixels != sent.pixels || back.geometry.width != sent.geometry.width ||
        back.geometry.height != sent.geometry.height || back.geometry.colorModel != sent.geometry.colorModel)
      return false;
  }
  return true;
}

VLTResult _VLTRunBitmapPath(VLTProcessingUnit& unit) {
  const VLTDecodedImageList* images = _VLTSourceImages(unit);
  if (!images) return kVLTResultGenericError;
  const VLTResult result = VLTBitmapPathProcessImages(images->images, unit.operation,
                                                      unit.password->c_str(), unit.processedImages);
  if (result != kVLTResultOK) return result;
  const auto& destination = VLTAccessPointGetURL(unit.destination);
  if (const VLTResult written = VLTWriteProcessedImages(VLTAccessPointGetNativePoint(unit.destination).destination,
                                                        unit.processedImages, &images->properties))
    return written;
  // Sealed pixels that do not come back exactly could never be unsealed: no success.
  if (!_VLTReadsBackAsWritten(destination, unit.processedImages)) {
    std::error_code ignored;
    std::filesystem::remove(destination, ignored);
    return kVLTResultUnsupportedType;
  }
  return kVLTResultOK;
}

VLTResult _VLTRunInject(VLTProcessingUnit& unit) {
  const VLTDecodedImageList* images = _VLTSourceImages(unit);
  if (!images) return kVLTResultGenericError;
  for (const auto& [index, image] : unit.injectedImages) {
    if (index >= images->images.size()) break;
    unit.processedImages.push_back(image);
  }
  const bool withProperties = VLTInjectWritesImageProperties(_VLTSourceReader(unit).typeIdentifier());
  return VLTWriteProcessedImages(VLTAccessPointGetNativePoint(unit.destination).destination,
                                 unit.processedImages, withProperties ? &images->properties : nullptr);
}

void _VLTDecodePendingProcessedImages(VLTProcessingUnit& unit) {
  if (!unit.pendingProcessedImages) return;
  auto restored = unit.pendingProcessedImages->decodeAll();
  unit.pendingProcessedImages.reset();
  if (restored) unit.processedImages = std::move(restored->images);
}

}  // namespace

VLTProcessingUnit* VLTProcessingUnitCreateWithAccessPointsAndType(VLTAccessPoint* source,
                                                                  VLTAccessPoint* destination,
                                                                  VLTOperation operation,
                                                                  const char* password) noexcept {
  if (!VLTAccessPointGetNativePoint(source).source) return nullptr;
  if (VLTAccessPointGetKind(destination) != kVLTAccessPointDestination) return nullptr;
  if (operation != kVLTOperationEncrypt && operation != kVLTOperationDecrypt &&
      operation != kVLTOperationInject) {
    return nullptr;
  }
  if (operation != kVLTOperationInject && !password) return nullptr;
  try {
    auto unit = std::make_unique<VLTProcessingUnit>();
    unit->operation = operation;
    unit->source = source;
    unit->destination = destination;
    if (password) unit->password.emplace(password);
    return unit.release();
  } catch (...) {
    return nullptr;
  }
}

VLTResult VLTProcessingUnitDoOperation(VLTProcessingUnit* unit) noexcept {
  // A missing unit did nothing: that is no success a workflow could swap files on.
  if (!unit) return kVLTResultGenericError;
  try {
    unit->processedImages.clear();
    unit->pendingProcessedImages.reset();
    // Nothing done is no success: a caller would swap in a copy that was never made.
    if (unit->operation != kVLTOperationInject && (!unit->password || unit->password->empty())) {
      return kVLTResultNoPassword;
    }
    if (_VLTDestinationIsSource(*unit)) return kVLTResultDestinationFailed;
    if (unit->operation == kVLTOperationInject) return _VLTRunInject(*unit);
    const auto route = VLTCodecRouteForType(_VLTSourceReader(*unit).typeIdentifier(), unit->operation);
    return route ? _VLTRunCodecPath(*unit, *route) : _VLTRunBitmapPath(*unit);
  } catch (...) {
    return kVLTResultGenericError;
  }
}

void VLTProcessingUnitInjectImageAtIndex(VLTProcessingUnit* unit, VLTImageRef image,
                                         std::int32_t index) noexcept {
  if (!unit || !image || index < 0) return;
  try {
    // Index 0 appends, whatever the list holds; a larger index pads the list up to it.
    const std::size_t at = index == 0 ? unit->injectedLength : static_cast<std::size_t>(index);
    unit->injectedImages[at] = std::move(image);
    unit->injectedLength = std::max(unit->injectedLength, at + 1);
  } catch (...) {
    // No memory: the image is not stored, as for no image.
  }
}

const VLTImage* VLTProcessingUnitCopyProcessedImageAtIndex(VLTProcessingUnit* unit,
                                                           std::int32_t index) noexcept {
  if (!unit || index < 0) return nullptr;
  try {
    _VLTDecodePendingProcessedImages(*unit);
  } catch (...) {
    return nullptr;
  }
  const auto at = static_cast<std::size_t>(index);
  return at < unit->processedImages.size() ? unit->processedImages[at].get() : nullptr;
}

void VLTProcessingUnitRelease(VLTProcessingUnit* unit) noexcept {
  delete unit;
}
