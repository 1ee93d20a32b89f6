/*
 * Turns an inspection into one line of text. The parts come in this order: format name, pixel size
 * when both values are known, where the payload sits, its shape, the VLTX segments a sealed photo
 * also carries, and the problem in brackets.
 */
#include "VLTToolInspectionText.h"

#include "VLTUniformType.h"

namespace {

// A count of 1 takes the singular and any other count the plural: "1 strip", "0 strips".
std::string _VLTCount(std::size_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::string _VLTPlace(const VLTToolInspection& inspection) {
  const std::string at = " at offset " + std::to_string(inspection.payloadOffset);
  switch (inspection.place) {
    case VLTToolSealedPlace::JPEGScanData: return "sealed in the scan data" + at;
    case VLTToolSealedPlace::PNGFirstIDAT: return "sealed in the first IDAT chunk" + at;
    case VLTToolSealedPlace::PNGImageChunks:
      return "sealed image chunks (" + _VLTCount(inspection.pngPayloadChunks, "vlSd chunk", "vlSd chunks") +
             ", data from offset " + std::to_string(inspection.payloadOffset) + ")";
    case VLTToolSealedPlace::TiffStrips: {
      std::string text = "sealed in the strips (" + _VLTCount(inspection.tiffStripCount, "strip", "strips") +
                         ", the first" + at + ")";
      if (inspection.tiffAddedEntryLength)
        text += " with the added entry (" + std::to_string(*inspection.tiffAddedEntryLength) + " bytes)";
      else
        text += " without the added entry";
      return text;
    }
    case VLTToolSealedPlace::TiffImageBlocks: {
      // The count says blocks because in this form tiffStripCount counts every strip and tile of
      // every page. An example is "2 blocks of 1 image".
      std::string text = "sealed in the image data (" + _VLTCount(inspection.tiffStripCount, "block", "blocks") +
                         " of " + _VLTCount(inspection.tiffPageCount, "image", "images") + ", the first" + at + ")";
      if (inspection.tiffAddedEntryLength)
        text += " with a relocated IFD0 (" + std::to_string(*inspection.tiffAddedEntryLength) + " bytes beyond)";
      return text;
    }
    case VLTToolSealedPlace::Thumbnail:
      return "sealed thumbnail (" + _VLTCount(inspection.thumbnailSegments, "APP7 segment", "APP7 segments") +
             ", data from offset " + std::to_string(inspection.payloadOffset) + ")";
    // None breaks out to the shared "clear" below, so every place returns text.
    case VLTToolSealedPlace::None: break;
  }
  return "clear";
}

std::string _VLTShape(const VLTToolPayloadShape& shape) {
  const std::string length = std::to_string(shape.length) + " bytes";
  // A damaged shape shows only its length, since its other fields need not come from a readable
  // header.
  if (shape.damaged) return "damaged payload of " + length;
  // A grown payload shows no fill: "grown payload of 500 bytes (ciphertext 480)". A sized one
  // reads "sized payload of 500 bytes (fill 20, ciphertext 480)".
  std::string text = shape.grown ? "grown payload of " + length + " (ciphertext " : "sized payload of " + length +
                                                                                       " (fill " + std::to_string(shape.fillLength) + ", ciphertext ";
  text += std::to_string(shape.cipherLength) + ")";
  // Version 1 is left out of the text; any other version is shown.
  if (shape.version != 1) text += ", version " + std::to_string(shape.version);
  return text;
}

}  // namespace

std::string VLTToolFormatName(const std::string& type) {
  if (type == kVLTTypeJPEG) return "JPEG";
  if (type == kVLTTypePNG) return "PNG";
  if (type == kVLTTypeTIFF) return "TIFF";
  // Types without a short name appear as their identifier, and an empty type as "unknown type".
  return type.empty() ? std::string("unknown type") : type;
}

std::string VLTToolDescribeInspection(const VLTToolInspection& inspection) {
  std::string text = VLTToolFormatName(inspection.type);
  if (inspection.width && inspection.height)
    text += " " + std::to_string(*inspection.width) + "x" + std::to_string(*inspection.height);
  text += ", " + _VLTPlace(inspection);
  if (inspection.shape) text += ": " + _VLTShape(*inspection.shape);
  // Segments are named here only when the payload lies elsewhere. For a Thumbnail place, their
  // count is already part of the place text.
  if (inspection.sealed() && inspection.place != VLTToolSealedPlace::Thumbnail && inspection.thumbnailSegments)
    text += ", and " + _VLTCount(inspection.thumbnailSegments, "APP7 VLTX segment", "APP7 VLTX segments");
  if (!inspection.problem.empty()) text += " (" + inspection.problem + ")";
  return text;
}
