/*
 * Maps a type identifier and an operation to a codec route by scanning a fixed five-row table in
 * order. A missing row or a row whose route has no codec yields nothing, which sends the caller to
 * the bitmap path.
 */
#include "VLTCoreCodecDispatch.h"

#include "VLTCoreCanonRawProcessing.h"
#include "VLTCoreJPEGProcessing.h"
#include "VLTCoreNikonRawProcessing.h"
#include "VLTCorePNGProcessing.h"
#include "VLTCoreTiffProcessing.h"
#include "VLTUniformType.h"

#include <array>

namespace {

struct _VLTCodecRow {
  std::string_view type;
  VLTCodecRoute encrypt;
  VLTCodecRoute decrypt;  // no codec: the bitmap path
};

// The reloadsResult flag is set only for unsealing PNG and JPEG, so only those two restored files
// are read back as the processed images.
const std::array<_VLTCodecRow, 5> kVLTCodecTable = {{
    {kVLTTypePNG, {VLTEncodePNGFileAtPath, false}, {VLTDecodePNGFileAtPath, true}},
    {kVLTTypeTIFF, {VLTEncodeTiffFileAtPath, false}, {VLTDecodeTiffFileAtPath, false}},
    {kVLTTypeCanonRaw, {VLTEncodeCanonRawFileAtPath, false}, {VLTDecodeCanonRawFileAtPath, false}},
    {kVLTTypeNikonRaw, {VLTEncodeNikonRawFileAtPath, false}, {nullptr, false}},
    {kVLTTypeJPEG, {VLTEncodeJPEGFileAtPath, false}, {VLTDecodeJPEGFileAtPath, true}},
}};

}  // namespace

std::optional<VLTCodecRoute> VLTCodecRouteForType(std::string_view type, VLTOperation operation) noexcept {
  // Inject, or any other value, never gets a codec.
  if (operation != kVLTOperationEncrypt && operation != kVLTOperationDecrypt) return std::nullopt;
  for (const _VLTCodecRow& row : kVLTCodecTable) {
    if (row.type != type) continue;
    const VLTCodecRoute& route = operation == kVLTOperationEncrypt ? row.encrypt : row.decrypt;
    // The NEF decrypt entry has no codec, so it yields nothing rather than an empty route.
    if (!route.codec) return std::nullopt;
    return route;
  }
  return std::nullopt;
}

// Unknown types get the properties too.
bool VLTInjectWritesImageProperties(std::string_view type) noexcept {
  return type != kVLTTypePNG && type != kVLTTypeTIFF;
}
