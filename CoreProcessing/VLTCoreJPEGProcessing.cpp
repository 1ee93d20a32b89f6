#include "VLTCoreJPEGProcessing.h"

#include "VLTBinaryReader.h"
#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTFileAccess.h"
#include "VLTJPEGLayout.h"
#include "VLTJPEGSegmentWalker.h"
#include "VLTLog.h"

#include <array>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 2> kEndOfImage = {0xFF, 0xD9};
// A payload found this far into the data region is unsealed from there.
constexpr std::size_t kShiftedPayloadOffset = 10;

using Bytes = std::span<const std::uint8_t>;

void _VLTLogBytes(const char* format, Bytes bytes) {
  if (VLTLogIsEnabled(1)) VLTLog(1, format, VLTLogDescribeBytes(bytes).c_str());
}

// The one write of a call: the scrambled thumbnails, then `data` at the data start and FF D9
// right after it, which is where the file now ends.
VLTResult _VLTWriteBack(VLTInPlaceFile& file, const VLTJPEGLayout& layout, Bytes data) {
  std::vector<VLTFilePatch> patches;
  layout.thumbnails.appendPatches(patches);
  patches.push_back({layout.dataStart, data});
  patches.push_back({layout.dataStart + data.size(), kEndOfImage});
  const std::uint64_t newSize = layout.dataStart + data.size() + kEndOfImage.size();
  return file.rewrite(patches, newSize) ? kVLTResultOK : kVLTResultGenericError;
}

Bytes _VLTDataRegion(Bytes contents, const VLTJPEGLayout& layout) {
  return contents.subspan(layout.dataStart, contents.size() - 2 - layout.dataStart);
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
  const Bytes visible = _VLTDataRegion(contents, layout);
  VLTLog(1, "[VLT] Checking end chunk  %x size %d, %s", lastTwo, layout.scanHeaderLength,
         _EXIFChunkName(lastTwo));
  _VLTLogBytes("[VLT] visibleData %s", visible);
  if (VLTPayloadHasMagic(visible)) return kVLTResultUnexpectedEncryptedState;
  // Restoring always ends the file with FF D9. Any other last two bytes (a truncated scan, data
  // appended behind the picture) would come back altered, so such a file is not sealed at all.
  if (lastTwo != kVLTJPEGMarkerEOI) return kVLTResultUnsupportedType;

  VLTLog(1, "[VLT] Encrypting...");
  const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(visible, password, 1);
  // With growth allowed, sealing gives nothing only when memory runs out or the region is too
  // large for the payload format. Refuse then: the file has not been touched.
  if (!payload) return kVLTResultGenericError;
  _VLTLogBytes("[VLT] encryptedData %s", *payload);
  return _VLTWriteBack(*file, layout, *payload);
}

// The payload at the start of the data region, or at offset 10 of it; nothing when neither
// place carries the magic.
std::optional<Bytes> _VLTFindPayload(Bytes region) {
  if (VLTPayloadHasMagic(region)) return region;
  if (region.size() > kShiftedPayloadOffset && VLTPayloadHasMagic(region.subspan(kShiftedPayloadOffset)))
    return region.subspan(kShiftedPayloadOffset);
  return std::nullopt;
}

VLTResult _VLTDecode(const char* path, const char* password) {
  if (const VLTResult refused = VLTCodecCheckArguments(path, password)) return refused;
  VLTLog(1, "[VLT] decoding a JPEG at path %s", path);
  auto file = VLTInPlaceFile::open(path);
  if (!file) return kVLTResultGenericError;
  const Bytes contents = file->contents();
  const VLTJPEGLayout layout = VLTReadJPEGLayout(contents, VLTJPEGCodecRole::Decoder);
  if (layout.failure != kVLTResultOK || !layout.dataFound) return layout.failure;

  const auto payload = _VLTFindPayload(_VLTDataRegion(contents, layout));
  if (!payload) return kVLTResultUnexpectedEncryptedState;
  _VLTLogBytes("[VLT] crypted data %s", *payload);
  VLTLog(1, "[VLT] Decrypting...");
  const auto visible = VLTCreateVisibleFromCompressedAndEncryptedCF(*payload, password);
  if (!visible) return kVLTResultWrongPassword;
  _VLTLogBytes("[VLT] visible data %s", *visible);
  // Also in the offset-10 case the restored bytes go to the data start.
  return _VLTWriteBack(*file, layout, *visible);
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
