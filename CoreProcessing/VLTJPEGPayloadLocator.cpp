/*
 * Looks for the payload magic at the start of the data region and, failing that, ten bytes into
 * it. The version word four bytes past the magic tells which sealed form the file holds, and the
 * region always stops two bytes short of the file's end.
 */
#include "VLTJPEGPayloadLocator.h"

#include "VLTBinaryReader.h"
#include "VLTPayloadHeader.h"

namespace {

// A payload found this far into the data region is unsealed from there.
constexpr std::size_t kShiftedPayloadOffset = 10;

}  // namespace

VLTJPEGPayloadLocation VLTJPEGLocatePayload(std::span<const std::uint8_t> file, const VLTJPEGLayout& layout) noexcept {
  VLTJPEGPayloadLocation location;
  // Guards the subtraction below: a file shorter than dataStart + 2 has no region, and the
  // location stays Clear.
  if (!layout.dataFound || file.size() < layout.dataStart + 2) return location;
  const auto region = file.subspan(layout.dataStart, file.size() - 2 - layout.dataStart);
  for (const std::size_t skip : {std::size_t{0}, kShiftedPayloadOffset}) {
    // A skip at or past the region's end leaves nothing to test.
    if (region.size() <= skip || !VLTPayloadHasMagic(region.subspan(skip))) continue;
    location.offset = layout.dataStart + skip;
    location.length = region.size() - skip;
    const auto version = VLTLoadU32(region, skip + 4, VLTByteOrder::LittleEndian);
    // Any version other than 3 or 2, including one that cannot be read, is taken as the first
    // form.
    location.form = version == kVLTPayloadVersion3   ? VLTJPEGSealedForm::WithPreviews
                    : version == kVLTPayloadVersion2 ? VLTJPEGSealedForm::ToEndOfFile
                                                     : VLTJPEGSealedForm::ToLastTwoBytes;
    break;
  }
  return location;
}
