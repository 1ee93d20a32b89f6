#include "VLTCorePNGProcessing.h"

#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTLog.h"
#include "VLTPNGChunks.h"

namespace {

enum class VLTPNGDirection : std::uint8_t { Encode, Decode };

// What a walk that found no usable IDAT chunk means. The encoder reports a picture it could
// not seal as a failure, so that it is never taken for hidden; the decoder has nothing to undo.
VLTResult _VLTResultForWalk(VLTPNGWalkStatus status, VLTPNGDirection direction) noexcept {
  if (status == VLTPNGWalkStatus::Damaged) return kVLTResultGenericError;
  return direction == VLTPNGDirection::Encode ? kVLTResultUnsupportedType : kVLTResultOK;
}

void _VLTLogBytes(const char* format, std::span<const std::uint8_t> bytes) {
  if (VLTLogIsEnabled(1)) VLTLog(1, format, VLTLogDescribeBytes(bytes).c_str());
}

void _VLTLogOptionalBytes(const char* format, const std::optional<VLTData>& bytes) {
  if (!VLTLogIsEnabled(1)) return;
  if (bytes) _VLTLogBytes(format, *bytes);
  else VLTLog(1, format, "(null)");
}

VLTResult _VLTEncodePNG(const char* path, const char* password) {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult opened = VLTOpenCodecFile(path, password, file); opened != kVLTResultOK)
    return opened;
  const auto idat = VLTPNGFindFirstIDAT(file->contents());
  if (idat.status != VLTPNGWalkStatus::Found) return _VLTResultForWalk(idat.status, VLTPNGDirection::Encode);

  const auto visible = file->contents().subspan(idat.chunk.dataOffset(), idat.chunk.length);
  _VLTLogBytes("[VLT] visibleData %s", visible);
  VLTLog(1, "[VLT] Encrypting...");
  if (VLTPayloadHasMagic(visible)) return kVLTResultUnexpectedEncryptedState;

  // With growth allowed the payload keeps the chunk's length whenever it fits there (sized),
  // exactly as sealing without growth would make it; only when it does not (the already
  // compressed data of most photos) is it grown, and the chunk grows with it.
  const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(visible, password, 1);
  _VLTLogOptionalBytes("[VLT] encryptedData %s", payload);
  if (!payload) return kVLTResultGenericError;
  return VLTPNGRewriteChunkData(*file, idat.chunk, *payload);
}

VLTResult _VLTDecodePNG(const char* path, const char* password) {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult opened = VLTOpenCodecFile(path, password, file); opened != kVLTResultOK)
    return opened;
  const auto idat = VLTPNGFindFirstIDAT(file->contents());
  if (idat.status != VLTPNGWalkStatus::Found) return _VLTResultForWalk(idat.status, VLTPNGDirection::Decode);

  const auto sealed = file->contents().subspan(idat.chunk.dataOffset(), idat.chunk.length);
  _VLTLogBytes("[VLT] crypted data %s", sealed);
  VLTLog(1, "[VLT] Decrypting...");
  if (!VLTPayloadHasMagic(sealed)) return kVLTResultUnexpectedEncryptedState;

  const auto restored = VLTCreateVisibleFromCompressedAndEncryptedCF(sealed, password);
  _VLTLogOptionalBytes("[VLT] visible data %s", restored);
  if (!restored) return kVLTResultWrongPassword;
  // The restored data takes the chunk with its own length: a grown payload shrinks back.
  return VLTPNGRewriteChunkData(*file, idat.chunk, *restored);
}

}  // namespace

VLTResult VLTEncodePNGFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTEncodePNG(path, password);
  } catch (...) {  // allocation failure while logging
    return kVLTResultGenericError;
  }
}

VLTResult VLTDecodePNGFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTDecodePNG(path, password);
  } catch (...) {
    return kVLTResultGenericError;
  }
}
