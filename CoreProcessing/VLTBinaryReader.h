// The one checked reader for every format walk: integers in an explicit byte order, every read
// and seek checked against the end of the bytes. A failed read or seek returns nothing and
// leaves the position where it was, so a walk over damaged data simply ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

enum class VLTByteOrder : std::uint8_t { BigEndian, LittleEndian };

class VLTBinaryReader {
 public:
  explicit VLTBinaryReader(std::span<const std::uint8_t> bytes,
                           VLTByteOrder order = VLTByteOrder::BigEndian) noexcept
      : _bytes(bytes), _order(order) {}

  std::size_t size() const noexcept { return _bytes.size(); }
  std::size_t position() const noexcept { return _position; }
  std::size_t remaining() const noexcept { return _bytes.size() - _position; }
  bool atEnd() const noexcept { return _position == _bytes.size(); }
  std::span<const std::uint8_t> bytes() const noexcept { return _bytes; }

  VLTByteOrder byteOrder() const noexcept { return _order; }
  void setByteOrder(VLTByteOrder order) noexcept { _order = order; }

  // Moves to an absolute offset; the end itself is a valid position.
  bool seek(std::size_t offset) noexcept;
  bool skip(std::size_t count) noexcept;

  std::optional<std::uint8_t> readU8() noexcept;
  std::optional<std::uint16_t> readU16() noexcept;
  std::optional<std::uint32_t> readU32() noexcept;
  std::optional<std::span<const std::uint8_t>> readBytes(std::size_t count) noexcept;

  // Reads at an absolute offset without moving.
  std::optional<std::uint16_t> u16At(std::size_t offset) const noexcept;
  std::optional<std::uint32_t> u32At(std::size_t offset) const noexcept;

  // A reader over [offset, offset + length) in the same byte order, for a nested block that
  // must not be read past; nothing when the range is not inside these bytes.
  std::optional<VLTBinaryReader> subReader(std::size_t offset, std::size_t length) const noexcept;

 private:
  std::span<const std::uint8_t> _bytes;
  std::size_t _position = 0;
  VLTByteOrder _order;
};

// True when [offset, offset + length) lies inside a buffer of `size` bytes (overflow-safe).
constexpr bool VLTRangeFits(std::size_t offset, std::size_t length, std::size_t size) noexcept {
  return offset <= size && length <= size - offset;
}

// Integer decoding and encoding in a given byte order, at a checked offset.
std::optional<std::uint16_t> VLTLoadU16(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        VLTByteOrder order) noexcept;
std::optional<std::uint32_t> VLTLoadU32(std::span<const std::uint8_t> bytes, std::size_t offset,
                                        VLTByteOrder order) noexcept;
bool VLTStoreU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value,
                 VLTByteOrder order) noexcept;
bool VLTStoreU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value,
                 VLTByteOrder order) noexcept;
