// The TIFF vocabulary shared by the TIFF and the Canon raw codecs: the header with its byte
// order, 12-byte IFD entries (tag, type, count, value field), the sizes of the field types, and
// reading one IFD. All values are read in the file's own byte order through the checked reader.
#pragma once

#include "VLTBinaryReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::size_t kVLTTiffHeaderLength = 8;
inline constexpr std::size_t kVLTTiffEntryLength = 12;
inline constexpr std::size_t kVLTTiffValueFieldLength = 4;
inline constexpr std::uint16_t kVLTTiffMagic = 42;

inline constexpr std::uint16_t kVLTTiffTagStripOffsets = 273;
inline constexpr std::uint16_t kVLTTiffTagStripByteCounts = 279;

inline constexpr std::uint16_t kVLTTiffTypeShort = 3;
inline constexpr std::uint16_t kVLTTiffTypeLong = 4;
inline constexpr std::uint16_t kVLTTiffTypeUndefined = 7;

struct VLTTiffHeader {
  VLTByteOrder order = VLTByteOrder::BigEndian;
  std::uint32_t ifd0Offset = 0;
};

// "MM" or "II", then 42 in that order, then the IFD0 offset; nothing otherwise.
std::optional<VLTTiffHeader> VLTTiffReadHeader(std::span<const std::uint8_t> bytes) noexcept;

// Bytes of one value of a field type (1 to 12); 0 for a type outside the table.
std::size_t VLTTiffTypeSize(std::uint16_t type) noexcept;

struct VLTTiffEntry {
  std::size_t position = 0;  // of the entry itself
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;

  std::size_t valueFieldPosition() const noexcept { return position + 8; }
  // Bytes the value takes by its type and count; 0 for an unknown type. Never overflows.
  std::uint64_t valueSize() const noexcept {
    return std::uint64_t{VLTTiffTypeSize(type)} * count;
  }
  // A value of more than 4 bytes lies elsewhere; the value field holds its offset.
  bool isOutOfLine() const noexcept { return valueSize() > kVLTTiffValueFieldLength; }
};

struct VLTTiffIFD {
  std::size_t position = 0;  // of the entry count
  std::vector<VLTTiffEntry> entries;
  std::uint32_t nextIFDOffset = 0;

  std::size_t nextIFDOffsetPosition() const noexcept {
    return position + 2 + entries.size() * kVLTTiffEntryLength;
  }
  // The position right after the next-IFD offset.
  std::size_t end() const noexcept { return nextIFDOffsetPosition() + 4; }
  // The first entry with `tag`, or nothing.
  const VLTTiffEntry* entryWithTag(std::uint16_t tag) const noexcept {
    for (const auto& entry : entries)
      if (entry.tag == tag) return &entry;
    return nullptr;
  }
};

// Reads the IFD at `position`: nothing when its entries or next-IFD offset run past the end.
std::optional<VLTTiffIFD> VLTTiffReadIFD(const VLTBinaryReader& reader, std::size_t position);

// Where an entry's value lies: in the value field itself when it takes 4 bytes or less,
// otherwise at the offset the value field holds.
std::optional<std::size_t> VLTTiffValuePosition(const VLTBinaryReader& reader,
                                                  const VLTTiffEntry& entry) noexcept;
