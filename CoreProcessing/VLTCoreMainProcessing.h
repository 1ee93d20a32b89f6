// The sealed payload that every encrypted picture carries: the visible bytes deflated, then
// encrypted by the crypto service, behind a 12-byte little-endian header:
//   "XTLV" | version 1 | fill length N | N zero bytes | ciphertext to the end.
// A sized payload is exactly as long as the bytes it replaces; a grown one (N = 0xFFFFFFFF,
// no fill) is 12 bytes longer than its ciphertext and only made when the caller allows it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using VLTData = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 4> kVLTPayloadMagic = {'X', 'T', 'L', 'V'};
inline constexpr std::uint32_t kVLTPayloadVersion = 1;
inline constexpr std::size_t kVLTPayloadHeaderLength = 12;
inline constexpr std::uint32_t kVLTPayloadGrownFill = 0xFFFFFFFF;

// True when `bytes` begins with "XTLV"; never looks past the end of a short run.
bool VLTPayloadHasMagic(std::span<const std::uint8_t> bytes) noexcept;

// Seals the visible bytes under the password (NUL-terminated UTF-8). Nothing when the sized
// shape does not fit and `allowGrowth` is zero, or when compression or encryption fails.
std::optional<VLTData> VLTCreateCompressedAndEncryptedFromVisibleCF(
    std::span<const std::uint8_t> visible, const char* password, std::uint8_t allowGrowth) noexcept;

// Restores the visible bytes of a payload. Nothing for a missing password, a payload without
// the magic or too short, a wrong password or any damage: never a partial picture.
std::optional<VLTData> VLTCreateVisibleFromCompressedAndEncryptedCF(
    std::span<const std::uint8_t> payload, const char* password) noexcept;
