/*
 * Reads a sealed payload's header without a password. After the magic check, the little-endian
 * 32-bit words at offsets 4 and 8 give the version and the fill. Whatever follows the header is
 * split into fill and ciphertext.
 */
#include "VLTToolPayloadShape.h"

#include "VLTBinaryReader.h"
#include "VLTCoreMainProcessing.h"

std::optional<VLTToolPayloadShape> VLTToolReadPayloadShape(std::span<const std::uint8_t> payload) noexcept {
  if (!VLTPayloadHasMagic(payload)) return std::nullopt;
  VLTToolPayloadShape shape;
  shape.length = payload.size();
  const auto version = VLTLoadU32(payload, 4, VLTByteOrder::LittleEndian);
  const auto fill = VLTLoadU32(payload, 8, VLTByteOrder::LittleEndian);
  // A payload that has the magic but is too short for either word still yields a shape, marked
  // damaged, with only its length set.
  if (!version || !fill) {
    shape.damaged = true;
    return shape;
  }
  shape.version = *version;
  const std::size_t afterHeader = payload.size() - kVLTPayloadHeaderLength;
  if (*fill == kVLTPayloadGrownFill) {
    shape.grown = true;
    shape.cipherLength = afterHeader;
  } else if (*fill <= afterHeader) {
    shape.fillLength = *fill;
    shape.cipherLength = afterHeader - *fill;
  } else {
    shape.damaged = true;
  }
  return shape;
}
