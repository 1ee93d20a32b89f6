/*
 * Maps the numbers of a fixed set of TIFF and Exif tags to their display names; any other tag gets
 * an empty string, so a caller can tell a known name by checking whether the result is empty.
 */
#include "VLTCoreTiffProcessing.h"

const char* VLTTiffNameForTag(std::uint16_t tag) noexcept {
  switch (tag) {
    case 254: return "NewSubfileType";
    case 255: return "SubfileType";
    case 256: return "ImageWidth";
    case 257: return "ImageLength";
    case 258: return "BitsPerSample";
    case 259: return "Compression";
    case 262: return "PhotometricInterpretation";
    case 271: return "Make";
    case 272: return "Model";
    case 273: return "StripOffsets";
    case 274: return "Orientation";
    case 277: return "SamplesPerPixel";
    case 278: return "RowsPerStrip";
    case 279: return "StripBytesCount";
    case 282: return "XResolution";
    case 283: return "YResolution";
    case 284: return "PlanarConfiguration";
    case 296: return "ResolutionUnit";
    case 306: return "DateTime";
    case 513: return "JPEGInterchangeFormat";
    case 514: return "JPEGInterchangeFormatLngth";  // the name log readers know, typo included
    case 34665: return "Exif IFD";
    // Every tag not listed above, including any private or vendor tag, ends up here.
    default: return "";
  }
}
