/*
 * Reads a sealed payload's header without any key. VLTReadPayloadHeader checks the magic, marks
 * the header Damaged, reads the version at offset 4 and passes the payload to the version 1 reader
 * or to the version 2 reader, which version 3 shares. Each reader starts from that Damaged header
 * and sets Sound only once every length and, for versions 2 and 3, the checksum agree, so any
 * early return leaves it Damaged.
 */
#include "VLTPayloadHeader.h"

#include "VLTBinaryReader.h"

#include <algorithm>
#include <zlib.h>

namespace {

constexpr std::size_t kCipherBlock = 16;

// An empty ciphertext is refused as well as a partial block: 32 bytes pass, while 0 or 20 do not.
bool _VLTWholeBlocks(std::size_t cipherLength) noexcept {
  return cipherLength > 0 && cipherLength % kCipherBlock == 0;
}

VLTPayloadHeader _VLTReadVersion1(std::span<const std::uint8_t> payload, VLTPayloadHeader header) {
  if (payload.size() < kVLTPayloadHeaderLength) return header;
  const std::uint32_t fill = *VLTLoadU32(payload, 8, VLTByteOrder::LittleEndian);
  // The value 0xFFFFFFFF means no fill, which puts the ciphertext at offset 12; any other value N
  // puts it at 12 + N.
  header.grown = fill == kVLTPayloadGrownFill;
  header.fillLength = header.grown ? 0 : fill;
  header.cipherOffset = kVLTPayloadHeaderLength + header.fillLength;
  // A fill that runs past the end leaves cipherLength at 0 and the status Damaged.
  if (header.cipherOffset > payload.size()) return header;
  header.cipherLength = payload.size() - header.cipherOffset;
  if (_VLTWholeBlocks(header.cipherLength)) header.status = VLTPayloadStatus::Sound;
  return header;
}

VLTPayloadHeader _VLTReadVersion2(std::span<const std::uint8_t> payload, VLTPayloadHeader header) {
  if (payload.size() < kVLTPayloadHeaderLength2) return header;
  const auto field = [&](std::size_t offset) {
    return std::size_t{*VLTLoadU32(payload, offset, VLTByteOrder::LittleEndian)};
  };
  header.fillLength = field(8);
  // In versions 2 and 3 a grown payload shows as a fill length of 0, not as a sentinel value.
  header.grown = header.fillLength == 0;
  header.clearLength = field(12);
  header.cipherLength = field(16);
  header.cipherOffset = kVLTPayloadHeaderLength2 + header.fillLength;
  // Every length must add up to the payload exactly: a cut or lengthened payload is damage.
  if (!VLTRangeFits(header.cipherOffset, header.cipherLength, payload.size()) ||
      header.cipherOffset + header.cipherLength != payload.size() || !_VLTWholeBlocks(header.cipherLength))
    return header;
  const auto cipher = payload.subspan(header.cipherOffset, header.cipherLength);
  // The stored checksum at offset 20 covers the first 20 header bytes and the ciphertext; the fill
  // between them is not covered.
  if (VLTPayloadChecksum(payload.first(20), cipher) == field(20)) header.status = VLTPayloadStatus::Sound;
  return header;
}

}  // namespace

std::uint32_t VLTPayloadChecksum(std::span<const std::uint8_t> header, std::span<const std::uint8_t> cipher) noexcept {
  // Payloads stay below 2 GiB (the clear run's limit), inside what one zlib call takes.
  const uLong crc = crc32(0, header.data(), static_cast<uInt>(header.size()));
  return static_cast<std::uint32_t>(crc32(crc, cipher.data(), static_cast<uInt>(cipher.size())));
}

bool VLTPayloadHasMagic(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= kVLTPayloadMagic.size() &&
         std::equal(kVLTPayloadMagic.begin(), kVLTPayloadMagic.end(), bytes.begin());
}

VLTPayloadHeader VLTReadPayloadHeader(std::span<const std::uint8_t> payload) noexcept {
  VLTPayloadHeader header;
  if (!VLTPayloadHasMagic(payload)) return header;
  header.status = VLTPayloadStatus::Damaged;
  const auto version = VLTLoadU32(payload, 4, VLTByteOrder::LittleEndian);
  if (!version) return header;
  header.version = *version;
  if (*version == kVLTPayloadVersion) return _VLTReadVersion1(payload, header);
  // An unknown version stays Damaged, with its number recorded.
  if (*version == kVLTPayloadVersion2 || *version == kVLTPayloadVersion3) return _VLTReadVersion2(payload, header);
  return header;
}
