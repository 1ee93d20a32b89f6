/*
 * Works out which sealed form a TIFF file carries and gathers its payload bytes into
 * `location.joined`. VLTTiffLocatePayload rejects BigTIFF and reads the header and IFD0. If IFD0
 * holds the first form's excess tag, it goes straight to the first form. Otherwise it walks every
 * image block, reads the growth entries, and joins the blocks with any excess. The version in the
 * joined bytes then decides the form: a match with kVLTPayloadVersion reroutes to IFD0's strips. A
 * failed block walk is retried as the first form before the file is reported malformed.
 */
#include "VLTTiffPayloadLocator.h"

#include "VLTCoreTiffProcessing.h"

#include <algorithm>

namespace {

// Without the magic there is no version at all. With it, missing bytes give 0 rather than nothing,
// so the file still counts as sealed.
std::optional<std::uint32_t> _VLTPayloadVersion(std::span<const std::uint8_t> joined) {
  if (!VLTPayloadHasMagic(joined)) return std::nullopt;
  return VLTLoadU32(joined, 4, VLTByteOrder::LittleEndian).value_or(0);
}

// The first form: IFD0's strips and, when grown, the added entry's excess.
void _VLTLocateFirstForm(std::span<const std::uint8_t> file, VLTTiffPayloadLocation& location) {
  // The form is set first, so a layout or strip failure still reports the first form.
  location.form = VLTTiffSealedForm::FirstImageStrips;
  location.layout = VLTTiffReadIFD0Layout(file);
  if (!location.layout || VLTTiffReadStrips(file, *location.layout, location.strips) != kVLTResultOK) {
    location.failure = kVLTResultGenericError;
    return;
  }
  // The joined bytes may already hold block bytes from the second-form path and must be discarded
  // before the strips go in.
  location.joined.clear();
  // No strips (none listed, or a placeholder): nothing was sealed, nothing to restore.
  if (location.strips.empty()) return;
  VLTTiffAppendStripBytes(file, location.strips, location.joined);
  if (const auto& excess = location.layout->excess) {
    const auto bytes = file.subspan(excess->position, excess->length);
    location.joined.insert(location.joined.end(), bytes.begin(), bytes.end());
  }
}

// A file the block walk cannot follow may still be of the first form: its grown shape moved
// everything after IFD0 without correcting the links to later IFDs.
void _VLTLocateFirstFormOrFail(std::span<const std::uint8_t> file, VLTTiffPayloadLocation& location) {
  // A fresh location keeps a failed attempt's layout and strips out of the result; only the header
  // and IFD0 carry over.
  VLTTiffPayloadLocation first;
  first.header = location.header;
  first.ifd0 = location.ifd0;
  _VLTLocateFirstForm(file, first);
  if (first.failure == kVLTResultOK && _VLTPayloadVersion(first.joined) == kVLTPayloadVersion) {
    location = std::move(first);
    return;
  }
  location.failure = kVLTResultGenericError;
}

}  // namespace

VLTTiffPayloadLocation VLTTiffLocatePayload(std::span<const std::uint8_t> file) {
  VLTTiffPayloadLocation location;
  if (VLTTiffIsBigTiff(file)) {
    location.failure = kVLTResultUnsupportedType;
    return location;
  }
  const auto header = VLTTiffReadHeader(file);
  // The big-endian fallback only builds a reader; with no header, IFD0 is never read.
  const VLTBinaryReader reader(file, header ? header->order : VLTByteOrder::BigEndian);
  const auto ifd0 = header && header->ifd0Offset >= kVLTTiffHeaderLength
                        ? VLTTiffReadIFD(reader, header->ifd0Offset) : std::nullopt;
  if (!ifd0) {
    location.failure = kVLTResultGenericError;
    return location;
  }
  location.header = *header;
  location.ifd0 = ifd0;
  // The first form's tag decides before any walk, because that form's grown shape breaks the links
  // the walk follows.
  if (ifd0->entryWithTag(kVLTTiffTagPayloadExcess)) {
    _VLTLocateFirstForm(file, location);
    return location;
  }
  location.blocks = VLTTiffReadImageBlocks(file, header->order, header->ifd0Offset);
  if (location.blocks.status != VLTTiffBlockWalk::Found) {
    _VLTLocateFirstFormOrFail(file, location);
    return location;
  }
  VLTTiffSealedGrowth growth;
  const auto growthStatus = VLTTiffReadSealedGrowth(file, header->order, *ifd0, growth);
  // Damaged entries stop here, before anything is joined.
  if (growthStatus == VLTTiffGrowthStatus::Damaged) {
    location.form = VLTTiffSealedForm::ImageBlocks;
    location.failure = kVLTResultDamagedPayload;
    return location;
  }
  VLTTiffAppendBlockBytes(file, location.blocks, location.joined);
  if (growthStatus == VLTTiffGrowthStatus::Found || growthStatus == VLTTiffGrowthStatus::Rewritten) {
    location.growth = growth;
    location.growthRewritten = growthStatus == VLTTiffGrowthStatus::Rewritten;
    const auto excess = file.subspan(growth.excessPosition, growth.excessLength);
    location.joined.insert(location.joined.end(), excess.begin(), excess.end());
  }
  const auto version = _VLTPayloadVersion(location.joined);
  if (version == kVLTPayloadVersion) _VLTLocateFirstForm(file, location);
  else if (version || location.growth) location.form = VLTTiffSealedForm::ImageBlocks;
  return location;
}
