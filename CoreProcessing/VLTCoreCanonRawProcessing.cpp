/*
 * Implements the Canon raw codec as a report that never writes. The encoder opens the file and
 * checks the CR2 header. It then walks the layout, logs IFD0's entries and each image's offsets,
 * and seals each image's data only to log the sealed length. The decoder probes with a count of
 * zero, so it succeeds exactly when the argument checks, the open for reading and writing and the
 * regular-file check pass.
 */
#include "VLTCoreCanonRawProcessing.h"

#include "VLTCanonRawWalk.h"
#include "VLTCodecFile.h"
#include "VLTCodecFileProbe.h"
#include "VLTCoreMainProcessing.h"
#include "VLTCoreTiffProcessing.h"

#include <syslog.h>

namespace {

// The report goes to the system log, not to the diagnostic log.
void _VLTReportIFD0Entries(const VLTTiffIFD& ifd0, const VLTBinaryReader& reader) {
  for (const VLTTiffEntry& entry : ifd0.entries) {
    // An out-of-line entry holds an offset in its value field, logged as 1.
    const int overflow = entry.isOutOfLine() ? 1 : 0;
    syslog(LOG_NOTICE, " -- tag %d (%s) of type %d, count is %d, Overflow is %d (type is %d)",
           entry.tag, VLTTiffNameForTag(entry.tag), entry.type, static_cast<int>(entry.count),
           overflow, entry.type);
    if (overflow) {
      // An unreadable value field logs 0.
      syslog(LOG_NOTICE, " -- Overflow is at %d",
             static_cast<int>(reader.u32At(entry.valueFieldPosition()).value_or(0)));
    }
  }
}

void _VLTReportImage(std::size_t index, const std::optional<VLTCanonRawImage>& image,
                     std::span<const std::uint8_t> bytes, const char* password) {
  if (!image) {
    syslog(LOG_NOTICE, "IFD %d : no image data found inside the file", static_cast<int>(index));
    return;
  }
  syslog(LOG_NOTICE, "IFD %d at %d : image startpos %d, image size %d, realData %d, realDataSize %d",
         static_cast<int>(index), static_cast<int>(image->ifdPosition),
         static_cast<int>(image->imageStart), static_cast<int>(image->imageSize),
         static_cast<int>(image->dataStart), static_cast<int>(image->dataSize));
  // The walk records only data that lies inside the file, so this subspan stays within `bytes`.
  const auto data = bytes.subspan(image->dataStart, image->dataSize);
  // The sealed result is dropped once its length is logged; 0 is logged when sealing gives
  // nothing.
  const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(data, password, 1);
  syslog(LOG_NOTICE, "[%d] clear length is %d, encrypted length is %d", static_cast<int>(index),
         static_cast<int>(data.size()), payload ? static_cast<int>(payload->size()) : 0);
}

}  // namespace

VLTResult VLTEncodeCanonRawFileAtPath(const char* path, const char* password) noexcept {
  std::optional<VLTInPlaceFile> file;
  if (const VLTResult refused = VLTOpenCodecFile(path, password, file)) return refused;
  // The span stays backed by `file`, which lives to the end of the function.
  const auto bytes = file->contents();
  const auto header = VLTCanonRawReadHeader(bytes);
  if (!header) return kVLTResultGenericError;
  // The walk allocates, and this function is noexcept, so an allocation failure becomes the
  // generic error.
  try {
    const VLTCanonRawLayout layout = VLTCanonRawWalk(bytes, *header);
    if (layout.ifd0) _VLTReportIFD0Entries(*layout.ifd0, VLTBinaryReader(bytes, header->order));
    for (std::size_t index = 0; index < layout.images.size(); ++index) {
      _VLTReportImage(index, layout.images[index], bytes, password);
    }
  } catch (...) {
    return kVLTResultGenericError;  // no memory for the walk
  }
  return kVLTResultOK;
}

VLTResult VLTDecodeCanonRawFileAtPath(const char* path, const char* password) noexcept {
  std::vector<std::uint8_t> head;
  // A count of zero reads nothing and only checks the open.
  return VLTProbeCodecFile(path, password, 0, head);
}
