/*
 * Reads a whole file and tells its type, its pixel size and where any sealed payload lies, without
 * a password. VLTToolInspectFile checks the path and reads the bytes, then hands JPEG, PNG or TIFF
 * bytes to that format's walk. Other types get only a type and a size. Each walk finds the payload
 * with the format's locator and reads its header through _VLTShapeOf. It then records place,
 * offset and shape together through _VLTSetPayload, or sets problem when the layout cannot be
 * read. Failing to reach or read the file goes to result.failure instead.
 */
#include "VLTToolInspection.h"

#include "VLTCoreMainProcessing.h"
#include "VLTImageSource.h"
#include "VLTJPEGLayout.h"
#include "VLTJPEGPayloadLocator.h"
#include "VLTJPEGSegmentWalker.h"
#include "VLTPNGPayloadLocator.h"
#include "VLTThumbnailSegments.h"
#include "VLTTiffPayloadLocator.h"
#include "VLTUniformType.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using Bytes = std::span<const std::uint8_t>;

// Gives the bytes, or nothing with detail set. The detail is the errno text when the file cannot
// be opened, or "read error" when the stream goes bad while reading.
std::optional<VLTData> _VLTReadWhole(const fs::path& path, std::string& detail) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    detail = std::strerror(errno);
    return std::nullopt;
  }
  // istreambuf_iterator reads raw bytes without skipping whitespace. An empty file gives empty
  // data, not a failure.
  VLTData bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    detail = "read error";
    return std::nullopt;
  }
  return bytes;
}

// The payload's shape from its header, read as unsealing reads it; nothing without the magic.
std::optional<VLTToolPayloadShape> _VLTShapeOf(Bytes payload) {
  // A damaged header still gives a shape, with damaged set. Only NotSealed, which means no magic,
  // gives nothing.
  const VLTPayloadHeader header = VLTReadPayloadHeader(payload);
  if (header.status == VLTPayloadStatus::NotSealed) return std::nullopt;
  VLTToolPayloadShape shape;
  shape.length = payload.size();
  shape.version = header.version;
  shape.damaged = header.status == VLTPayloadStatus::Damaged;
  shape.grown = header.grown;
  shape.fillLength = header.fillLength;
  shape.cipherLength = header.cipherLength;
  return shape;
}

void _VLTSetPayload(VLTToolInspection& inspection, VLTToolSealedPlace place, std::size_t offset,
                    const VLTToolPayloadShape& shape) {
  inspection.place = place;
  inspection.payloadOffset = offset;
  inspection.shape = shape;
}

// Counts the APP7 "VLTX" segments before the first scan; with `takePayload`, their joined data
// becomes the file's payload.
void _VLTInspectThumbnailSegments(Bytes bytes, VLTToolInspection& inspection, bool takePayload) {
  // The walk starts at offset 2, past the start-of-image marker. It stops at the first
  // start-of-scan, so segments after it are neither counted nor joined.
  VLTJPEGSegmentWalker walker(bytes, 2);
  std::optional<std::size_t> firstData;
  while (const auto segment = walker.next()) {
    if (segment->marker == kVLTJPEGMarkerSOS) break;
    const auto body = bytes.subspan(segment->bodyPosition, segment->end() - segment->bodyPosition);
    if (segment->marker != kVLTThumbnailSegmentMarker || body.size() < kVLTThumbnailSegmentMagic.size() ||
        !std::equal(kVLTThumbnailSegmentMagic.begin(), kVLTThumbnailSegmentMagic.end(), body.begin()))
      continue;
    ++inspection.thumbnailSegments;
    // The payload offset is the first VLTX segment's data, past its segment header. Later segments
    // only add to the count.
    if (!firstData) firstData = segment->bodyPosition + kVLTThumbnailSegmentHeaderLength;
  }
  if (!firstData || !takePayload) return;
  const VLTData joined = VLTJoinThumbnailSegments(bytes);
  if (const auto shape = _VLTShapeOf(joined)) {
    _VLTSetPayload(inspection, VLTToolSealedPlace::Thumbnail, *firstData, *shape);
    inspection.problem.clear();  // a cover's scan data is a plain picture
  } else {
    inspection.problem = "APP7 VLTX segments without a sealed payload";
  }
}

void _VLTInspectScanData(Bytes bytes, VLTToolInspection& inspection) {
  const VLTJPEGLayout layout = VLTReadJPEGLayout(bytes, VLTJPEGCodecRole::Decoder);
  // When the layout fails or has no scan data, the place stays None and the problem is set. The
  // segment pass below may still clear the problem for a cover.
  if (layout.failure != kVLTResultOK || !layout.dataFound) {
    inspection.problem = "no scan data found";
    return;
  }
  const auto location = VLTJPEGLocatePayload(bytes, layout);
  // Scan data without the magic also leaves the place None here. PNG, by contrast, reports such
  // data as a damaged payload.
  if (location.form == VLTJPEGSealedForm::Clear) return;
  if (const auto shape = _VLTShapeOf(bytes.subspan(location.offset, location.length)))
    _VLTSetPayload(inspection, VLTToolSealedPlace::JPEGScanData, location.offset, *shape);
}

// A sealed photo keeps the segments its header held; only a clear one is a sealed thumbnail.
void _VLTInspectJPEG(Bytes bytes, VLTToolInspection& inspection) {
  // The scan data goes first because it decides sealed(). The segments of a photo sealed there are
  // still counted, but they are taken as the payload only for a file not sealed in its scan data.
  _VLTInspectScanData(bytes, inspection);
  _VLTInspectThumbnailSegments(bytes, inspection, !inspection.sealed());
}

void _VLTInspectPNG(Bytes bytes, VLTToolInspection& inspection) {
  const auto location = VLTPNGLocatePayload(bytes);
  // Any status other than Found sets problem and leaves the place None.
  if (location.status != VLTPNGLayoutStatus::Found) {
    inspection.problem = location.status == VLTPNGLayoutStatus::Damaged ? "the image data is cut off or out of order"
                                                                        : "no IDAT chunk found";
    return;
  }
  if (location.form == VLTPNGSealedForm::Clear) return;
  const VLTData payload = VLTPNGJoinPayload(bytes, location);
  // Payload chunks without the magic are a sealed file whose payload was cut or overwritten.
  const auto shape = _VLTShapeOf(payload).value_or(VLTToolPayloadShape{.length = payload.size(), .damaged = true});
  const bool firstForm = location.form == VLTPNGSealedForm::FirstIDAT;
  _VLTSetPayload(inspection, firstForm ? VLTToolSealedPlace::PNGFirstIDAT : VLTToolSealedPlace::PNGImageChunks,
                 VLTPNGPayloadOffset(location), shape);
  // The first form holds the whole payload in one IDAT, so it counts 1. The second form counts
  // every chunk the locator listed.
  inspection.pngPayloadChunks = firstForm ? 1 : location.payloadChunks.size();
}

void _VLTInspectTiff(Bytes bytes, VLTToolInspection& inspection) {
  const auto location = VLTTiffLocatePayload(bytes);
  const bool firstForm = location.form == VLTTiffSealedForm::FirstImageStrips;
  if (location.failure == kVLTResultUnsupportedType) {
    inspection.problem = "BigTIFF";
    return;
  }
  // DamagedPayload goes on, because the strips or blocks were found. Their counts are recorded
  // before the damage is reported below.
  if (location.failure != kVLTResultOK && location.failure != kVLTResultDamagedPayload) {
    inspection.problem = "the IFDs or their image data cannot be read";
    return;
  }
  inspection.tiffStripCount = firstForm ? location.strips.offsets.size() : location.blocks.blocks.size();
  inspection.tiffPageCount = firstForm ? 1 : location.blocks.ifdCount;
  if (location.failure == kVLTResultDamagedPayload) {
    // Damaged added entries still mark the file sealed, at offset 0 with an otherwise empty
    // damaged shape, so it is not taken for clear.
    _VLTSetPayload(inspection, VLTToolSealedPlace::TiffImageBlocks, 0, VLTToolPayloadShape{.damaged = true});
    inspection.problem = "the entries added to IFD0 are damaged";
    return;
  }
  if (inspection.tiffStripCount == 0) {
    inspection.problem = "no image data found";
    return;
  }
  // Growth is checked last, so its excess length wins when both are present.
  if (firstForm && location.layout->excess) inspection.tiffAddedEntryLength = location.layout->excess->length;
  if (location.growth) inspection.tiffAddedEntryLength = location.growth->excessLength;
  const auto shape = _VLTShapeOf(location.joined);
  // Joined data without the magic leaves the TIFF clear, with no problem set.
  if (!shape) return;
  // The list read here is the one tiffStripCount was taken from, and that count was checked above
  // zero, so front() has an element.
  const std::size_t firstBlock = firstForm ? location.strips.offsets.front() : location.blocks.blocks.front().offset;
  _VLTSetPayload(inspection, firstForm ? VLTToolSealedPlace::TiffStrips : VLTToolSealedPlace::TiffImageBlocks,
                 firstBlock, *shape);
}

// Width and height come from the first image's properties. If the source or its properties cannot
// be had, both stay empty.
void _VLTReadPixelSize(const fs::path& path, VLTToolInspection& inspection) {
  const auto source = VLTImageSource::createWithPath(path);
  if (!source) return;
  const auto properties = source->copyPropertiesAtIndex(0);
  if (!properties) return;
  inspection.width = VLTPropertyInteger(*properties, kVLTPropertyPixelWidth);
  inspection.height = VLTPropertyInteger(*properties, kVLTPropertyPixelHeight);
}

}  // namespace

bool VLTToolInspection::isCodecType() const noexcept {
  return type == kVLTTypeJPEG || type == kVLTTypePNG || type == kVLTTypeTIFF;
}

VLTToolInspectResult VLTToolInspectFile(const fs::path& path) noexcept {
  VLTToolInspectResult result;
  try {
    std::error_code error;
    // With the error_code overload, a path that cannot be checked reports as not existing and
    // counts as Missing instead of throwing.
    const auto status = fs::status(path, error);
    if (!fs::exists(status)) {
      result.failure = VLTToolInspectFailure::Missing;
      return result;
    }
    if (!fs::is_regular_file(status)) {
      result.failure = VLTToolInspectFailure::NotRegular;
      return result;
    }
    const auto bytes = _VLTReadWhole(path, result.detail);
    if (!bytes) {
      result.failure = VLTToolInspectFailure::Unreadable;
      return result;
    }
    VLTToolInspection& inspection = result.inspection;
    inspection.type = VLTTypeIdentifierOfFile(path);
    // Pixel size is read for every type, including ones that have no walk below.
    _VLTReadPixelSize(path, inspection);
    if (inspection.type == kVLTTypeJPEG) _VLTInspectJPEG(*bytes, inspection);
    else if (inspection.type == kVLTTypePNG) _VLTInspectPNG(*bytes, inspection);
    else if (inspection.type == kVLTTypeTIFF) _VLTInspectTiff(*bytes, inspection);
  } catch (...) {  // no memory for the file
    result.failure = VLTToolInspectFailure::Unreadable;
    result.detail = "not enough memory";
  }
  return result;
}
