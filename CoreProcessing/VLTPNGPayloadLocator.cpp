/*
 * Tells a PNG file's sealed form from its chunk list. VLTPNGLocatePayload reads the chunks,
 * gathers every vlSd chunk and finds the span from the first IDAT to the last image-data chunk. It
 * then picks ImageChunks, FirstIDAT or Clear and settles the status. VLTPNGJoinPayload and
 * VLTPNGPayloadOffset read only the chunks the location names, so they must be given the same
 * bytes it was made from.
 */
#include "VLTPNGPayloadLocator.h"

#include "VLTCoreMainProcessing.h"

namespace {

void _VLTFindImageRange(VLTPNGPayloadLocation& location) {
  const auto& chunks = location.list.chunks;
  for (std::size_t index = 0; index < chunks.size(); ++index) {
    const auto& chunk = chunks[index];
    // This test comes before the IDAT one, so an fdAT met before any IDAT stops the scan with
    // hasIDAT still false.
    if (!location.hasIDAT && chunk.is(kVLTPNGTypefdAT)) {
      location.status = VLTPNGLayoutStatus::Damaged;  // frame data before the image data
      return;
    }
    if (chunk.is(kVLTPNGTypeIDAT) && !location.hasIDAT) {
      location.hasIDAT = true;
      location.firstIDAT = index;
      location.imageStart = chunk.start;
    }
    // Every IDAT or fdAT moves imageEnd on, so it ends at the last one, past any other chunks
    // between them.
    if (chunk.isImageData()) location.imageEnd = chunk.end();
  }
}

}  // namespace

VLTPNGPayloadLocation VLTPNGLocatePayload(std::span<const std::uint8_t> bytes) {
  VLTPNGPayloadLocation location;
  location.list = VLTPNGReadChunks(bytes);
  // Status stays NotPNG and nothing else is set.
  if (!location.list.isPNG) return location;
  // This Found can still be overturned below: by frame data before IDAT, by a cut-off image or
  // payload chunk, or by a missing IDAT.
  location.status = VLTPNGLayoutStatus::Found;
  const auto& chunks = location.list.chunks;
  for (std::size_t index = 0; index < chunks.size(); ++index)
    if (chunks[index].is(kVLTPNGTypeSealedPayload)) location.payloadChunks.push_back(index);
  _VLTFindImageRange(location);

  // Any vlSd chunk decides the form, even when the file also has IDAT chunks.
  if (!location.payloadChunks.empty()) {
    location.form = VLTPNGSealedForm::ImageChunks;
  } else if (location.hasIDAT) {
    // The first form needs nothing but the first IDAT chunk whole.
    const auto& first = chunks[location.firstIDAT];
    if (VLTPayloadHasMagic(bytes.subspan(first.dataOffset(), first.length))) {
      location.form = VLTPNGSealedForm::FirstIDAT;
      // The return skips the cut-off check below, so a chunk cut off after the first IDAT does not
      // mark this form Damaged.
      location.status = VLTPNGLayoutStatus::Found;
      return location;
    }
  }
  // A Damaged status from the frame-data check ends the call here, with the form already chosen.
  if (location.status != VLTPNGLayoutStatus::Found) return location;
  // Image data or a payload piece cut off by the end of the file: neither sealing nor restoring
  // could give the file back whole.
  const auto& cut = location.list.cutOff;
  if (cut && (cut->isImageData() || cut->is(kVLTPNGTypeSealedPayload))) {
    location.status = VLTPNGLayoutStatus::Damaged;
  } else if (location.form == VLTPNGSealedForm::Clear && !location.hasIDAT) {
    location.status = VLTPNGLayoutStatus::NoIDAT;
  }
  return location;
}

std::vector<std::uint8_t> VLTPNGJoinPayload(std::span<const std::uint8_t> bytes,
                                            const VLTPNGPayloadLocation& location) {
  std::vector<std::uint8_t> payload;
  const auto& chunks = location.list.chunks;
  auto append = [&](const VLTPNGChunk& chunk) {
    const auto data = bytes.subspan(chunk.dataOffset(), chunk.length);
    payload.insert(payload.end(), data.begin(), data.end());
  };
  // A Clear location gives an empty payload.
  if (location.form == VLTPNGSealedForm::FirstIDAT) append(chunks[location.firstIDAT]);
  if (location.form == VLTPNGSealedForm::ImageChunks)
    for (const std::size_t index : location.payloadChunks) append(chunks[index]);
  return payload;
}

std::size_t VLTPNGPayloadOffset(const VLTPNGPayloadLocation& location) noexcept {
  const auto& chunks = location.list.chunks;
  if (location.form == VLTPNGSealedForm::FirstIDAT) return chunks[location.firstIDAT].dataOffset();
  // ImageChunks is chosen only with at least one vlSd index, so front() names a chunk.
  if (location.form == VLTPNGSealedForm::ImageChunks) return chunks[location.payloadChunks.front()].dataOffset();
  return 0;
}
