#include "VLTCorePNGProcessing.h"

#include "VLTCodecFile.h"
#include "VLTCoreMainProcessing.h"
#include "VLTFilePatchList.h"
#include "VLTLog.h"
#include "VLTPNGPayloadLocator.h"
#include "VLTPNGStandIn.h"

#include <algorithm>

namespace {

using Bytes = std::span<const std::uint8_t>;

enum class VLTPNGDirection : std::uint8_t { Encode, Decode };

// What a walk that found nothing to work on means. The encoder reports a picture it could not
// seal as a failure, so that it is never taken for hidden; the decoder has nothing to undo.
VLTResult _VLTResultForLayout(VLTPNGLayoutStatus status, VLTPNGDirection direction) noexcept {
  if (status == VLTPNGLayoutStatus::Damaged) return kVLTResultGenericError;
  return direction == VLTPNGDirection::Encode ? kVLTResultUnsupportedType : kVLTResultOK;
}

void _VLTLogBytes(const char* format, Bytes bytes) {
  if (VLTLogIsEnabled(1)) VLTLog(1, format, VLTLogDescribeBytes(bytes).c_str());
}

// The stand-in IDAT chunk, then the payload spread over "vlSd" chunks.
VLTData _VLTSealedChunks(Bytes standIn, Bytes payload) {
  VLTData chunks;
  VLTPNGAppendChunk(chunks, kVLTPNGTypeIDAT, standIn);
  for (std::size_t at = 0; at < payload.size(); at += kVLTPNGSealedPayloadPieceLength)
    VLTPNGAppendChunk(chunks, kVLTPNGTypeSealedPayload,
                      payload.subspan(at, std::min(kVLTPNGSealedPayloadPieceLength, payload.size() - at)));
  return chunks;
}

VLTResult _VLTEncodePNG(const char* path, const char* password) {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult opened = VLTOpenCodecFile(path, password, file); opened != kVLTResultOK)
    return opened;
  const Bytes contents = file->contents();
  const auto location = VLTPNGLocatePayload(contents);
  if (location.status != VLTPNGLayoutStatus::Found)
    return _VLTResultForLayout(location.status, VLTPNGDirection::Encode);
  if (location.form != VLTPNGSealedForm::Clear) return kVLTResultUnexpectedEncryptedState;
  const auto header = VLTPNGReadImageHeader(contents, location.list);
  const auto standIn = header ? VLTPNGMakeStandInImageData(*header) : std::nullopt;
  if (!standIn) return kVLTResultUnsupportedType;

  const Bytes image = contents.subspan(location.imageStart, location.imageEnd - location.imageStart);
  _VLTLogBytes("[VLT] visibleData %s", image);
  VLTLog(1, "[VLT] Encrypting...");
  const auto payload = VLTCreateSealedPayload(image, password, 0);
  if (!payload) return kVLTResultGenericError;
  _VLTLogBytes("[VLT] encryptedData %s", *payload);

  const VLTData sealedChunks = _VLTSealedChunks(*standIn, *payload);
  const Bytes after = contents.subspan(location.imageEnd);
  const VLTFilePatch patches[] = {
      {location.imageStart, sealedChunks},
      {location.imageStart + sealedChunks.size(), after},
  };
  const std::uint64_t newSize = location.imageStart + sealedChunks.size() + after.size();
  return file->rewrite(patches, newSize) ? kVLTResultOK : kVLTResultGenericError;
}

// The first form: the first IDAT chunk's data back in place, with its own length.
VLTResult _VLTRestoreFirstIDAT(VLTInPlaceFile& file, const VLTPNGPayloadLocation& location,
                               const char* password) {
  const auto& chunk = location.list.chunks[location.firstIDAT];
  const Bytes sealed = file.contents().subspan(chunk.dataOffset(), chunk.length);
  VLTData restored;
  if (const VLTResult unsealed = VLTUnsealPayload(sealed, password, restored); unsealed != kVLTResultOK)
    return unsealed;
  _VLTLogBytes("[VLT] visible data %s", restored);
  return VLTPNGRewriteChunkData(file, chunk, restored);
}

// The second form: the sealed chunks go back where the first stand-in IDAT (or, were it removed,
// the first payload chunk) stands; the other stand-in and payload chunks go; every other chunk,
// one another program added included, stays in its order.
VLTResult _VLTRestoreImageChunks(VLTInPlaceFile& file, const VLTPNGPayloadLocation& location,
                                 const char* password) {
  const Bytes contents = file.contents();
  const VLTData payload = VLTPNGJoinPayload(contents, location);
  VLTData image;
  const VLTResult unsealed = VLTUnsealPayload(payload, password, image);
  // Payload chunks without a payload in them: something cut or overwrote it.
  if (unsealed == kVLTResultUnexpectedEncryptedState) return kVLTResultDamagedPayload;
  if (unsealed != kVLTResultOK) return unsealed;

  const auto& chunks = location.list.chunks;
  const auto& firstPiece = chunks[location.payloadChunks.front()];
  const std::size_t from = location.hasIDAT ? std::min(chunks[location.firstIDAT].start, firstPiece.start)
                                            : firstPiece.start;
  VLTFilePatchList patches;
  std::uint64_t at = from;
  bool imagePlaced = false;
  for (const auto& chunk : chunks) {
    if (chunk.start < from) continue;
    if (chunk.is(kVLTPNGTypeIDAT) || chunk.is(kVLTPNGTypeSealedPayload)) {
      if (imagePlaced) continue;
      patches.add(at, image);
      at += image.size();
      imagePlaced = true;
      continue;
    }
    patches.add(at, contents.subspan(chunk.start, chunk.end() - chunk.start));
    at += chunk.end() - chunk.start;
  }
  const Bytes after = contents.subspan(location.list.end);
  patches.add(at, after);
  at += after.size();
  return file.rewrite(patches.patches(), at) ? kVLTResultOK : kVLTResultGenericError;
}

VLTResult _VLTDecodePNG(const char* path, const char* password) {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult opened = VLTOpenCodecFile(path, password, file); opened != kVLTResultOK)
    return opened;
  const auto location = VLTPNGLocatePayload(file->contents());
  if (location.status != VLTPNGLayoutStatus::Found)
    return _VLTResultForLayout(location.status, VLTPNGDirection::Decode);
  VLTLog(1, "[VLT] Decrypting...");
  switch (location.form) {
    case VLTPNGSealedForm::Clear: return kVLTResultUnexpectedEncryptedState;
    case VLTPNGSealedForm::FirstIDAT: return _VLTRestoreFirstIDAT(*file, location, password);
    case VLTPNGSealedForm::ImageChunks: return _VLTRestoreImageChunks(*file, location, password);
  }
  return kVLTResultGenericError;
}

}  // namespace

VLTResult VLTEncodePNGFileAtPath(const char* path, const char* password) noexcept {
  try {
    return _VLTEncodePNG(path, password);
  } catch (...) {  // allocation failure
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
