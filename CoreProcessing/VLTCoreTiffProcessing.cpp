#include "VLTCoreTiffProcessing.h"

#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTTiffGrowth.h"
#include "VLTTiffPayloadLocator.h"

namespace {

// A TIFF file opened and walked: IFD0 and its strips, all checked against the file's size.
struct _VLTTiffFile {
  std::optional<VLTInPlaceFile> file;
  std::optional<VLTTiffIFD0Layout> layout;
  VLTTiffStrips strips;

  std::span<const std::uint8_t> contents() const noexcept { return file->contents(); }
};

VLTResult _VLTOpenTiff(const char* path, const char* password, _VLTTiffFile& tiff) {
  if (const VLTResult opened = VLTOpenCodecFile(path, password, tiff.file); opened != kVLTResultOK)
    return opened;
  tiff.layout = VLTTiffReadIFD0Layout(tiff.contents());
  if (!tiff.layout) return kVLTResultGenericError;
  return VLTTiffReadStrips(tiff.contents(), *tiff.layout, tiff.strips);
}

VLTResult _VLTEncodeTiff(const char* path, const char* password) {
  _VLTTiffFile tiff;
  if (const VLTResult opened = _VLTOpenTiff(path, password, tiff); opened != kVLTResultOK)
    return opened;
  // The workflows rely on this answer to never seal a picture twice, which would lose it.
  if (tiff.layout->excess) return kVLTResultUnexpectedEncryptedState;
  // Nothing to hide: report it, so that the picture is never taken for sealed.
  if (tiff.strips.empty()) return kVLTResultUnsupportedType;

  VLTData copy;
  const auto visible = VLTTiffStripRun(tiff.contents(), tiff.strips, copy);
  if (VLTPayloadHasMagic(visible)) return kVLTResultUnexpectedEncryptedState;
  const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(visible, password, 1);
  if (!payload) return kVLTResultGenericError;
  copy = {};

  const std::span<const std::uint8_t> sealed(*payload);
  const std::size_t stripBytes = tiff.strips.totalBytes;
  VLTFilePatchList patches;
  std::uint64_t newSize = tiff.contents().size();
  std::optional<VLTTiffShift> shift = VLTTiffShift{};
  if (sealed.size() > stripBytes)
    shift = VLTTiffAddGrowthPatches(tiff.contents(), *tiff.layout, tiff.strips,
                                    sealed.subspan(stripBytes), patches, newSize);
  if (!shift) return kVLTResultGenericError;
  VLTTiffAddStripWrites(tiff.strips, sealed.first(stripBytes), *shift, patches);
  return tiff.file->rewrite(patches.patches(), newSize) ? kVLTResultOK : kVLTResultGenericError;
}

VLTResult _VLTDecodeTiff(const char* path, const char* password) {
  _VLTTiffFile tiff;
  if (const VLTResult opened = _VLTOpenTiff(path, password, tiff); opened != kVLTResultOK)
    return opened;
  if (tiff.strips.empty()) return kVLTResultOK;

  VLTData copy;
  VLTData restored;
  const VLTResult unsealed = VLTUnsealPayload(VLTTiffJoinSealedPayload(tiff.contents(), *tiff.layout, tiff.strips, copy), password, restored);
  // Strips without a payload have always been answered as a password that does not fit.
  if (unsealed == kVLTResultUnexpectedEncryptedState) return kVLTResultWrongPassword;
  if (unsealed != kVLTResultOK) return unsealed;
  copy = {};
  // Not what this encoder wrote: the restored bytes must fill the strips exactly.
  if (restored.size() != tiff.strips.totalBytes) return kVLTResultGenericError;

  VLTFilePatchList patches;
  std::uint64_t newSize = tiff.contents().size();
  std::optional<VLTTiffShift> shift = VLTTiffShift{};
  if (tiff.layout->excess)
    shift = VLTTiffAddShrinkPatches(tiff.contents(), *tiff.layout, tiff.strips, patches, newSize);
  if (!shift) return kVLTResultGenericError;
  VLTTiffAddStripWrites(tiff.strips, restored, *shift, patches);
  return tiff.file->rewrite(patches.patches(), newSize) ? kVLTResultOK : kVLTResultGenericError;
}

}  // namespace

VLTResult VLTEncodeTiffFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTEncodeTiff(path, password);
  } catch (...) {  // allocation failure
    return kVLTResultGenericError;
  }
}

VLTResult VLTDecodeTiffFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTDecodeTiff(path, password);
  } catch (...) {
    return kVLTResultGenericError;
  }
}
