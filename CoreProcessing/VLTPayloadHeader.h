// The header of a sealed payload, read and checked without a password, so that a damaged payload
// is told apart from a wrong password before any key is derived. All fields little-endian.
//
// Version 1 (12 bytes): "XTLV" | 1 | fill length N, or 0xFFFFFFFF for none (a grown payload)
//                       | N zero bytes | ciphertext to the end of the payload.
// Version 2 (24 bytes): "XTLV" | 2 | fill length N | clear length L | ciphertext length C
//                       | checksum | N zero bytes | C bytes of ciphertext, and nothing after
//                       them. The checksum is the CRC-32 of the header's first 20 bytes
//                       followed by the ciphertext: any damage to either shows without a key.
// Version 3 (24 bytes): as version 2; the clear bytes are several pieces sealed together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::array<std::uint8_t, 4> kVLTPayloadMagic = {'X', 'T', 'L', 'V'};
inline constexpr std::uint32_t kVLTPayloadVersion = 1;
inline constexpr std::uint32_t kVLTPayloadVersion2 = 2;
// Version 3: the header of version 2; its clear bytes are pieces (VLTPayloadPieces.h).
inline constexpr std::uint32_t kVLTPayloadVersion3 = 3;
inline constexpr std::size_t kVLTPayloadHeaderLength = 12;
inline constexpr std::size_t kVLTPayloadHeaderLength2 = 24;
inline constexpr std::uint32_t kVLTPayloadGrownFill = 0xFFFFFFFF;

enum class VLTPayloadStatus : std::uint8_t {
  NotSealed,  // no magic: not a payload at all
  Damaged,    // the magic, but a version, length or checksum no payload of ours has
  Sound,      // worth trying the password on
};

struct VLTPayloadHeader {
  VLTPayloadStatus status = VLTPayloadStatus::NotSealed;
  std::uint32_t version = 0;
  std::size_t fillLength = 0;
  bool grown = false;  // no fill: the payload is longer than a sized one would be
  std::size_t cipherOffset = 0;
  std::size_t cipherLength = 0;
  std::optional<std::size_t> clearLength;  // versions 2 and 3
};

// True when `bytes` begins with "XTLV"; never looks past the end of a short run.
bool VLTPayloadHasMagic(std::span<const std::uint8_t> bytes) noexcept;

// The checksum of a version 2 payload: CRC-32 (zlib's) of `header` (its first 20 bytes), then
// of `cipher`.
std::uint32_t VLTPayloadChecksum(std::span<const std::uint8_t> header, std::span<const std::uint8_t> cipher) noexcept;

// Reads and checks the header of `payload` (the whole payload, exactly): the version, that the
// fill and ciphertext lie inside it, that the ciphertext is whole AES blocks, and for version 2
// the checksum.
VLTPayloadHeader VLTReadPayloadHeader(std::span<const std::uint8_t> payload) noexcept;
