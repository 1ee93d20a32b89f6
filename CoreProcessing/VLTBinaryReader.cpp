/*
 * Implements the reader declared in the header and the free integer load and store helpers it
 * relies on. Each method that moves the reader first checks the request against the span's size
 * and changes _position only when that check passes, so a failed read leaves the reader as it was.
 * readU16 and readU32 go through the absolute-offset accessors u16At and u32At. Those call
 * VLTLoadU16 and VLTLoadU32, thin wrappers over one template that assembles bytes in the requested
 * order.
 */
#include "VLTBinaryReader.h"

namespace {

template <typename T>
std::optional<T> _VLTLoad(std::span<const std::uint8_t> bytes, std::size_t offset,
                          VLTByteOrder order) noexcept {
  if (!VLTRangeFits(offset, sizeof(T), bytes.size())) return std::nullopt;
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // Big-endian takes bytes from the lowest address up, and little-endian from the highest down;
    // each byte shifts the earlier ones up. For bytes 12 34, big-endian gives 0x1234 and
    // little-endian gives 0x3412.
    const std::size_t index = order == VLTByteOrder::BigEndian ? i : sizeof(T) - 1 - i;
    // For uint16_t the shift is done in int, and the cast keeps the low bits.
    value = static_cast<T>((value << 8) | bytes[offset + index]);
  }
  return value;
}

template <typename T>
bool _VLTStore(std::span<std::uint8_t> bytes, std::size_t offset, T value,
               VLTByteOrder order) noexcept {
  if (!VLTRangeFits(offset, sizeof(T), bytes.size())) return false;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // Byte i of the value counts from the least significant byte. Big-endian puts it at the
    // mirrored position, so 0x1234 becomes 12 34 and little-endian gives 34 12.
    const std::size_t index = order == VLTByteOrder::BigEndian ? sizeof(T) - 1 - i : i;
    bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return true;
}

}  // namespace

bool VLTBinaryReader::seek(std::size_t offset) noexcept {
  // An offset equal to the size is accepted, so the reader can stand at the end with nothing left
  // to read.
  if (offset > _bytes.size()) return false;
  _position = offset;
  return true;
}

bool VLTBinaryReader::skip(std::size_t count) noexcept {
  if (count > remaining()) return false;
  _position += count;
  return true;
}

std::optional<std::uint8_t> VLTBinaryReader::readU8() noexcept {
  if (atEnd()) return std::nullopt;
  return _bytes[_position++];
}

std::optional<std::uint16_t> VLTBinaryReader::readU16() noexcept {
  const auto value = u16At(_position);
  // The position moves only when u16At found both bytes inside the span.
  if (value) _position += 2;
  return value;
}

std::optional<std::uint32_t> VLTBinaryReader::readU32() noexcept {
  const auto value = u32At(_position);
  if (value) _position += 4;
  return value;
}

std::optional<std::span<const std::uint8_t>> VLTBinaryReader::readBytes(std::size_t count) noexcept {
  if (count > remaining()) return std::nullopt;
  // The returned span views the reader's own bytes without copying, so it is valid only while the
  // underlying buffer is.
  const auto run = _bytes.subspan(_position, count);
  _position += count;
  return run;
}

std::optional<std::uint16_t> VLTBinaryReader::u16At(std::size_t offset) const noexcept {
  return VLTLoadU16(_bytes, offset, _order);
}

std::optional<std::uint32_t> VLTBinaryReader::u32At(std::size_t offset) const noexcept {
  return VLTLoadU32(_bytes, offset, _order);
}

std::optional<VLTBinaryReader> VLTBinaryReader::subReader(std::size_t offset,
                                                          std::size_t length) const noexcept {
  if (!VLTRangeFits(offset, length, _bytes.size())) return std::nullopt;
  // The new reader starts at position 0, so its offsets are relative to `offset`, not to these
  // bytes.
  return VLTBinaryReader(_bytes.subspan(offset, length), _order);
}

std::optional<std::uint16_t> VLTLoadU16(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        VLTByteOrder order) noexcept {
  return _VLTLoad<std::uint16_t>(bytes, offset, order);
}

std::optional<std::uint32_t> VLTLoadU32(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        VLTByteOrder order) noexcept {
  return _VLTLoad<std::uint32_t>(bytes, offset, order);
}

bool VLTStoreU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value,
                 VLTByteOrder order) noexcept {
  return _VLTStore(bytes, offset, value, order);
}

bool VLTStoreU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value,
                 VLTByteOrder order) noexcept {
  return _VLTStore(bytes, offset, value, order);
}
