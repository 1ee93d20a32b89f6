#include "VLTCoreTiffProcessing.h"

#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTTiffGrowth.h"
#include "VLTTiffPayloadLocator.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// The header's IFD0 offset, rewritten.
VLTData _VLTIFD0OffsetField(std::uint32_t offset, VLTByteOrder order) {
  VLTData field(4);
  VLTStoreU32(field, 0, offset, order);
  return field;
}

VLTResult _VLTEncodeTiff(const char* path, const char* password) {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult opened = VLTOpenCodecFile(path, password, file); opened != kVLTResultOK)
    return opened;
  const Bytes contents = file->contents();
  const auto location = VLTTiffLocatePayload(contents);
  // A sealed file whose added entries are damaged is still sealed: never seal it twice.
  if (location.failure == kVLTResultDamagedPayload) return kVLTResultUnexpectedEncryptedState;
  if (location.failure != kVLTResultOK) return location.failure;
  if (location.form != VLTTiffSealedForm::Clear || VLTPayloadHasMagic(location.joined))
    return kVLTResultUnexpectedEncryptedState;
  // Nothing to hide: report it, so that the picture is never taken for sealed.
  const std::uint64_t blockBytes = location.blocks.totalBytes;
  if (blockBytes == 0) return kVLTResultUnsupportedType;

  const auto payload = VLTCreateSealedPayload(location.joined, password, blockBytes);
  if (!payload) return kVLTResultGenericError;
  const Bytes sealed(*payload);
  VLTFilePatchList patches;
  VLTTiffAddBlockWrites(location.blocks, sealed.first(blockBytes), patches);
  std::uint64_t newSize = contents.size();
  if (sealed.size() > blockBytes) {
    auto appended = VLTTiffMakeSealedIFD0(contents, location.header, *location.ifd0, sealed.subspan(blockBytes));
    if (!appended) return kVLTResultGenericError;
    const std::uint64_t ifd0Position = contents.size() + contents.size() % 2;
    newSize = contents.size() + appended->size();
    patches.addOwned(contents.size(), std::move(*appended));
    patches.addOwned(4, _VLTIFD0OffsetField(static_cast<std::uint32_t>(ifd0Position), location.header.order));
  }
  return file->rewrite(patches.patches(), newSize) ? kVLTResultOK : kVLTResultGenericError;
}

// The first form: IFD0's strips, and for a grown payload the excess entry and the shift undone.
VLTResult _VLTRestoreFirstForm(VLTInPlaceFile& file, const VLTTiffPayloadLocation& location, const VLTData& clear) {
  // Not what this encoder wrote: the restored bytes must fill the strips exactly.
  if (clear.size() != location.strips.totalBytes) return kVLTResultGenericError;
  VLTFilePatchList patches;
  std::uint64_t newSize = file.contents().size();
  std::optional<VLTTiffShift> shift = VLTTiffShift{};
  if (location.layout->excess)
    shift = VLTTiffAddShrinkPatches(file.contents(), *location.layout, location.strips, patches, newSize);
  if (!shift) return kVLTResultGenericError;
  VLTTiffAddStripWrites(location.strips, clear, *shift, patches);
  return file.rewrite(patches.patches(), newSize) ? kVLTResultOK : kVLTResultGenericError;
}

// The second form: every image block, and for a grown payload the header pointed back at the
// original IFD0 and the appended bytes cut off. When another program has rewritten the grown
// file since, its layout is kept: the added entries leave the current IFD0 and the excess
// is zeroed where it now lies.
VLTResult _VLTRestoreImageBlocks(VLTInPlaceFile& file, const VLTTiffPayloadLocation& location, const VLTData& clear) {
  // A payload that does not fill the blocks exactly was sealed from another layout.
  if (clear.size() != location.blocks.totalBytes) return kVLTResultDamagedPayload;
  VLTFilePatchList patches;
  VLTTiffAddBlockWrites(location.blocks, clear, patches);
  std::uint64_t newSize = file.contents().size();
  if (location.growth && location.growthRewritten) {
    patches.addOwned(location.ifd0->position,
                     VLTTiffIFD0WithoutSealedEntries(file.contents(), location.header.order, *location.ifd0));
    if (location.growth->excessLength > kVLTTiffValueFieldLength)
      patches.addOwned(location.growth->excessPosition, VLTData(location.growth->excessLength, 0));
  } else if (location.growth) {
    patches.addOwned(4, _VLTIFD0OffsetField(location.growth->originalIFD0, location.header.order));
    newSize = location.growth->originalLength;
  }
  return file.rewrite(patches.patches(), newSize) ? kVLTResultOK : kVLTResultGenericError;
}

VLTResult _VLTDecodeTiff(const char* path, const char* password) {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult opened = VLTOpenCodecFile(path, password, file); opened != kVLTResultOK)
    return opened;
  const auto location = VLTTiffLocatePayload(file->contents());
  if (location.failure != kVLTResultOK) return location.failure;
  if (location.form == VLTTiffSealedForm::Clear)
    return location.blocks.totalBytes == 0 ? kVLTResultOK : kVLTResultWrongPassword;
  if (location.form == VLTTiffSealedForm::FirstImageStrips && location.strips.empty()) return kVLTResultOK;

  VLTData clear;
  const VLTResult unsealed = VLTUnsealPayload(location.joined, password, clear);
  // Added entries, but no payload where they say it starts: it was overwritten.
  if (unsealed == kVLTResultUnexpectedEncryptedState) return kVLTResultDamagedPayload;
  if (unsealed != kVLTResultOK) return unsealed;
  return location.form == VLTTiffSealedForm::FirstImageStrips ? _VLTRestoreFirstForm(*file, location, clear)
                                                              : _VLTRestoreImageBlocks(*file, location, clear);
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
