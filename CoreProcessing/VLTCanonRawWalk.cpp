/*
 * Reads a CR2 header and walks up to four IFDs of the next-IFD chain, turning each into an image
 * record. At each index, VLTCanonRawWalk picks the matching row of kVLTImageTags, which names the
 * tags that give the image's start and size. _VLTImageOfIFD requires that range to lie in the
 * file. For JPEG-stream rows it then asks VLTCanonRawScanDataStart for the end of the first
 * start-of-scan segment, and the data runs from there to two bytes before the image's end.
 */
#include "VLTCanonRawWalk.h"

#include "VLTJPEGSegmentWalker.h"

namespace {

struct _VLTImageTags {
  std::uint16_t start;
  std::uint16_t size;
  bool isJPEGStream;  // otherwise the image itself is the data
};

// Rows are indexed by the IFD's place in the chain: index 1 uses the JPEG interchange tags, and
// index 2 alone is taken as raw data.
constexpr std::array<_VLTImageTags, kVLTCanonRawImageCount> kVLTImageTags = {{
    {kVLTTiffTagStripOffsets, kVLTTiffTagStripByteCounts, true},
    {kVLTTiffTagJPEGInterchangeFormat, kVLTTiffTagJPEGInterchangeFormatLength, true},
    {kVLTTiffTagStripOffsets, kVLTTiffTagStripByteCounts, false},
    {kVLTTiffTagStripOffsets, kVLTTiffTagStripByteCounts, true},
}};

// Each of these images is one strip: the value is the offset or the length itself.
std::optional<std::uint32_t> _VLTSingleValue(const VLTBinaryReader& reader, const VLTTiffEntry& entry) {
  // A SHORT is read as 16 bits from the value field; any other type is read as 32 bits from the
  // same place.
  if (entry.type == kVLTTiffTypeShort) {
    const auto value = reader.u16At(entry.valueFieldPosition());
    if (!value) return std::nullopt;
    return std::uint32_t{*value};
  }
  return reader.u32At(entry.valueFieldPosition());
}

std::optional<std::uint32_t> _VLTTagValue(const VLTBinaryReader& reader, const VLTTiffIFD& ifd,
                                          std::uint16_t tag) {
  std::optional<std::uint32_t> value;
  for (const VLTTiffEntry& entry : ifd.entries) {
    // A failed read of a later duplicate also replaces an earlier value, with nothing.
    if (entry.tag == tag) value = _VLTSingleValue(reader, entry);  // the last one counts
  }
  return value;
}

std::optional<VLTCanonRawImage> _VLTImageOfIFD(const VLTBinaryReader& reader, const VLTTiffIFD& ifd,
                                               const _VLTImageTags& tags) {
  const auto start = _VLTTagValue(reader, ifd, tags.start);
  const auto size = _VLTTagValue(reader, ifd, tags.size);
  if (!start || !size || !VLTRangeFits(*start, *size, reader.size())) return std::nullopt;
  VLTCanonRawImage image;
  image.ifdPosition = static_cast<std::uint32_t>(ifd.position);
  image.imageStart = *start;
  image.imageSize = *size;
  if (!tags.isJPEGStream) {
    image.dataStart = *start;
    image.dataSize = *size;
    return image;
  }
  // The range check above ensures this end lies within the file.
  const std::size_t imageEnd = std::size_t{*start} + *size;
  const auto dataStart = VLTCanonRawScanDataStart(reader.bytes(), *start, imageEnd);
  // The data stops before the stream's closing end-of-image marker.
  if (!dataStart || imageEnd < 2 || *dataStart > imageEnd - 2) return std::nullopt;
  image.dataStart = static_cast<std::uint32_t>(*dataStart);
  image.dataSize = static_cast<std::uint32_t>(imageEnd - 2 - *dataStart);
  return image;
}

}  // namespace

std::optional<VLTCanonRawHeader> VLTCanonRawReadHeader(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() < kVLTCanonRawHeaderLength) return std::nullopt;
  const auto tiff = VLTTiffReadHeader(bytes);
  if (!tiff) return std::nullopt;
  // The length check above guarantees bytes 8 to 15 exist, which also gives the load below a
  // value.
  if (bytes[8] != 'C' || bytes[9] != 'R' || bytes[10] != kVLTCanonRawMajorVersion) return std::nullopt;
  VLTCanonRawHeader header;
  header.order = tiff->order;
  header.ifd0Offset = tiff->ifd0Offset;
  header.minorVersion = bytes[11];
  header.rawIFDOffset = *VLTLoadU32(bytes, 12, tiff->order);
  return header;
}

std::optional<std::size_t> VLTCanonRawScanDataStart(std::span<const std::uint8_t> bytes,
                                                    std::size_t imageStart, std::size_t imageEnd) noexcept {
  // At least two bytes are needed for the start-of-image marker that the walk skips.
  if (imageEnd > bytes.size() || imageStart > imageEnd || imageEnd - imageStart < 2) return std::nullopt;
  // Positions stay file offsets; the walk cannot pass the end of the image.
  VLTJPEGSegmentWalker walker(bytes.first(imageEnd), imageStart + 2);
  // The walk starts past the two marker bytes without checking them, and returns the end of the
  // first start-of-scan segment it meets.
  while (const auto segment = walker.next()) {
    if (segment->marker == kVLTJPEGMarkerSOS) return segment->end();
  }
  return std::nullopt;
}

VLTCanonRawLayout VLTCanonRawWalk(std::span<const std::uint8_t> bytes, const VLTCanonRawHeader& header) {
  const VLTBinaryReader reader(bytes, header.order);
  VLTCanonRawLayout layout;
  std::size_t position = header.ifd0Offset;
  for (std::size_t index = 0; index < kVLTCanonRawImageCount; ++index) {
    auto ifd = VLTTiffReadIFD(reader, position);
    // An IFD that cannot be read ends the walk, and the later images stay empty.
    if (!ifd) break;
    layout.images[index] = _VLTImageOfIFD(reader, *ifd, kVLTImageTags[index]);
    // The next offset is taken before the IFD is moved into layout.ifd0.
    position = ifd->nextIFDOffset;
    if (index == 0) layout.ifd0 = std::move(ifd);
    // A chain that points back to an earlier IFD is still cut off by the limit of four.
    if (position == 0) break;
  }
  return layout;
}
