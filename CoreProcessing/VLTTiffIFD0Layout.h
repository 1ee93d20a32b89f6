// What the TIFF codec reads of IFD0: the entries whose values lie out of line (their offsets
// move when the bytes after IFD0 move), the two strip entries, and the entry that keeps a grown
// payload's excess. Everything is checked against the file's size before the codec writes.
#pragma once

#include "VLTTiffVocabulary.h"

#include <optional>

// An IFD0 entry whose value lies elsewhere: its value field holds `offset`.
struct VLTTiffOutOfLineRecord {
  std::uint16_t tag = 0;
  std::size_t valueFieldPosition = 0;
  std::uint32_t offset = 0;
  std::uint64_t size = 0;
};

// The excess bytes of a grown payload: in the value field when 4 bytes or less, else at
// `offset`, where they end the file.
struct VLTTiffExcess {
  VLTTiffEntry entry;
  std::size_t position = 0;
  std::uint32_t length = 0;
  bool outOfLine() const noexcept { return length > kVLTTiffValueFieldLength; }
};

struct VLTTiffIFD0Layout {
  VLTTiffHeader header;
  VLTTiffIFD ifd;
  std::vector<VLTTiffOutOfLineRecord> outOfLine;
  std::optional<VLTTiffEntry> stripOffsets;
  std::optional<VLTTiffEntry> stripByteCounts;
  std::optional<VLTTiffExcess> excess;

  // E: right after IFD0's next-IFD offset.
  std::size_t end() const noexcept { return ifd.end(); }
};

// Nothing when the header is not a TIFF header, IFD0 or an out-of-line value runs past the end
// of the file, or an excess entry is not IFD0's last entry or its bytes do not end the file.
std::optional<VLTTiffIFD0Layout> VLTTiffReadIFD0Layout(std::span<const std::uint8_t> bytes);
