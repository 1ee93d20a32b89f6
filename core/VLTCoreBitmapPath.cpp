#include "VLTCoreBitmapPath.h"

#include "VLTCoreMainProcessing.h"
#include "VLTFileServices.h"
#include "VLTImageDestination.h"
#include "VLTLog.h"

namespace {

// A new image of the source's geometry over `pixels`, which have the source pixels' length,
// so the height (length over bytes per row) stays too.
VLTImageRef _VLTImageWithPixels(const VLTImage& source, VLTData pixels) {
  return std::make_shared<const VLTImage>(VLTImage{source.geometry, std::move(pixels)});
}

VLTResult _VLTSealImage(const VLTImage& image, const char* password, std::vector<VLTImageRef>& processed) {
  // Sealing twice would hide the first payload behind a second one.
  if (VLTPayloadHasMagic(image.pixels)) return kVLTResultUnexpectedEncryptedState;
  // Sized, never grown: the payload must fill exactly the pixel bytes.
  auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(image.pixels, password, 0);
  if (!payload || payload->size() != image.pixels.size()) return kVLTResultGenericError;
  processed.push_back(_VLTImageWithPixels(image, std::move(*payload)));
  return kVLTResultOK;
}

VLTResult _VLTUnsealImage(const VLTImage& image, const char* password, std::vector<VLTImageRef>& processed) {
  if (VLTLogIsEnabled(1)) {
    VLTLog(1, "[VLT] crypted data %s", VLTLogDescribeBytes(image.pixels).c_str());
    VLTLog(1, "[VLT] Decrypting...");
  }
  if (!VLTPayloadHasMagic(image.pixels)) return kVLTResultUnexpectedEncryptedState;
  VLTData clear;
  const VLTResult unsealed = VLTUnsealPayload(image.pixels, password, clear);
  if (unsealed == kVLTResultDamagedPayload) return unsealed;
  if (VLTLogIsEnabled(1) && unsealed == kVLTResultOK) VLTLog(1, "[VLT] clear data %s", VLTLogDescribeBytes(clear).c_str());
  // A payload that restores to another length cannot be these pixels: it is damaged, but only
  // the password could tell, so it has always been answered as a password that does not fit.
  if (unsealed != kVLTResultOK || clear.size() != image.pixels.size()) return kVLTResultWrongPassword;
  processed.push_back(_VLTImageWithPixels(image, std::move(clear)));
  return kVLTResultOK;
}

}  // namespace

VLTResult VLTBitmapPathProcessImages(const std::vector<VLTImageRef>& images, VLTOperation operation,
                                     const char* password, std::vector<VLTImageRef>& processed) noexcept {
  try {
    for (const VLTImageRef& image : images) {
      const VLTResult result = operation == kVLTOperationEncrypt
                                   ? _VLTSealImage(*image, password, processed)
                                   : _VLTUnsealImage(*image, password, processed);
      if (result != kVLTResultOK) return result;
    }
    return kVLTResultOK;
  } catch (...) {
    return kVLTResultGenericError;
  }
}

VLTResult VLTWriteProcessedImages(VLTImageDestination* writer, const std::vector<VLTImageRef>& processed,
                                  const std::vector<VLTImageProperties>* properties) noexcept {
  if (!writer) return kVLTResultGenericError;
  try {
    for (std::size_t index = 0; index < processed.size(); ++index) {
      VLTImageProperties imageProperties;
      if (properties && index < properties->size()) imageProperties = (*properties)[index];
      if (!writer->addImage(*processed[index], std::move(imageProperties))) return kVLTResultGenericError;
    }
  } catch (...) {
    return kVLTResultGenericError;
  }
  // The writer leaves the path untouched unless the whole file was written.
  if (!writer->finalize()) return kVLTResultGenericError;
  if (VLTSyncFile(writer->path())) {
    (void)VLTDeleteFile(writer->path());
    return kVLTResultGenericError;
  }
  return kVLTResultOK;
}
