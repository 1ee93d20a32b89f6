// Where a PNG file keeps its sealed payload, told from the chunks alone, for the codec and for
// anyone who inspects a file. Two forms exist:
//  - first IDAT (the first form): the first IDAT chunk's data is a version 1 payload of that
//    data; the other chunks are as they were.
//  - image chunks (the second form): every chunk from the first IDAT to the last IDAT or fdAT,
//    whole and byte for byte, is sealed into one payload spread over "vlSd" chunks; stand-in
//    IDAT chunks take their place. A file with any "vlSd" chunk is of this form.
#pragma once

#include "VLTPNGChunks.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class VLTPNGLayoutStatus : std::uint8_t {
  Found,    // chunks to seal or a sealed form to restore
  NotPNG,   // the signature differs
  NoIDAT,   // the chunks end (or stop making sense) before an IDAT chunk, and none is sealed
  Damaged,  // image data or a payload chunk runs past the end of the file, or frame data
            // comes before the first IDAT: it cannot be sealed or restored whole
};

enum class VLTPNGSealedForm : std::uint8_t { Clear, FirstIDAT, ImageChunks };

struct VLTPNGPayloadLocation {
  VLTPNGLayoutStatus status = VLTPNGLayoutStatus::NotPNG;
  VLTPNGSealedForm form = VLTPNGSealedForm::Clear;
  VLTPNGChunkList list;
  std::size_t firstIDAT = 0;  // index into list.chunks (when the file has an IDAT chunk)
  bool hasIDAT = false;
  // Clear: the chunks to seal, [first IDAT, last IDAT or fdAT], as byte offsets.
  std::size_t imageStart = 0;
  std::size_t imageEnd = 0;
  std::vector<std::size_t> payloadChunks;  // ImageChunks: indices of the "vlSd" chunks, in order
};

VLTPNGPayloadLocation VLTPNGLocatePayload(std::span<const std::uint8_t> bytes);

// The sealed payload: the first IDAT's data, or the "vlSd" chunks' data joined. Empty when clear.
std::vector<std::uint8_t> VLTPNGJoinPayload(std::span<const std::uint8_t> bytes,
                                            const VLTPNGPayloadLocation& location);

// Where the payload starts in the file (its first byte, or that of its first piece).
std::size_t VLTPNGPayloadOffset(const VLTPNGPayloadLocation& location) noexcept;
