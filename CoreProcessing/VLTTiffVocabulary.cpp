/*
 * Reads the basic TIFF structures from raw bytes. The header fixes the byte order, and every later
 * read through the checked reader uses that order. An IFD is read as its entry count, its 12-byte
 * entries and its next-IFD offset. Entries keep only tag, type and count, and VLTTiffValuePosition
 * locates their values afterwards.
 */
#include "VLTTiffVocabulary.h"

std::optional<VLTTiffHeader> VLTTiffReadHeader(std::span<const std::uint8_t> bytes) noexcept {
  // Fewer than 8 bytes cannot hold the order mark, the magic and the IFD0 offset, and this check
  // is what lets the offset read below be dereferenced unchecked.
  if (bytes.size() < kVLTTiffHeaderLength) return std::nullopt;
  VLTTiffHeader header;
  if (bytes[0] == 'M' && bytes[1] == 'M') header.order = VLTByteOrder::BigEndian;
  else if (bytes[0] == 'I' && bytes[1] == 'I') header.order = VLTByteOrder::LittleEndian;
  else return std::nullopt;
  if (VLTLoadU16(bytes, 2, header.order) != kVLTTiffMagic) return std::nullopt;
  header.ifd0Offset = *VLTLoadU32(bytes, 4, header.order);
  return header;
}

std::size_t VLTTiffTypeSize(std::uint16_t type) noexcept {
  // BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE
  static constexpr std::size_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  // Types 1 to 12 index the table; type 0 and anything above 12 give 0, e.g. SHORT (3) gives 2 and
  // LONG (4) gives 4.
  return type < std::size(kSizes) ? kSizes[type] : 0;
}

std::optional<VLTTiffIFD> VLTTiffReadIFD(const VLTBinaryReader& reader, std::size_t position) {
  const auto count = reader.u16At(position);
  // Only a count that cannot be read fails here; a count of 0 still yields an IFD with no entries.
  if (!count) return std::nullopt;
  VLTTiffIFD ifd;
  ifd.position = position;
  // E.g. 10 entries need 120 + 4 bytes after the count; once this range fits, each read in the
  // loop and of the next-IFD offset lies inside it.
  if (!VLTRangeFits(position + 2, std::size_t{*count} * kVLTTiffEntryLength + 4, reader.size()))
    return std::nullopt;
  ifd.entries.reserve(*count);
  for (std::size_t index = 0; index < *count; ++index) {
    VLTTiffEntry entry;
    entry.position = position + 2 + index * kVLTTiffEntryLength;
    entry.tag = *reader.u16At(entry.position);
    entry.type = *reader.u16At(entry.position + 2);
    entry.count = *reader.u32At(entry.position + 4);
    ifd.entries.push_back(entry);
  }
  ifd.nextIFDOffset = *reader.u32At(ifd.nextIFDOffsetPosition());
  return ifd;
}

std::optional<std::size_t> VLTTiffValuePosition(const VLTBinaryReader& reader,
                                                  const VLTTiffEntry& entry) noexcept {
  if (!entry.isOutOfLine()) return entry.valueFieldPosition();
  const auto offset = reader.u32At(entry.valueFieldPosition());
  // The offset is returned as read, without being compared with the file's size.
  if (!offset) return std::nullopt;
  return std::size_t{*offset};
}
