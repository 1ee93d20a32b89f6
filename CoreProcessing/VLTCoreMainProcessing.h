// The sealed payload that every encrypted picture carries: the clear bytes deflated, then
// encrypted by the crypto service, behind a little-endian header (VLTPayloadHeader.h).
//
// Version 3, written for JPEG: version 2 whose clear bytes are pieces (the picture's data and
// each preview's original bytes).
// Version 1, written for TIFF strips, thumbnails and pixel buffers: a sized payload is exactly
// as long as the bytes it replaces; a grown one (no fill) is only made when the caller allows it.
// Version 2, written for PNG and JPEG: its header also gives the clear length, the ciphertext
// length and the ciphertext's CRC, so damage is found before the password is tried; it fills
// the room it is given when it fits there, and is exactly header + ciphertext otherwise.
#pragma once

#include "VLTPayloadHeader.h"
#include "VLTTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using VLTData = std::vector<std::uint8_t>;

// Seals the visible bytes under the password (NUL-terminated UTF-8) as a version 1 payload.
// Nothing when the sized shape does not fit and `allowGrowth` is zero, or when compression or
// encryption fails.
std::optional<VLTData> VLTCreateCompressedAndEncryptedFromVisibleCF(
    std::span<const std::uint8_t> visible, const char* password, std::uint8_t allowGrowth) noexcept;

// Seals `clear` as a version 2 payload: `room` bytes long (zero fill) when it fits there, else
// exactly header + ciphertext. Nothing when compression or encryption fails. `version` 3 marks
// clear bytes made of pieces (VLTPayloadPieces.h); the layout is the same.
std::optional<VLTData> VLTCreateSealedPayload(std::span<const std::uint8_t> clear, const char* password,
                                              std::size_t room, std::uint32_t version = kVLTPayloadVersion2) noexcept;

// Unseals a payload of either version into `clear`. kVLTResultOK; 2349 no magic (not sealed);
// 2352 damaged (the header's version or lengths are wrong, or the ciphertext's CRC); 2345 the
// password does not open it (for version 1 also: damage the header cannot show); 2351 no
// password; 2348 no memory. Never a partial result.
VLTResult VLTUnsealPayload(std::span<const std::uint8_t> payload, const char* password, VLTData& clear) noexcept;

// Restores the visible bytes of a payload of either version. Nothing for a missing password, a
// payload without the magic, a wrong password or any damage.
std::optional<VLTData> VLTCreateVisibleFromCompressedAndEncryptedCF(
    std::span<const std::uint8_t> payload, const char* password) noexcept;
