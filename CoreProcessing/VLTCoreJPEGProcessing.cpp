#include "VLTCoreJPEGProcessing.h"

#include "VLTBinaryReader.h"
#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTFileAccess.h"
#include "VLTFilePatchList.h"
#include "VLTJPEGEmbeddedPictures.h"
#include "VLTJPEGLayout.h"
#include "VLTJPEGPayloadLocator.h"
#include "VLTJPEGPreviewStandIn.h"
#include "VLTJPEGSegmentWalker.h"
#include "VLTLog.h"
#include "VLTPayloadPieces.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 2> kEndOfImage = {0xFF, 0xD9};
// A stand-in names its preview by a 16-bit index.
constexpr std::size_t kLargestPreviewCount = 0x10000;

using Bytes = std::span<const std::uint8_t>;

void _VLTLogBytes(const char* format, Bytes bytes) {
  if (VLTLogIsEnabled(1)) VLTLog(1, format, VLTLogDescribeBytes(bytes).c_str());
}

// The one write of a call: the patches gathered before, then `data` at the data start, FF D9
// after it when asked, and the file ends there.
VLTResult _VLTWriteBack(VLTInPlaceFile& file, const VLTJPEGLayout& layout, VLTFilePatchList& patches, Bytes data,
                        bool endOfImage) {
  patches.add(layout.dataStart, data);
  std::uint64_t newSize = layout.dataStart + data.size();
  if (endOfImage) {
    patches.add(newSize, kEndOfImage);
    newSize += kEndOfImage.size();
  }
  return file.rewrite(patches.patches(), newSize) ? kVLTResultOK : kVLTResultGenericError;
}

// The checksum field of a version 2 or 3 payload, which names the stand-ins sealed with it.
std::uint32_t _VLTSealId(Bytes payload) {
  return VLTLoadU32(payload, 20, VLTByteOrder::LittleEndian).value_or(0);
}

// Each preview's place gets its stand-in, of the same length.
bool _VLTAddStandIns(std::span<const VLTJPEGEmbeddedPicture> previews, std::uint32_t sealId,
                     VLTFilePatchList& patches) {
  for (std::size_t index = 0; index < previews.size(); ++index) {
    const auto& preview = previews[index];
    auto standIn = VLTMakePreviewStandIn(static_cast<std::uint16_t>(index), preview.length, sealId,
                                         preview.width, preview.height);
    if (!standIn) return false;
    patches.addOwned(preview.offset, std::move(*standIn));
  }
  return true;
}

VLTResult _VLTEncode(const char* path, const char* password) {
  if (const VLTResult refused = VLTCodecCheckArguments(path, password)) return refused;
  auto file = VLTInPlaceFile::open(path);
  if (!file) return kVLTResultGenericError;
  const Bytes contents = file->contents();
  const VLTJPEGLayout layout = VLTReadJPEGLayout(contents, VLTJPEGCodecRole::Encoder);
  if (layout.failure != kVLTResultOK) return layout.failure;
  // No scan data reached: nothing could be hidden, so "sealed" would be a false report that the
  // caller would act on (tag the photo as encrypted). The file is untouched.
  if (!layout.dataFound) return kVLTResultUnsupportedType;

  VLTLog(1, "[VLT] == JPEG Data is found");
  VLTLog(1, " -- rea data start %d", static_cast<int>(layout.dataStart));
  const std::uint16_t lastTwo = *VLTLoadU16(contents, contents.size() - 2, VLTByteOrder::BigEndian);
  VLTLog(1, "[VLT] Checking end chunk  %x size %d, %s", lastTwo, layout.scanHeaderLength,
         _EXIFChunkName(lastTwo));
  if (VLTJPEGLocatePayload(contents, layout).form != VLTJPEGSealedForm::Clear)
    return kVLTResultUnexpectedEncryptedState;

  // Everything after the scan header is sealed, the end of image and whatever follows it too
  // (padding, trailers, appended pictures or video), so all of it comes back byte for byte; so
  // is every picture embedded before the scan. The payload takes the room up to the last two
  // bytes when it fits, and FF D9 ends the file.
  const Bytes visible = contents.subspan(layout.dataStart);
  const auto previews = VLTFindEmbeddedPictures(contents, layout.segments);
  if (previews.size() > kLargestPreviewCount) return kVLTResultUnsupportedType;
  std::vector<VLTPayloadPiece> pieces{visible};
  for (const auto& preview : previews) pieces.push_back(contents.subspan(preview.offset, preview.length));
  const auto clear = VLTJoinPayloadPieces(pieces);
  if (!clear) return kVLTResultUnsupportedType;  // over 4 GiB: beyond the payload's lengths

  _VLTLogBytes("[VLT] visibleData %s", visible);
  VLTLog(1, "[VLT] Encrypting...");
  const auto payload = VLTCreateSealedPayload(*clear, password, visible.size() - kEndOfImage.size(), kVLTPayloadVersion3);
  // Sealing gives nothing only when memory runs out or the region is too large for the payload
  // format. Refuse then: the file has not been touched.
  if (!payload) return kVLTResultGenericError;
  _VLTLogBytes("[VLT] encryptedData %s", *payload);
  VLTFilePatchList patches;
  if (!_VLTAddStandIns(previews, _VLTSealId(*payload), patches)) return kVLTResultGenericError;
  return _VLTWriteBack(*file, layout, patches, *payload, true);
}

// Puts each preview back where its stand-in now lies, found by content: an editor may have
// moved it. A stand-in another program removed or changed cannot be matched; its preview is
// not put back, and the log says so, while the picture itself is restored whole.
void _VLTPutPreviewsBack(Bytes contents, const VLTJPEGLayout& layout, std::uint32_t sealId,
                         std::span<const VLTPayloadPiece> previews, VLTFilePatchList& patches) {
  std::vector<bool> placed(previews.size(), false);
  for (const auto& standIn : VLTFindPreviewStandIns(contents, layout.dataStart, sealId)) {
    if (standIn.index >= previews.size() || placed[standIn.index] || previews[standIn.index].size() != standIn.length)
      continue;
    patches.add(standIn.offset, previews[standIn.index]);
    placed[standIn.index] = true;
  }
  const auto missing = static_cast<std::size_t>(std::count(placed.begin(), placed.end(), false));
  if (missing != 0)
    VLTLog(0, "[VLT] %zu of %zu embedded previews were removed or changed by another program and are not put back",
           missing, previews.size());
}

VLTResult _VLTDecode(const char* path, const char* password) {
  if (const VLTResult refused = VLTCodecCheckArguments(path, password)) return refused;
  VLTLog(1, "[VLT] decoding a JPEG at path %s", path);
  auto file = VLTInPlaceFile::open(path);
  if (!file) return kVLTResultGenericError;
  const Bytes contents = file->contents();
  const VLTJPEGLayout layout = VLTReadJPEGLayout(contents, VLTJPEGCodecRole::Decoder);
  if (layout.failure != kVLTResultOK || !layout.dataFound) return layout.failure;

  const auto location = VLTJPEGLocatePayload(contents, layout);
  if (location.form == VLTJPEGSealedForm::Clear) return kVLTResultUnexpectedEncryptedState;
  // The first forms scrambled the EXIF thumbnail, and refused files whose EXIF byte order is
  // unknown: such a file was never sealed by them.
  const auto scramble = location.form == VLTJPEGSealedForm::WithPreviews
                            ? std::optional<VLTThumbnailScramble>{VLTThumbnailScramble{}}
                            : VLTPlanThumbnailScramble(contents, layout);
  if (!scramble) return kVLTResultGenericError;
  const Bytes payload = contents.subspan(location.offset, location.length);
  _VLTLogBytes("[VLT] crypted data %s", payload);
  VLTLog(1, "[VLT] Decrypting...");
  VLTData visible;
  if (const VLTResult unsealed = VLTUnsealPayload(payload, password, visible); unsealed != kVLTResultOK)
    return unsealed;
  _VLTLogBytes("[VLT] visible data %s", visible);

  VLTFilePatchList patches;
  std::vector<VLTFilePatch> scrambled;
  scramble->appendPatches(scrambled);
  for (const auto& patch : scrambled) patches.add(patch.offset, patch.bytes);
  if (location.form != VLTJPEGSealedForm::WithPreviews)
    // Also when the payload lay ten bytes in, the restored bytes go to the data start. The
    // first form sealed the bytes before the last two, which it always ended with FF D9.
    return _VLTWriteBack(*file, layout, patches, visible, location.form == VLTJPEGSealedForm::ToLastTwoBytes);

  // A payload that opens with the password but does not split into the picture's data and
  // its previews was not made by sealing.
  const auto pieces = VLTSplitPayloadPieces(visible);
  if (!pieces || pieces->empty()) return kVLTResultDamagedPayload;
  _VLTPutPreviewsBack(contents, layout, _VLTSealId(payload), std::span(*pieces).subspan(1), patches);
  return _VLTWriteBack(*file, layout, patches, pieces->front(), false);
}

}  // namespace

VLTResult VLTEncodeJPEGFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTEncode(path, password);
  } catch (const std::bad_alloc&) {
    return kVLTResultGenericError;
  }
}

VLTResult VLTDecodeJPEGFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTDecode(path, password);
  } catch (const std::bad_alloc&) {
    return kVLTResultGenericError;
  }
}
