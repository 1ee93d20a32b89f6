#include "VLTCoreJPEGProcessing.h"

#include "VLTBinaryReader.h"
#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTFileAccess.h"
#include "VLTJPEGLayout.h"
#include "VLTJPEGPayloadLocator.h"
#include "VLTJPEGSegmentWalker.h"
#include "VLTLog.h"

#include <array>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr std::array<std::uint8_t, 2> kEndOfImage = {0xFF, 0xD9};

using Bytes = std::span<const std::uint8_t>;

void _VLTLogBytes(const char* format, Bytes bytes) {
  if (VLTLogIsEnabled(1)) VLTLog(1, format, VLTLogDescribeBytes(bytes).c_str());
}

// The one write of a call: the scrambled thumbnails, then `data` at the data start, FF D9 after
// it when asked, and the file ends there.
VLTResult _VLTWriteBack(VLTInPlaceFile& file, const VLTJPEGLayout& layout, Bytes data, bool endOfImage) {
  std::vector<VLTFilePatch> patches;
  layout.thumbnails.appendPatches(patches);
  patches.push_back({layout.dataStart, data});
  std::uint64_t newSize = layout.dataStart + data.size();
  if (endOfImage) {
    patches.push_back({newSize, kEndOfImage});
    newSize += kEndOfImage.size();
  }
  return file.rewrite(patches, newSize) ? kVLTResultOK : kVLTResultGenericError;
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
  // (padding, trailers, appended pictures or video), so all of it comes back byte for byte. The
  // payload takes the room up to the last two bytes when it fits, and FF D9 ends the file.
  const Bytes visible = contents.subspan(layout.dataStart);
  _VLTLogBytes("[VLT] visibleData %s", visible);
  VLTLog(1, "[VLT] Encrypting...");
  const auto payload = VLTCreateSealedPayload(visible, password, visible.size() - kEndOfImage.size());
  // Sealing gives nothing only when memory runs out or the region is too large for the payload
  // format. Refuse then: the file has not been touched.
  if (!payload) return kVLTResultGenericError;
  _VLTLogBytes("[VLT] encryptedData %s", *payload);
  return _VLTWriteBack(*file, layout, *payload, true);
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
  const Bytes payload = contents.subspan(location.offset, location.length);
  _VLTLogBytes("[VLT] crypted data %s", payload);
  VLTLog(1, "[VLT] Decrypting...");
  VLTData visible;
  if (const VLTResult unsealed = VLTUnsealPayload(payload, password, visible); unsealed != kVLTResultOK)
    return unsealed;
  _VLTLogBytes("[VLT] visible data %s", visible);
  // Also when the payload lay ten bytes in, the restored bytes go to the data start. The first
  // form sealed the bytes before the last two, which it always ended with FF D9.
  return _VLTWriteBack(*file, layout, visible, location.form == VLTJPEGSealedForm::ToLastTwoBytes);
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
