#include "VLTJPEGExifThumbnail.h"

#include "VLTBinaryReader.h"
#include "VLTJPEGSegmentWalker.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::array<std::uint8_t, 6> kExifIdentifier = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;
constexpr std::uint16_t kTagThumbnailLength = 0x0202;
constexpr std::size_t kIFDEntrySize = 12;

struct _VLTThumbnailTags {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// Takes "MM" or "II" as the reader's byte order; false for anything else.
bool _VLTSetByteOrder(VLTBinaryReader& tiff, std::uint16_t mark) noexcept {
  if (mark == 0x4D4D) tiff.setByteOrder(VLTByteOrder::BigEndian);
  else if (mark == 0x4949) tiff.setByteOrder(VLTByteOrder::LittleEndian);
  else return false;
  return true;
}

// The offset of the IFD that follows the one at `ifdOffset`.
std::optional<std::uint32_t> _VLTNextIFDOffset(VLTBinaryReader& tiff,
                                               std::uint32_t ifdOffset) noexcept {
  const auto count = tiff.seek(ifdOffset) ? tiff.readU16() : std::nullopt;
  if (!count || !tiff.skip(std::size_t{*count} * kIFDEntrySize)) return std::nullopt;
  return tiff.readU32();
}

// Types and counts are not looked at; a later entry of the same tag wins.
std::optional<_VLTThumbnailTags> _VLTReadThumbnailTags(VLTBinaryReader& tiff,
                                                       std::uint32_t ifdOffset) noexcept {
  const auto count = tiff.seek(ifdOffset) ? tiff.readU16() : std::nullopt;
  if (!count) return std::nullopt;
  _VLTThumbnailTags tags{};
  for (std::uint16_t i = 0; i < *count; ++i) {
    const auto tag = tiff.readU16();
    if (!tag) return std::nullopt;
    if (*tag != kTagThumbnailOffset && *tag != kTagThumbnailLength) {
      if (!tiff.skip(kIFDEntrySize - 2)) return std::nullopt;
      continue;
    }
    if (!tiff.skip(6)) return std::nullopt;  // type and count
    const auto value = tiff.readU32();
    if (!value) return std::nullopt;
    (*tag == kTagThumbnailOffset ? tags.offset : tags.length) = *value;
  }
  return tags;
}

// Where the thumbnail's scan data starts: past its start-of-image marker, its segments and
// its start-of-scan header, all inside the APP1 segment.
std::optional<std::size_t> _VLTThumbnailScanStart(std::span<const std::uint8_t> tiff,
                                                  std::uint32_t thumbnailOffset) noexcept {
  VLTJPEGSegmentWalker walker(tiff, std::size_t{thumbnailOffset} + 2);
  while (const auto segment = walker.next())
    if (segment->marker == kVLTJPEGMarkerSOS) return segment->end();
  return std::nullopt;
}

}  // namespace

namespace {

struct _VLTExifThumbnailTags {
  VLTExifThumbnailStatus status = VLTExifThumbnailStatus::NotExif;
  _VLTThumbnailTags tags{};
  std::size_t structureEnd = 0;  // past the last IFD byte read, from the TIFF header
};

_VLTExifThumbnailTags _VLTReadExifThumbnailTags(std::span<const std::uint8_t> app1Body) noexcept {
  if (app1Body.size() < kExifIdentifier.size() ||
      !std::equal(kExifIdentifier.begin(), kExifIdentifier.end(), app1Body.begin()))
    return {VLTExifThumbnailStatus::NotExif};
  const _VLTExifThumbnailTags none{VLTExifThumbnailStatus::NoThumbnail};

  // Offsets inside the TIFF structure count from its header, right after the identifier.
  VLTBinaryReader tiff(app1Body.subspan(kExifIdentifier.size()));
  const auto mark = tiff.readU16();
  if (!mark) return none;
  if (!_VLTSetByteOrder(tiff, *mark)) return {VLTExifThumbnailStatus::BadByteOrder};
  if (!tiff.skip(2)) return none;  // the TIFF magic
  const auto ifd0 = tiff.readU32();
  if (!ifd0) return none;
  std::size_t structureEnd = tiff.position();
  const auto ifd1 = _VLTNextIFDOffset(tiff, *ifd0);
  if (!ifd1 || *ifd1 == 0) return none;
  structureEnd = std::max(structureEnd, tiff.position());
  const auto tags = _VLTReadThumbnailTags(tiff, *ifd1);
  if (!tags || tags->offset == 0 || tags->length == 0) return none;
  structureEnd = std::max(structureEnd, tiff.position());
  return {VLTExifThumbnailStatus::Found, *tags, structureEnd};
}

}  // namespace

VLTExifThumbnailSearch VLTFindExifThumbnailScanData(std::span<const std::uint8_t> app1Body) noexcept {
  const auto found = _VLTReadExifThumbnailTags(app1Body);
  if (found.status != VLTExifThumbnailStatus::Found) return {found.status};
  const VLTExifThumbnailSearch none{VLTExifThumbnailStatus::NoThumbnail};
  const auto tiffBytes = app1Body.subspan(kExifIdentifier.size());

  // The region ends two bytes before the segment's end (the thumbnail's end-of-image marker);
  // the thumbnail length only enables the step.
  const auto scanStart = _VLTThumbnailScanStart(tiffBytes, found.tags.offset);
  if (!scanStart || tiffBytes.size() < 2 || *scanStart >= tiffBytes.size() - 2) return none;
  // Decoding finds the region again through the same entries: were any of them inside the
  // region, the scramble would hide the way back to it.
  if (found.structureEnd > *scanStart) return none;
  return {VLTExifThumbnailStatus::Found, kExifIdentifier.size() + *scanStart,
          tiffBytes.size() - 2 - *scanStart};
}

VLTExifThumbnailSearch VLTFindExifThumbnail(std::span<const std::uint8_t> app1Body) noexcept {
  const auto found = _VLTReadExifThumbnailTags(app1Body);
  if (found.status != VLTExifThumbnailStatus::Found) return {found.status};
  const std::size_t offset = kExifIdentifier.size() + std::size_t{found.tags.offset};
  if (VLTLoadU16(app1Body, offset, VLTByteOrder::BigEndian) != std::optional<std::uint16_t>{0xFFD8})
    return {VLTExifThumbnailStatus::NoThumbnail};
  return {VLTExifThumbnailStatus::Found, offset, std::min<std::size_t>(found.tags.length, app1Body.size() - offset)};
}
